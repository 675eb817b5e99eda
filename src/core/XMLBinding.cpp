#include "XMLBinding.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace peltaro {

namespace {

// Comments and processing instructions are kept so that an element holding one next
// to its text is seen and refused; a lone whitespace text is kept so that a name of
// blanks reads back as written.
// An element's first text is kept as its own value rather than as a node: a large
// file then needs half the nodes.
constexpr unsigned ParseFlags = pugi::parse_default | pugi::parse_comments | pugi::parse_pi |
                                pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;

std::string Quoted(const QString &FileName) { return '"' + FileName.toStdString() + '"'; }

std::string_view Trimmed(std::string_view S)
{
    const auto Blank = [](char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; };
    while (!S.empty() && Blank(S.front()))
        S.remove_prefix(1);
    while (!S.empty() && Blank(S.back()))
        S.remove_suffix(1);
    return S;
}

// At most a short, whole-character piece of the text, for an error message.
std::string Excerpt(std::string_view S)
{
    constexpr std::size_t Limit = 60;
    if (S.size() <= Limit)
        return '"' + std::string(S) + '"';
    std::size_t End = Limit;
    while (End > 0 && (static_cast<unsigned char>(S[End]) & 0xC0) == 0x80)
        --End;
    return '"' + std::string(S.substr(0, End)) + "...\"";
}

bool FitsInt32(std::int64_t N)
{
    return N >= std::numeric_limits<std::int32_t>::min() && N <= std::numeric_limits<std::int32_t>::max();
}

enum class TNumber { Ok, NotANumber, OutOfRange };

TNumber ParseInt64(std::string_view S, std::int64_t &Out)
{
    if (!S.empty() && S.front() == '+') {
        S.remove_prefix(1);
        if (!S.empty() && S.front() == '-')
            return TNumber::NotANumber;
    }
    if (S.empty())
        return TNumber::NotANumber;
    const auto [Ptr, Ec] = std::from_chars(S.data(), S.data() + S.size(), Out);
    if (Ec == std::errc::result_out_of_range)
        return TNumber::OutOfRange;
    if (Ec != std::errc() || Ptr != S.data() + S.size())
        return TNumber::NotANumber;
    return TNumber::Ok;
}

// Where in the document an element stands, e.g. Peltaro/Alerm[3]/Hour.
std::string ElementPath(pugi::xml_node Node)
{
    std::vector<std::string> Parts;
    for (; Node && Node.type() == pugi::node_element; Node = Node.parent()) {
        std::string Part = Node.name();
        const pugi::xml_node Parent = Node.parent();
        int Position = 0, Same = 0;
        for (pugi::xml_node S = Parent.child(Node.name()); S; S = S.next_sibling(Node.name())) {
            ++Same;
            if (S == Node)
                Position = Same;
        }
        if (Same > 1)
            Part += '[' + std::to_string(Position) + ']';
        Parts.push_back(std::move(Part));
    }
    std::string Path;
    for (auto It = Parts.rbegin(); It != Parts.rend(); ++It)
        Path += (Path.empty() ? "" : "/") + *It;
    return Path;
}

std::string IntText(std::int64_t Value)
{
    char Buffer[24];
    const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
    return std::string(Buffer, Result.ptr);
}

class TStringWriter : public pugi::xml_writer {
public:
    void write(const void *Data, std::size_t Size) override { Out.append(static_cast<const char *>(Data), Size); }
    std::string Out;
};

// The line of a byte offset in FileName, counted again from the file itself: a parse in
// place has changed the bytes in memory.
std::string LineOf(const QString &FileName, std::ptrdiff_t Offset)
{
    if (Offset < 0)
        return {};
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly))
        return {};
    const QByteArray Head = File.read(Offset);
    return "line " + std::to_string(1 + Head.count('\n')) + ": ";
}

