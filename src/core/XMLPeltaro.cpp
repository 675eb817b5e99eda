#include "XMLPeltaro.h"

#include <stdexcept>
#include <string>

namespace peltaro {

namespace {
constexpr const char *RootTag = "Peltaro";
constexpr const char *AlermTag = "Alerm";
} // namespace

TXMLAlermTypeList::TXMLAlermTypeList(std::shared_ptr<TXMLDocument> Document, pugi::xml_node Host)
    : FDocument(std::move(Document)), FHost(Host)
{
    // Items are found once; a large file would otherwise be walked again for each one.
    for (pugi::xml_node N = FHost.child(AlermTag); N; N = N.next_sibling(AlermTag))
        FItems.push_back(N);
}

TXMLAlermType TXMLAlermTypeList::AddAlerm()
{
    const pugi::xml_node Node = FHost.append_child(AlermTag);
    FItems.push_back(Node);
    return TXMLAlermType(FDocument, Node);
}

TXMLAlermType TXMLAlermTypeList::InsertAlerm(int Index)
{
    if (Index < 0 || Index > Count())
        throw std::out_of_range("Alerm index out of bounds (" + std::to_string(Index) + ")");
    if (Index == Count())
        return AddAlerm();
    const pugi::xml_node Node = FHost.insert_child_before(AlermTag, FItems[static_cast<std::size_t>(Index)]);
    FItems.insert(FItems.begin() + Index, Node);
    return TXMLAlermType(FDocument, Node);
}

TXMLAlermType TXMLAlermTypeList::AlermItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("Alerm index out of bounds (" + std::to_string(Index) + ")");
    return TXMLAlermType(FDocument, FItems[static_cast<std::size_t>(Index)]);
}

TXMLPeltaroType::TXMLPeltaroType(std::shared_ptr<TXMLDocument> Document, pugi::xml_node Node)
    : TXMLNode(Document, Node), FAlerm(std::make_shared<TXMLAlermTypeList>(Document, Node))
{
}

TXMLPeltaroType LoadConfiguresDocument(const QString &FileName)
{
    auto Document = TXMLDocument::Load(FileName, RootTag);
    const pugi::xml_node Root = Document->DocumentElement();
    return TXMLPeltaroType(std::move(Document), Root);
}

TXMLPeltaroType NewConfiguresDocument()
{
    auto Document = TXMLDocument::Create(RootTag);
    const pugi::xml_node Root = Document->DocumentElement();
    return TXMLPeltaroType(std::move(Document), Root);
}

} // namespace peltaro
