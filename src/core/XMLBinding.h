#pragma once
// What the two typed XML bindings share: a document read only from well-formed XML,
// which remembers the file it came from (every error names it), the strict reading of
// one element's text into a typed value, and a save that writes nothing but XML 1.0
// and never leaves a half-written file behind.

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace peltaro {

// A file that cannot be read, parsed, bound or written; the text names the file.
class EXMLDocError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TXMLDocument {
public:
    // Reads FileName, which must be a regular file holding well-formed XML without a
    // document type declaration, and checks that its root element is called RootName.
    static std::shared_ptr<TXMLDocument> Load(const QString &FileName, const char *RootName);
    // A document holding the declaration (version "1.0") and an empty root element RootName.
    static std::shared_ptr<TXMLDocument> Create(const char *RootName);

    pugi::xml_node DocumentElement() const { return FDoc.document_element(); }
    const QString &FileName() const { return FFileName; }
    // Changes whenever nodes leave the document, so that collections find their items again.
    std::uint64_t Generation() const { return FGeneration; }
    void NodesRemoved() { ++FGeneration; }

    void SetEncoding(const char *Encoding);
    std::string SaveToString() const;
    // Replaces FileName as a whole or not at all: the text goes to a new file beside it,
    // reaches the disk, and only then takes the old file's name.
    void SaveToFile(const QString &FileName);

    [[noreturn]] void Fail(pugi::xml_node Where, const std::string &What) const;

private:
    friend class TXMLFileWriter;
    class TReader;
    TXMLDocument() = default;

    pugi::xml_document FDoc;
    QString FFileName;
    QByteArray FText;  // of the file, to find the line of an element that an error names
    std::vector<std::pair<pugi::xml_node_struct *, std::int64_t>> FElementOffsets;  // in FText
    std::uint64_t FGeneration = 0;
};

// The children of one name of an element, in document order, among whatever else it
// holds. They are found once, not walked again for each item of a large file, and found
// again after nodes have left the document.
class TXMLChildList {
public:
    TXMLChildList(std::shared_ptr<TXMLDocument> Document, pugi::xml_node Host, const char *Name);

    const std::shared_ptr<TXMLDocument> &Document() const { return FDocument; }
    int Count() const { return static_cast<int>(Items().size()); }
    // Raises std::out_of_range outside 0..Count-1.
    pugi::xml_node Item(int Index) const;
    // A new empty child of the name as the host's last child.
    pugi::xml_node Append();
    // A new empty child of the name that becomes item Index (0..Count).
    pugi::xml_node Insert(int Index);

private:
    const std::vector<pugi::xml_node> &Items() const;
    [[noreturn]] void OutOfBounds(int Index) const;

    std::shared_ptr<TXMLDocument> FDocument;
    pugi::xml_node FHost;
    std::string FName;
    mutable std::vector<pugi::xml_node> FItems;
    mutable std::uint64_t FGeneration = 0;
};

// Saves a document while it is still being built, for a root with many children: the
// children finished so far are written and leave the memory at each WriteChildren, so
// the whole tree is never held at once. Everything of a child is set before it is
// written; new children are only appended after. The file is replaced as SaveToFile
// does, through a TSafeFile: only Commit gives the new text the file's name; a writer
// destroyed before it leaves the previous file untouched.
class TXMLFileWriter {
public:
    TXMLFileWriter(std::shared_ptr<TXMLDocument> Document, const QString &FileName);
    ~TXMLFileWriter();
    TXMLFileWriter(const TXMLFileWriter &) = delete;
    TXMLFileWriter &operator=(const TXMLFileWriter &) = delete;

    void WriteChildren();
    void Commit();

private:
    class TSink;
    std::shared_ptr<TXMLDocument> FDocument;
    std::unique_ptr<TSink> FFile;
    bool FStarted = false;  // the declaration and the root's start tag are written
};

// The binding of a document's root element; the binding keeps the document alive.
template <typename TBinding>
TBinding BindDocumentElement(std::shared_ptr<TXMLDocument> Document)
{
    const pugi::xml_node Root = Document->DocumentElement();
    return TBinding(std::move(Document), Root);
}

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
    // The first child element of that name as a number within Min..Max; Range names the bounds in errors.
    std::int64_t ChildNumber(const char *Name, std::int64_t Min, std::int64_t Max, const char *Range) const;
    // Element without content, ready for a new text.
    pugi::xml_node Emptied(pugi::xml_node Element);
    pugi::xml_node ChildForWrite(const char *Name);

    std::shared_ptr<TXMLDocument> FDocument;
    pugi::xml_node FNode;
};

} // namespace peltaro