// The offset of the first byte that is not part of a well-formed UTF-8 sequence, or -1.
// The XML library takes such bytes as they come, and a name read through them would
// come back altered and be saved so at the next exit.
std::ptrdiff_t FirstInvalidUtf8(const unsigned char *Data, std::size_t Size)
{
    std::size_t I = 0;
    while (I < Size) {
        const unsigned char Lead = Data[I];
        if (Lead < 0x80) {
            ++I;
            continue;
        }
        std::size_t Length = 0;
        unsigned char Low = 0x80, High = 0xBF;  // the range of the second byte
        if (Lead >= 0xC2 && Lead <= 0xDF)
            Length = 2;
        else if (Lead >= 0xE0 && Lead <= 0xEF) {
            Length = 3;
            if (Lead == 0xE0)
                Low = 0xA0;  // no overlong form
            else if (Lead == 0xED)
                High = 0x9F;  // no surrogate
        } else if (Lead >= 0xF0 && Lead <= 0xF4) {
            Length = 4;
            if (Lead == 0xF0)
                Low = 0x90;
            else if (Lead == 0xF4)
                High = 0x8F;  // nothing past U+10FFFF
        } else
            return static_cast<std::ptrdiff_t>(I);
        if (Size - I < Length || Data[I + 1] < Low || Data[I + 1] > High)
            return static_cast<std::ptrdiff_t>(I);
        for (std::size_t K = 2; K < Length; ++K)
            if (Data[I + K] < 0x80 || Data[I + K] > 0xBF)
                return static_cast<std::ptrdiff_t>(I);
        I += Length;
    }
    return -1;
}

std::string EscapedAttribute(std::string_view Value)
{
    std::string Out;
    for (char C : Value) {
        switch (C) {
        case '&': Out += "&amp;"; break;
        case '<': Out += "&lt;"; break;
        case '>': Out += "&gt;"; break;
        case '"': Out += "&quot;"; break;
        case '\t': Out += "&#9;"; break;
        case '\n': Out += "&#10;"; break;
        case '\r': Out += "&#13;"; break;
        default: Out += C;
        }
    }
    return Out;
}

} // namespace

