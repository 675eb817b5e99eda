#include "XMLSoundList.h"

#include <stdexcept>
#include <string>

namespace peltaro {

namespace {
constexpr const char *RootTag = "AlermSounds";
constexpr const char *ItemTag = "Sound";
} // namespace

TXMLAlermSoundsType::TXMLAlermSoundsType(std::shared_ptr<TXMLDocument> Document, pugi::xml_node Node)
    : TXMLNode(std::move(Document), Node), FItems(std::make_shared<std::vector<pugi::xml_node>>())
{
    for (pugi::xml_node N = Node.child(ItemTag); N; N = N.next_sibling(ItemTag))
        FItems->push_back(N);
}

QString TXMLAlermSoundsType::GetSound(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("Sound index out of bounds (" + std::to_string(Index) + ")");
    return TXMLNode(OwnerDocument(), (*FItems)[static_cast<std::size_t>(Index)]).NodeText();
}

TXMLNode TXMLAlermSoundsType::AddSound(const QString &Name)
{
    TXMLNode Item(OwnerDocument(), Node().append_child(ItemTag));
    Item.SetNodeText(Name);
    FItems->push_back(Item.Node());
    return Item;
}

TXMLAlermSoundsType LoadSoundListDocument(const QString &FileName)
{
    auto Document = TXMLDocument::Load(FileName, RootTag);
    const pugi::xml_node Root = Document->DocumentElement();
    return TXMLAlermSoundsType(std::move(Document), Root);
}

TXMLAlermSoundsType NewSoundListDocument()
{
    auto Document = TXMLDocument::Create(RootTag);
    const pugi::xml_node Root = Document->DocumentElement();
    return TXMLAlermSoundsType(std::move(Document), Root);
}

} // namespace peltaro
