#include "XMLBinding.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace peltaro {

namespace {

// Comments and processing instructions are kept so that an element holding one next
// to its text is seen and refused; a lone whitespace text is kept so that a name of
// blanks reads back as written.
constexpr unsigned ParseFlags =
    pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_ws_pcdata_single;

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

[[noreturn]] void FailSave(const QString &FileName, const char *What, int Error)
{
    throw EXMLDocError(Quoted(FileName) + ": cannot be written (" + What + ": " + std::strerror(Error) + ")");
}

// The new text is complete on disk under a temporary name before it takes the file's
// name, so an interrupted or failed save leaves the previous file exactly as it was.
void ReplaceFile(const QString &FileName, const std::string &Text)
{
    // Through a symbolic link the file it points at is the one replaced, not the link.
    const QFileInfo Info(FileName);
    const QString Target = Info.exists() ? Info.canonicalFilePath() : FileName;
    const QByteArray TargetPath = QFile::encodeName(Target);

    struct stat Old {};
    const bool HasOld = ::stat(TargetPath.constData(), &Old) == 0;
    // A file made read-only is refused, not silently replaced through its folder.
    if (HasOld && !S_ISDIR(Old.st_mode) && ::access(TargetPath.constData(), W_OK) != 0)
        FailSave(FileName, "the file is read-only", errno);

    const QFileInfo TargetInfo(Target);
    const QByteArray Folder = QFile::encodeName(TargetInfo.absolutePath());
    const QByteArray Base = QFile::encodeName(TargetInfo.fileName());
    QByteArray Temp;
    int Fd = -1;
    for (int Try = 0; Try < 100 && Fd < 0; ++Try) {
        Temp = Folder + "/." + Base + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
        Fd = ::open(Temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Fd < 0 && errno != EEXIST)
            break;
    }
    if (Fd < 0)
        FailSave(FileName, "creating the new file", errno);

    const auto Abandon = [&](const char *What) {
        const int Error = errno;
        if (Fd >= 0)
            ::close(Fd);
        ::unlink(Temp.constData());
        FailSave(FileName, What, Error);
    };
    if (HasOld && !S_ISDIR(Old.st_mode))
        ::fchmod(Fd, Old.st_mode & 07777);  // the permissions the user gave the file stay
    std::size_t Done = 0;
    while (Done < Text.size()) {
        const ssize_t N = ::write(Fd, Text.data() + Done, Text.size() - Done);
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            Abandon("writing");
        Done += static_cast<std::size_t>(N);
    }
    if (::fsync(Fd) != 0)
        Abandon("flushing to disk");
    const int Closed = ::close(Fd);
    Fd = -1;
    if (Closed != 0)
        Abandon("closing");
    if (::rename(Temp.constData(), TargetPath.constData()) != 0)
        Abandon("replacing the file");

    // The new name itself reaches the disk with the folder; a failure here loses nothing.
    const int Dir = ::open(Folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Dir >= 0) {
        ::fsync(Dir);
        ::close(Dir);
    }
}

} // namespace

std::shared_ptr<TXMLDocument> TXMLDocument::Load(const QString &FileName, const char *RootName)
{
    std::shared_ptr<TXMLDocument> Doc(new TXMLDocument);
    Doc->FFileName = FileName;

    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly))
        throw EXMLDocError(Quoted(FileName) + ": cannot be read (" + File.errorString().toStdString() + ")");
    const QByteArray Data = File.readAll();
    if (File.error() != QFileDevice::NoError)
        throw EXMLDocError(Quoted(FileName) + ": cannot be read (" + File.errorString().toStdString() + ")");
    Doc->FSource.assign(Data.constData(), static_cast<std::size_t>(Data.size()));

    const pugi::xml_parse_result Result =
        Doc->FDoc.load_buffer(Data.constData(), static_cast<std::size_t>(Data.size()), ParseFlags);
    Doc->FLinesKnown = Result.encoding == pugi::encoding_utf8;
    if (!Result) {
        std::string Where;
        if (Doc->FLinesKnown && Result.offset >= 0) {
            const auto End = Doc->FSource.begin() + std::min<std::ptrdiff_t>(Result.offset, Data.size());
            Where = "line " + std::to_string(1 + std::count(Doc->FSource.begin(), End, '\n')) + ": ";
        }
        throw EXMLDocError(Quoted(FileName) + ": " + Where + "not well-formed XML (" + Result.description() + ")");
    }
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
    ReplaceFile(FileName, SaveToString());
    FFileName = FileName;
}

void TXMLDocument::Fail(pugi::xml_node Where, const std::string &What) const
{
    std::string Line;
    if (FLinesKnown && Where) {
        const std::ptrdiff_t Offset = Where.offset_debug();
        if (Offset >= 0 && static_cast<std::size_t>(Offset) <= FSource.size())
            Line = "line " + std::to_string(1 + std::count(FSource.begin(), FSource.begin() + Offset, '\n')) + ": ";
    }
    throw EXMLDocError(Quoted(FFileName) + ": " + Line + What);
}

std::string_view TXMLNode::RawText(pugi::xml_node Element) const
{
    if (!Element)
        return {};
    const pugi::xml_node First = Element.first_child();
    if (!First)
        return {};
    if (First.next_sibling() || (First.type() != pugi::node_pcdata && First.type() != pugi::node_cdata))
        FDocument->Fail(Element, "the element " + ElementPath(Element) + " holds more than a single piece of text");
    return First.value();
}

QString TXMLNode::NodeText() const
{
    const std::string_view S = RawText(FNode);
    return QString::fromUtf8(S.data(), static_cast<qsizetype>(S.size()));
}

void TXMLNode::SetNodeText(const QString &Value)
{
    while (pugi::xml_node C = FNode.first_child())
        FNode.remove_child(C);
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

std::int32_t TXMLNode::ChildInt(const char *Name) const
{
    const pugi::xml_node Element = FNode.child(Name);
    const std::string_view S = Trimmed(RawText(Element));
    if (S.empty())
        return 0;
    std::int64_t Number = 0;
    const TNumber Result = ParseInt64(S, Number);
    if (Result == TNumber::NotANumber)
        FDocument->Fail(Element, "the element " + ElementPath(Element) + " holds " + Excerpt(S) + ", which is not an integer");
    if (Result == TNumber::OutOfRange || !FitsInt32(Number))
        FDocument->Fail(Element, "the element " + ElementPath(Element) + " holds " + Excerpt(S) +
                                     ", which is outside the 32-bit range");
    return static_cast<std::int32_t>(Number);
}

std::int64_t TXMLNode::ChildInt64(const char *Name) const
{
    const pugi::xml_node Element = FNode.child(Name);
    const std::string_view S = Trimmed(RawText(Element));
    if (S.empty())
        return 0;
    std::int64_t Number = 0;
    const TNumber Result = ParseInt64(S, Number);
    if (Result == TNumber::NotANumber)
        FDocument->Fail(Element, "the element " + ElementPath(Element) + " holds " + Excerpt(S) + ", which is not an integer");
    if (Result == TNumber::OutOfRange)
        FDocument->Fail(Element, "the element " + ElementPath(Element) + " holds " + Excerpt(S) +
                                     ", which is outside the 64-bit range");
    return Number;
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
    pugi::xml_node Child = FNode.child(Name);
    if (!Child)
        return FNode.append_child(Name);
    while (pugi::xml_node C = Child.first_child())
        Child.remove_child(C);
    return Child;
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