// The new text is complete on disk under a temporary name beside the file before it
// takes the file's name, so an interrupted or failed save leaves the previous file
// exactly as it was.
class TXMLFileWriter::TSafeFile : public pugi::xml_writer {
public:
    explicit TSafeFile(const QString &FileName) : FFileName(FileName)
    {
        // Through a symbolic link the file it points at is the one replaced, not the link.
        const QFileInfo Info(FileName);
        const QString Target = Info.exists() ? Info.canonicalFilePath() : FileName;
        FTarget = QFile::encodeName(Target);

        struct stat Old {};
        const bool HasOld = ::stat(FTarget.constData(), &Old) == 0 && !S_ISDIR(Old.st_mode);
        // A file made read-only is refused, not silently replaced through its folder.
        if (HasOld && ::access(FTarget.constData(), W_OK) != 0)
            Fail("the file is read-only", errno);

        const QFileInfo TargetInfo(Target);
        FFolder = QFile::encodeName(TargetInfo.absolutePath());
        const QByteArray Base = QFile::encodeName(TargetInfo.fileName());
        for (int Try = 0; Try < 100 && FFd < 0; ++Try) {
            FTemp = FFolder + "/." + Base + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
            FFd = ::open(FTemp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (FFd < 0 && errno != EEXIST)
                break;
        }
        if (FFd < 0)
            Fail("creating the new file", errno);
        if (HasOld)
            ::fchmod(FFd, Old.st_mode & 07777);  // the permissions the user gave the file stay
        FBuffer.reserve(BufferSize);
    }

    ~TSafeFile() override
    {
        if (FFd >= 0)
            ::close(FFd);
        if (!FCommitted)
            ::unlink(FTemp.constData());
    }

    // Called by the XML library, which cannot be interrupted: the first failure is kept
    // and raised by Commit.
    void write(const void *Data, std::size_t Size) override
    {
        FBuffer.append(static_cast<const char *>(Data), Size);
        if (FBuffer.size() >= BufferSize)
            Flush();
    }
    void Put(std::string_view Text) { write(Text.data(), Text.size()); }

    void Commit()
    {
        Flush();
        if (FFailedStep)
            Fail(FFailedStep, FError);
        if (::fsync(FFd) != 0)
            Fail("flushing to disk", errno);
        const int Closed = ::close(FFd);
        FFd = -1;
        if (Closed != 0)
            Fail("closing", errno);
        if (::rename(FTemp.constData(), FTarget.constData()) != 0)
            Fail("replacing the file", errno);
        FCommitted = true;
        // The new name reaches the disk with its folder; a failure here loses nothing.
        const int Dir = ::open(FFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (Dir >= 0) {
            ::fsync(Dir);
            ::close(Dir);
        }
    }

private:
    static constexpr std::size_t BufferSize = 64 * 1024;

    void Flush()
    {
        std::size_t Done = 0;
        while (!FFailedStep && Done < FBuffer.size()) {
            const ssize_t N = ::write(FFd, FBuffer.data() + Done, FBuffer.size() - Done);
            if (N < 0 && errno == EINTR)
                continue;
            if (N <= 0) {
                FError = N < 0 ? errno : EIO;
                FFailedStep = "writing";
                break;
            }
            Done += static_cast<std::size_t>(N);
        }
        FBuffer.clear();
    }

    [[noreturn]] void Fail(const char *What, int Error) const
    {
        throw EXMLDocError(Quoted(FFileName) + ": cannot be written (" + What + ": " + std::strerror(Error) + ")");
    }

    QString FFileName;
    QByteArray FTarget, FTemp, FFolder;
    int FFd = -1;
    std::string FBuffer;
    const char *FFailedStep = nullptr;
    int FError = 0;
    bool FCommitted = false;
};

TXMLFileWriter::TXMLFileWriter(std::shared_ptr<TXMLDocument> Document, const QString &FileName)
    : FDocument(std::move(Document)), FFile(std::make_unique<TSafeFile>(FileName))
{
}

TXMLFileWriter::~TXMLFileWriter() = default;

void TXMLFileWriter::WriteChildren()
{
    const pugi::xml_node Root = FDocument->DocumentElement();
    if (!FStarted) {
        for (pugi::xml_node N = FDocument->FDoc.first_child(); N != Root; N = N.next_sibling())
            N.print(*FFile, "", pugi::format_raw, pugi::encoding_utf8);
        FFile->Put("<");
        FFile->Put(Root.name());
        for (const pugi::xml_attribute A : Root.attributes())
            FFile->Put(std::string(" ") + A.name() + "=\"" + EscapedAttribute(A.value()) + '"');
        FFile->Put(">");
        FStarted = true;
    }
    pugi::xml_node Host = Root;
    while (const pugi::xml_node Child = Host.first_child()) {
        Child.print(*FFile, "", pugi::format_raw, pugi::encoding_utf8);
        Host.remove_child(Child);
    }
    FDocument->NodesRemoved();
}

void TXMLFileWriter::Commit()
{
    if (!FStarted) {
        FDocument->FDoc.save(*FFile, "", pugi::format_raw, pugi::encoding_utf8);
    } else {
        WriteChildren();
        const pugi::xml_node Root = FDocument->DocumentElement();
        FFile->Put(std::string("</") + Root.name() + ">");
        for (pugi::xml_node N = Root.next_sibling(); N; N = N.next_sibling())
            N.print(*FFile, "", pugi::format_raw, pugi::encoding_utf8);
    }
    FFile->Commit();
}

TXMLChildList::TXMLChildList(std::shared_ptr<TXMLDocument> Document, pugi::xml_node Host, const char *Name)
    : FDocument(std::move(Document)), FHost(Host), FName(Name), FGeneration(FDocument->Generation() - 1)
{
}

const std::vector<pugi::xml_node> &TXMLChildList::Items() const
{
    if (FGeneration != FDocument->Generation()) {
        FItems.clear();
        for (pugi::xml_node N = FHost.child(FName.c_str()); N; N = N.next_sibling(FName.c_str()))
            FItems.push_back(N);
        FGeneration = FDocument->Generation();
    }
    return FItems;
}

void TXMLChildList::OutOfBounds(int Index) const
{
    throw std::out_of_range(FName + " index out of bounds (" + std::to_string(Index) + ")");
}

pugi::xml_node TXMLChildList::Item(int Index) const
{
    if (Index < 0 || Index >= Count())
        OutOfBounds(Index);
    return FItems[static_cast<std::size_t>(Index)];
}

pugi::xml_node TXMLChildList::Append()
{
    Items();
    const pugi::xml_node Node = FHost.append_child(FName.c_str());
    FItems.push_back(Node);
    return Node;
}

pugi::xml_node TXMLChildList::Insert(int Index)
{
    if (Index < 0 || Index > Count())
        OutOfBounds(Index);
    if (Index == Count())
        return Append();
    const pugi::xml_node Node = FHost.insert_child_before(FName.c_str(), FItems[static_cast<std::size_t>(Index)]);
    FItems.insert(FItems.begin() + Index, Node);
    return Node;
}

std::shared_ptr<TXMLDocument> TXMLDocument::Load(const QString &FileName, const char *RootName)
{
    std::shared_ptr<TXMLDocument> Doc(new TXMLDocument);
    Doc->FFileName = FileName;

    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly))
        throw EXMLDocError(Quoted(FileName) + ": cannot be read (" + File.errorString().toStdString() + ")");
    Doc->FBuffer = File.readAll();
    if (File.error() != QFileDevice::NoError)
        throw EXMLDocError(Quoted(FileName) + ": cannot be read (" + File.errorString().toStdString() + ")");

