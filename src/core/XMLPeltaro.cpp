/*
 * Binds the Peltaro root element and its Alerm children to typed wrappers, and makes that binding
 * from a loaded file or from a new empty document.
 */
#include "XMLPeltaro.h"

namespace peltaro {

namespace {
constexpr const char *RootTag = "Peltaro";
constexpr const char *AlermTag = "Alerm";
} // namespace

TXMLAlermTypeList::TXMLAlermTypeList(std::shared_ptr<TXMLDocument> Document, pugi::xml_node Host)
    : FItems(std::move(Document), Host, AlermTag)
{
}

TXMLPeltaroType::TXMLPeltaroType(std::shared_ptr<TXMLDocument> Document, pugi::xml_node Node)
    : TXMLNode(Document, Node), FAlerm(std::make_shared<TXMLAlermTypeList>(Document, Node))
{
}

TXMLPeltaroType LoadConfiguresDocument(const QString &FileName)
{
    // Load rejects a file whose root is not RootTag before any binding is made.
    return BindDocumentElement<TXMLPeltaroType>(TXMLDocument::Load(FileName, RootTag));
}

TXMLPeltaroType NewConfiguresDocument()
{
    return BindDocumentElement<TXMLPeltaroType>(TXMLDocument::Create(RootTag));
}

} // namespace peltaro
