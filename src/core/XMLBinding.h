#pragma once
// What the two typed XML bindings share: a document that remembers the file it came
// from (every error names it), the strict reading of one element's text into a typed
// value, and a save that never leaves a half-written file behind.

#include <QString>

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace peltaro {

// A file that cannot be read, parsed, bound or written; the text names the file.
class EXMLDocError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TXMLDocument {
public:
    // Parses FileName and checks that its one root element is called RootName.
    static std::shared_ptr<TXMLDocument> Load(const QString &FileName, const char *RootName);
    // A document holding the declaration (version "1.0") and an empty root element RootName.
    static std::shared_ptr<TXMLDocument> Create(const char *RootName);

    pugi::xml_node DocumentElement() const { return FDoc.document_element(); }
    const QString &FileName() const { return FFileName; }

    void SetEncoding(const char *Encoding);
    std::string SaveToString() const;
    // Replaces FileName as a whole or not at all: the text goes to a new file beside it,
    // reaches the disk, and only then takes the old file's name.
    void SaveToFile(const QString &FileName);

    [[noreturn]] void Fail(pugi::xml_node Where, const std::string &What) const;

private:
    TXMLDocument() = default;

    pugi::xml_document FDoc;
    QString FFileName;
    std::string FSource;  // the bytes as read, to give line numbers in errors
    bool FLinesKnown = false;
};

// An element of a document; holding it keeps the document alive.
class TXMLNode {
public:
    TXMLNode(std::shared_ptr<TXMLDocument> Document, pugi::xml_node Node)
        : FDocument(std::move(Document)), FNode(Node)
    {
    }

    pugi::xml_node Node() const { return FNode; }
    const std::shared_ptr<TXMLDocument> &OwnerDocument() const { return FDocument; }

    // The element's one piece of text; empty when it has no content.
    QString NodeText() const;
    // The element then holds Value alone.
    void SetNodeText(const QString &Value);

protected:
    // Readers of the first child element of a name; an absent or empty one reads as
    // false, 0 or empty text. Anything but one piece of text, or a text that does not
    // convert, raises EXMLDocError.
    QString ChildText(const char *Name) const;
    bool ChildBool(const char *Name) const;
    std::int32_t ChildInt(const char *Name) const;
    std::int64_t ChildInt64(const char *Name) const;
    std::int32_t AttributeInt(const char *Name) const;

    // Writers replace the content of the first child element of that name, appending
    // an empty one when there is none.
    void SetChildText(const char *Name, const QString &Value);
    void SetChildBool(const char *Name, bool Value);
    void SetChildInt(const char *Name, std::int32_t Value);
    void SetChildInt64(const char *Name, std::int64_t Value);
    void SetAttributeInt(const char *Name, std::int32_t Value);

private:
    std::string_view RawText(pugi::xml_node Element) const;
    pugi::xml_node ChildForWrite(const char *Name);

    std::shared_ptr<TXMLDocument> FDocument;
    pugi::xml_node FNode;
};

} // namespace peltaro