    // Checked before the parse in place changes the bytes; it counts only for a UTF-8 text.
    const std::ptrdiff_t BadByte = FirstInvalidUtf8(reinterpret_cast<const unsigned char *>(Doc->FBuffer.constData()),
                                                    static_cast<std::size_t>(Doc->FBuffer.size()));
    // Parsed in place: a large file is not copied once more.
    const pugi::xml_parse_result Result = Doc->FDoc.load_buffer_inplace(
        Doc->FBuffer.data(), static_cast<std::size_t>(Doc->FBuffer.size()), ParseFlags);
    Doc->FLinesKnown = Result.encoding == pugi::encoding_utf8;
    if (!Result)
        throw EXMLDocError(Quoted(FileName) + ": " + (Doc->FLinesKnown ? LineOf(FileName, Result.offset) : "") +
                           "not well-formed XML (" + Result.description() + ")");
    if (Doc->FLinesKnown && BadByte >= 0)
        throw EXMLDocError(Quoted(FileName) + ": " + LineOf(FileName, BadByte) +
                           "not well-formed XML (a byte that is not UTF-8)");
    int Roots = 0;
    for (pugi::xml_node N = Doc->FDoc.first_child(); N; N = N.next_sibling())
        Roots += N.type() == pugi::node_element;
    if (Roots != 1)
        throw EXMLDocError(Quoted(FileName) + ": not well-formed XML (more than one root element)");
    const pugi::xml_node Root = Doc->FDoc.document_element();
    if (std::strcmp(Root.name(), RootName) != 0)
        Doc->Fail(Root, std::string("the root element is ") + Root.name() + ", not " + RootName);
    return Doc;
}

