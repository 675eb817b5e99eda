/*
 * Binds the AlermSounds root as a list of Sound children, each holding one sound name as its text.
 * The binding comes from a loaded file or a new document. Reads and appends go through one child
 * list, built on the root node when the binding is made.
 */
#include "XMLSoundList.h"

namespace peltaro {

namespace {
constexpr const char *RootTag = "AlermSounds";
constexpr const char *ItemTag = "Sound";
} // namespace

TXMLAlermSoundsType::TXMLAlermSoundsType(std::shared_ptr<TXMLDocument> Document, pugi::xml_node Node)
    : TXMLNode(Document, Node), FItems(std::make_shared<TXMLChildList>(Document, Node, ItemTag))
{
}

QString TXMLAlermSoundsType::GetSound(int Index) const { return TXMLNode(OwnerDocument(), FItems->Item(Index)).NodeText(); }

TXMLNode TXMLAlermSoundsType::AddSound(const QString &Name)
{
    TXMLNode Item(OwnerDocument(), FItems->Append());
    // The element is appended first, then given Name as its text.
    Item.SetNodeText(Name);
    return Item;
}

TXMLAlermSoundsType LoadSoundListDocument(const QString &FileName)
{
    return BindDocumentElement<TXMLAlermSoundsType>(TXMLDocument::Load(FileName, RootTag));
}

TXMLAlermSoundsType NewSoundListDocument()
{
    return BindDocumentElement<TXMLAlermSoundsType>(TXMLDocument::Create(RootTag));
}

} // namespace peltaro
