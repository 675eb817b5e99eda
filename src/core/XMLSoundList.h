#pragma once
// The typed binding of "SoundList.xml": the root element AlermSounds as a collection
// of its Sound children, each holding one sound name.

#include "XMLBinding.h"

#include <QString>

#include <memory>

namespace peltaro {

class TXMLAlermSoundsType : public TXMLNode {
public:
    TXMLAlermSoundsType(std::shared_ptr<TXMLDocument> Document, pugi::xml_node Node);

    // The number of Sound children; children of other names are not items.
    int Count() const { return FItems->Count(); }
    // The name held by Sound item Index (document order); raises std::out_of_range outside 0..Count-1.
    QString GetSound(int Index) const;
    // A new Sound element holding Name, after the root's last child.
    TXMLNode AddSound(const QString &Name);

private:
    std::shared_ptr<TXMLChildList> FItems;  // shared by copies of the binding
};

// Parses FileName; raises EXMLDocError naming the file when it cannot be read, is not
// well-formed or its root element is not AlermSounds.
TXMLAlermSoundsType LoadSoundListDocument(const QString &FileName);
// An empty document with the declaration and the root element AlermSounds.
TXMLAlermSoundsType NewSoundListDocument();

} // namespace peltaro