std::shared_ptr<TXMLDocument> TXMLDocument::Create(const char *RootName)
{
    std::shared_ptr<TXMLDocument> Doc(new TXMLDocument);
    pugi::xml_node Declaration = Doc->FDoc.append_child(pugi::node_declaration);
    Declaration.append_attribute("version").set_value("1.0");
    Doc->FDoc.append_child(RootName);
    return Doc;
}

void TXMLDocument::SetEncoding(const char *Encoding)
{
    pugi::xml_node Declaration = FDoc.first_child();
    if (Declaration.type() != pugi::node_declaration) {
        Declaration = FDoc.prepend_child(pugi::node_declaration);
        Declaration.append_attribute("version").set_value("1.0");
    }
    pugi::xml_attribute Attribute = Declaration.attribute("encoding");
    if (!Attribute)
        Attribute = Declaration.append_attribute("encoding");
    Attribute.set_value(Encoding);
}

std::string TXMLDocument::SaveToString() const
{
    TStringWriter Writer;
    FDoc.save(Writer, "", pugi::format_raw, pugi::encoding_utf8);
    return std::move(Writer.Out);
}

void TXMLDocument::SaveToFile(const QString &FileName)
{
    // The writer does not own this document, which outlives it.
    TXMLFileWriter Writer(std::shared_ptr<TXMLDocument>(std::shared_ptr<TXMLDocument>(), this), FileName);
    Writer.Commit();
    FFileName = FileName;
}

void TXMLDocument::Fail(pugi::xml_node Where, const std::string &What) const
{
    const std::string Line = FLinesKnown && Where ? LineOf(FFileName, Where.offset_debug()) : std::string();
    throw EXMLDocError(Quoted(FFileName) + ": " + Line + What);
}

std::string_view TXMLNode::RawText(pugi::xml_node Element) const
{
    if (!Element)
        return {};
    // A loaded element keeps its first text as its own value; anything beside it is a second piece.
    const char *Own = Element.value();
    const pugi::xml_node First = Element.first_child();
    if (*Own && !First)
        return Own;
    if (!First)
        return {};
    if (*Own || First.next_sibling() || (First.type() != pugi::node_pcdata && First.type() != pugi::node_cdata))
        FDocument->Fail(Element, "the element " + ElementPath(Element) + " holds more than a single piece of text");
    return First.value();
}

pugi::xml_node TXMLNode::Emptied(pugi::xml_node Element)
{
    if (*Element.value()) {
        // A text kept as the element's own value cannot be cleared in place: a fresh
        // element of the same name and attributes takes the old one's place.
        pugi::xml_node Parent = Element.parent();
        pugi::xml_node Fresh = Parent.insert_child_before(Element.name(), Element);
        for (const pugi::xml_attribute A : Element.attributes())
            Fresh.append_copy(A);
        Parent.remove_child(Element);
        FDocument->NodesRemoved();
        return Fresh;
    }
    while (const pugi::xml_node C = Element.first_child())
        Element.remove_child(C);
    return Element;
}

QString TXMLNode::NodeText() const
{
    const std::string_view S = RawText(FNode);
    return QString::fromUtf8(S.data(), static_cast<qsizetype>(S.size()));
}

void TXMLNode::SetNodeText(const QString &Value)
{
    FNode = Emptied(FNode);
    if (Value.isEmpty())
        return;
    const QByteArray Utf8 = Value.toUtf8();
    FNode.append_child(pugi::node_pcdata).set_value(Utf8.constData(), static_cast<std::size_t>(Utf8.size()));
}

QString TXMLNode::ChildText(const char *Name) const
{
    const std::string_view S = RawText(FNode.child(Name));
    return QString::fromUtf8(S.data(), static_cast<qsizetype>(S.size()));
}

