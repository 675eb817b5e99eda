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
    Item.SetNodeText(Name);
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