bool TXMLNode::ChildBool(const char *Name) const
{
    const pugi::xml_node Element = FNode.child(Name);
    const std::string_view S = Trimmed(RawText(Element));
    if (S.empty())
        return false;
    const auto Is = [S](std::string_view Word) {
        return S.size() == Word.size() &&
               std::equal(S.begin(), S.end(), Word.begin(), [](char A, char B) { return (A | 0x20) == B; });
    };
    if (Is("true"))
        return true;
    if (Is("false"))
        return false;
    std::int64_t Number = 0;
    const TNumber Result = ParseInt64(S, Number);
    if (Result == TNumber::NotANumber)
        FDocument->Fail(Element,
                        "the element " + ElementPath(Element) + " holds " + Excerpt(S) + ", which is not a boolean value");
    return Result == TNumber::OutOfRange || Number != 0;
}

std::int64_t TXMLNode::ChildNumber(const char *Name, std::int64_t Min, std::int64_t Max, const char *Range) const
{
    const pugi::xml_node Element = FNode.child(Name);
    const std::string_view S = Trimmed(RawText(Element));
    if (S.empty())
        return 0;
    std::int64_t Number = 0;
    const TNumber Result = ParseInt64(S, Number);
    if (Result == TNumber::NotANumber)
        FDocument->Fail(Element, "the element " + ElementPath(Element) + " holds " + Excerpt(S) + ", which is not an integer");
    if (Result == TNumber::OutOfRange || Number < Min || Number > Max)
        FDocument->Fail(Element, "the element " + ElementPath(Element) + " holds " + Excerpt(S) + ", which is outside the " +
                                     Range + " range");
    return Number;
}

std::int32_t TXMLNode::ChildInt(const char *Name) const
{
    return static_cast<std::int32_t>(ChildNumber(Name, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max(), "32-bit"));
}

std::int64_t TXMLNode::ChildInt64(const char *Name) const
{
    return ChildNumber(Name, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                       "64-bit");
}

std::int32_t TXMLNode::AttributeInt(const char *Name) const
{
    const std::string_view S = Trimmed(FNode.attribute(Name).value());
    if (S.empty())
        return 0;
    std::int64_t Number = 0;
    const TNumber Result = ParseInt64(S, Number);
    const std::string Subject = "the attribute " + std::string(Name) + " of " + ElementPath(FNode) + " holds " + Excerpt(S);
    if (Result == TNumber::NotANumber)
        FDocument->Fail(FNode, Subject + ", which is not an integer");
    if (Result == TNumber::OutOfRange || !FitsInt32(Number))
        FDocument->Fail(FNode, Subject + ", which is outside the 32-bit range");
    return static_cast<std::int32_t>(Number);
}

pugi::xml_node TXMLNode::ChildForWrite(const char *Name)
{
    const pugi::xml_node Child = FNode.child(Name);
    return Child ? Emptied(Child) : FNode.append_child(Name);
}

void TXMLNode::SetChildText(const char *Name, const QString &Value)
{
    pugi::xml_node Child = ChildForWrite(Name);
    if (Value.isEmpty())
        return;
    const QByteArray Utf8 = Value.toUtf8();
    Child.append_child(pugi::node_pcdata).set_value(Utf8.constData(), static_cast<std::size_t>(Utf8.size()));
}

void TXMLNode::SetChildBool(const char *Name, bool Value)
{
    ChildForWrite(Name).append_child(pugi::node_pcdata).set_value(Value ? "true" : "false");
}

void TXMLNode::SetChildInt(const char *Name, std::int32_t Value) { SetChildInt64(Name, Value); }

void TXMLNode::SetChildInt64(const char *Name, std::int64_t Value)
{
    const std::string Text = IntText(Value);
    ChildForWrite(Name).append_child(pugi::node_pcdata).set_value(Text.data(), Text.size());
}

void TXMLNode::SetAttributeInt(const char *Name, std::int32_t Value)
{
    pugi::xml_attribute Attribute = FNode.attribute(Name);
    if (!Attribute)
        Attribute = FNode.append_attribute(Name);
    const std::string Text = IntText(Value);
    Attribute.set_value(Text.data(), Text.size());
}

} // namespace peltaro
