/*
 * Reads a data file into a pugixml tree through expat and records where each element's start tag
 * begins, so that a later error can name its line. It reads one element's text strictly into a
 * string, boolean or integer, and writes values back as UTF-8 that XML 1.0 can hold. A document is
 * saved either whole or in pieces through a TSink, whose file takes the target's name only at
 * Commit. TXMLChildList keeps the children of one name in a list and scans them again when the
 * document's generation changes, which WriteChildren bumps after it drops written nodes. Read and
 * binding errors raise EXMLDocError with the quoted file name first; those tied to an element go
 * through Fail.
 */
#include "XMLBinding.h"

#include "SafeFile.h"

#include <QFile>

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace peltaro {

namespace {

// Error messages begin with the file name in double quotes; a quote inside the name is not
// escaped.
std::string Quoted(const QString &FileName) { return '"' + FileName.toStdString() + '"'; }

// Drops the XML blanks from both ends, so a number or word written with layout around it still
// reads; a text of blanks alone becomes empty and so reads as the default.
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
    // Limit counts bytes, not characters.
    constexpr std::size_t Limit = 60;
    if (S.size() <= Limit)
        return '"' + std::string(S) + '"';
    // Steps back over continuation bytes (10xxxxxx) so the cut falls before a lead byte; e.g. a
    // two-byte character at bytes 59 and 60 leaves End at 59, and 59 bytes are kept.
    std::size_t End = Limit;
    while (End > 0 && (static_cast<unsigned char>(S[End]) & 0xC0) == 0x80)
        --End;
    return '"' + std::string(S.substr(0, End)) + "...\"";
}

bool FitsInt32(std::int64_t N)
{
    return N >= std::numeric_limits<std::int32_t>::min() && N <= std::numeric_limits<std::int32_t>::max();
}

// Tells text that is no integer apart from an integer that overflows 64 bits; ChildBool reads the
// second as true instead of refusing it.
enum class TNumber { Ok, NotANumber, OutOfRange };

TNumber ParseInt64(std::string_view S, std::int64_t &Out)
{
    // std::from_chars takes no leading '+', so one is dropped here; "+-5" is refused rather than
    // read as -5.
    if (!S.empty() && S.front() == '+') {
        S.remove_prefix(1);
        if (!S.empty() && S.front() == '-')
            return TNumber::NotANumber;
    }
    if (S.empty())
        return TNumber::NotANumber;
    // from_chars skips no blanks, so callers trim first.
    const auto [Ptr, Ec] = std::from_chars(S.data(), S.data() + S.size(), Out);
    if (Ec == std::errc::result_out_of_range)
        return TNumber::OutOfRange;
    // A text that stops early, as "12abc" or "0x10" (read as 0 up to the 'x'), is not a number.
    if (Ec != std::errc() || Ptr != S.data() + S.size())
        return TNumber::NotANumber;
    return TNumber::Ok;
}

// Where in the document an element stands, e.g. Peltaro/Alerm[3]/Hour.
std::string ElementPath(pugi::xml_node Node)
{
    // Collects one name for each level from the element up; the loop ends at the document node,
    // which is not an element.
    std::vector<std::string> Parts;
    for (; Node && Node.type() == pugi::node_element; Node = Node.parent()) {
        std::string Part = Node.name();
        const pugi::xml_node Parent = Node.parent();
        // Counts the siblings of the same name and notes this one's place from 1; the index is
        // added only when the name repeats, so the second of two Item children gives "Item[2]" and
        // a lone one gives "Item".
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
    // The parts were gathered from the leaf upward, so they are joined in reverse.
    std::string Path;
    for (auto It = Parts.rbegin(); It != Parts.rend(); ++It)
        Path += (Path.empty() ? "" : "/") + *It;
    return Path;
}

std::string IntText(std::int64_t Value)
{
    // 24 bytes hold the 20 characters of "-9223372036854775808", the longest int64, so to_chars
    // has room for any value.
    char Buffer[24];
    const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
    return std::string(Buffer, Result.ptr);
}

// Gathers pugixml's output in memory for SaveToString.
class TStringWriter : public pugi::xml_writer {
public:
    void write(const void *Data, std::size_t Size) override { Out.append(static_cast<const char *>(Data), Size); }
    std::string Out;
};

// The offset of the first byte that is not part of a well-formed UTF-8 sequence, or -1;
// it lets an error say why the parser stopped there.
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
        // The length check comes before any byte past the lead is read; e.g. E0 80 80 stops here,
        // its second byte being below 0xA0.
        if (Size - I < Length || Data[I + 1] < Low || Data[I + 1] > High)
            return static_cast<std::ptrdiff_t>(I);
        // Only the second byte has a narrowed range; the third and fourth need the general
        // continuation range.
        for (std::size_t K = 2; K < Length; ++K)
            if (Data[I + K] < 0x80 || Data[I + K] > 0xBF)
                return static_cast<std::ptrdiff_t>(I);
        I += Length;
    }
    return -1;
}

// Used for the root's attributes that WriteChildren writes by hand. Tab, line feed and carriage
// return become references because a reader turns literal ones in an attribute value into spaces;
// this way the value reads back as it was.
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

// The length in UTF-16 units of the character at I when XML 1.0 can hold it (its
// production Char, which no reference gets round either), else 0.
qsizetype XmlCharLength(QStringView Text, qsizetype I)
{
    const char16_t U = Text[I].unicode();
    if (QChar::isHighSurrogate(U))
        return I + 1 < Text.size() && QChar::isLowSurrogate(Text[I + 1].unicode()) ? 2 : 0;
    // A lone low surrogate lies in neither range and gives 0, as does U+FFFE or U+FFFF.
    const bool Holds = U == 0x9 || U == 0xA || U == 0xD || (U >= 0x20 && U <= 0xD7FF) || (U >= 0xE000 && U <= 0xFFFD);
    return Holds ? 1 : 0;
}

// The UTF-8 of a text for the file. A character that XML 1.0 cannot hold (a control
// character other than tab, line feed and carriage return, NUL among them, U+FFFE,
// U+FFFF, or half of a surrogate pair) becomes U+FFFD, the replacement character: the
// file stays one that the program and every XML reader can read back, the rest of the
// text is kept whole, and the mark shows where something was.
QByteArray XmlText(const QString &Value)
{
    // Clean is built only from the first bad character on; a text needing no change is converted
    // straight from Value.
    QString Clean;
    bool Changed = false;
    for (qsizetype I = 0; I < Value.size();) {
        const qsizetype Length = XmlCharLength(Value, I);
        if (Length == 0 && !Changed) {
            // The good prefix is copied once, then each later character is added in turn.
            Clean = Value.left(I);
            Changed = true;
        }
        if (Changed)
            Clean += Length ? QStringView(Value).mid(I, Length) : QStringView(u"\uFFFD");
        I += Length ? Length : 1;
    }
    return (Changed ? Clean : Value).toUtf8();
}

[[noreturn]] void CannotRead(const QString &FileName, const std::string &Why)
{
    throw EXMLDocError(Quoted(FileName) + ": cannot be read (" + Why + ")");
}

// The whole of a data file. Anything but a regular file is refused: opening does not
// wait for a writer of a named pipe, and nothing is read from a device.
QByteArray ReadRegularFile(const QString &FileName)
{
    // O_NONBLOCK lets open return at once on a named pipe with no writer; O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int Fd = ::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0)
        CannotRead(FileName, std::strerror(errno));
    // Closes the descriptor on each way out, the throws of CannotRead included.
    struct TCloser {
        int Fd;
        ~TCloser() { ::close(Fd); }
    } Closer{Fd};
    struct stat St {};
    if (::fstat(Fd, &St) != 0)
        CannotRead(FileName, std::strerror(errno));
    if (!S_ISREG(St.st_mode))
        CannotRead(FileName, "not a regular file");
    QByteArray Text;
    try {
        // The stat size is only a first guess: the loop reads until read returns 0, so a file that
        // grew or shrank is still read whole.
        Text = QByteArray(static_cast<qsizetype>(St.st_size), Qt::Uninitialized);
        qsizetype Done = 0;
        for (;;) {
            // Also the path for a file that reports size 0: the buffer grows by 64 KiB each time
            // it is full.
            if (Done == Text.size())  // the file may have grown since
                Text.resize(Done + 64 * 1024);
            const ssize_t N = ::read(Fd, Text.data() + Done, static_cast<std::size_t>(Text.size() - Done));
            // A read cut short by a signal is tried again.
            if (N < 0 && errno == EINTR)
                continue;
            if (N < 0)
                CannotRead(FileName, std::strerror(errno));
            if (N == 0)
                break;
            Done += N;
        }
        // Leaves exactly the bytes read, dropping unfilled room from growth or a shrunken file.
        Text.truncate(Done);
    } catch (const std::bad_alloc &) {
        CannotRead(FileName, "too large to hold in memory");
    }
    return Text;
}

// Hands the whole of Text to Parser, in pieces of what one call takes.
bool ParseAll(XML_Parser Parser, const QByteArray &Text)
{
    // XML_Parse takes an int length, so the text goes in pieces of 1 GiB; e.g. 2.5 GiB makes calls
    // of 1, 1 and 0.5 GiB, the last marked final.
    constexpr qsizetype Piece = 1 << 30;
    qsizetype Done = 0;
    // The do loop makes one final call even for an empty text, so expat reports that no element
    // was found.
    do {
        const qsizetype Size = std::min(Piece, Text.size() - Done);
        if (XML_Parse(Parser, Text.constData() + Done, static_cast<int>(Size), Done + Size == Text.size()) !=
            XML_STATUS_OK)
            return false;
        Done += Size;
    } while (Done < Text.size());
    return true;
}

// The line of the element whose start tag begins at byte Offset of Text, or 0. Asked for
// only when an error names an element: counting lines while reading would cost more
// than the rest of the reading.
unsigned long LineOfElementAt(const QByteArray &Text, std::int64_t Offset)
{
    // Parses the stored text again from the start with a new parser; in a start handler the
    // current byte index is that of the start tag, the same value StartElement recorded, so the
    // match finds the element and parsing stops there.
    struct TSearch {
        XML_Parser Parser;
        std::int64_t Offset;
        unsigned long Line = 0;
        static void XMLCALL Start(void *User, const XML_Char *, const XML_Char **)
        {
            TSearch &S = *static_cast<TSearch *>(User);
            if (XML_GetCurrentByteIndex(S.Parser) == S.Offset) {
                S.Line = XML_GetCurrentLineNumber(S.Parser);
                XML_StopParser(S.Parser, XML_FALSE);
            }
        }
    } Search{XML_ParserCreate(nullptr), Offset};
    // No parser means no line; Fail then leaves the line out.
    if (!Search.Parser)
        return 0;
    XML_SetUserData(Search.Parser, &Search);
    XML_SetStartElementHandler(Search.Parser, &TSearch::Start);
    // The result is ignored: stopping makes XML_Parse report an error, and the text already parsed
    // once.
    ParseAll(Search.Parser, Text);
    XML_ParserFree(Search.Parser);
    return Search.Line;
}

} // namespace

// Reads a file's text into a document with expat, which checks that the text is
// well-formed XML and decodes whatever encoding it declares (UTF-8, UTF-16, ISO-8859-1,
// US-ASCII) to UTF-8. Comments and processing instructions become nodes, so that an
// element holding one beside its text is seen and refused. A text of blanks between
// other nodes is layout and is dropped; one that is an element's whole content is
// kept, so that a name of blanks reads back as written. A document type declaration
// is refused: these files never hold one, and its entities and default attributes
// would make the file say more than its elements do.
class TXMLDocument::TReader {
public:
    // FCurrent starts at the pugi document node, so the first element read becomes the document
    // element.
    explicit TReader(TXMLDocument &Document) : FDoc(Document), FCurrent(Document.FDoc), FParser(XML_ParserCreate(nullptr))
    {
        if (!FParser)
            throw std::bad_alloc();
        XML_SetUserData(FParser, this);
        // No default handler is set, so a CDATA section's text reaches Characters between
        // StartCdata and EndCdata.
        XML_SetElementHandler(FParser, &TReader::StartElement, &TReader::EndElement);
        XML_SetCharacterDataHandler(FParser, &TReader::Characters);
        XML_SetCdataSectionHandler(FParser, &TReader::StartCdata, &TReader::EndCdata);
        XML_SetCommentHandler(FParser, &TReader::Comment);
        XML_SetProcessingInstructionHandler(FParser, &TReader::Instruction);
        // Doctype stops the parser, so Read fails and Refuse reports FRefusal.
        XML_SetStartDoctypeDeclHandler(FParser, &TReader::Doctype);
    }
    ~TReader() { XML_ParserFree(FParser); }
    TReader(const TReader &) = delete;
    TReader &operator=(const TReader &) = delete;

    // Any failure, a stop by Doctype included, ends in Refuse.
    void Read(const QByteArray &Text)
    {
        if (!ParseAll(FParser, Text))
            Refuse(Text);
    }

private:
    static TReader &Of(void *User) { return *static_cast<TReader *>(User); }

    static void XMLCALL StartElement(void *User, const XML_Char *Name, const XML_Char **Attributes)
    {
        TReader &R = Of(User);
        // Pending text is flushed first so that it lands before the new element.
        R.Flush(false);
        R.FCurrent = R.FCurrent.append_child(Name);
        // Pairs the new node with its byte offset for Fail.
        R.FDoc.FElementOffsets.emplace_back(R.FCurrent.internal_object(), XML_GetCurrentByteIndex(R.FParser));
        // expat gives attributes as name and value in turn, ended by a null pointer.
        for (; *Attributes; Attributes += 2)
            R.FCurrent.append_attribute(Attributes[0]).set_value(Attributes[1]);
    }
    static void XMLCALL EndElement(void *User, const XML_Char *)
    {
        TReader &R = Of(User);
        // AtEnd lets a blank text that is the element's whole content be kept.
        R.Flush(true);
        R.FCurrent = R.FCurrent.parent();
    }
    static void XMLCALL Characters(void *User, const XML_Char *Text, int Size)
    {
        // expat may split one run of text over several calls, so the pieces gather in FText until
        // the next node.
        Of(User).FText.append(Text, static_cast<std::size_t>(Size));
    }
    static void XMLCALL StartCdata(void *User)
    {
        // Text before the section is flushed on its own, so FText then holds just the section's
        // content.
        Of(User).Flush(false);
    }
    static void XMLCALL EndCdata(void *User)
    {
        TReader &R = Of(User);
        // The section becomes a node even when empty or blank; it is never dropped as layout.
        R.FCurrent.append_child(pugi::node_cdata).set_value(R.FText.data(), R.FText.size());
        R.FText.clear();
    }
    static void XMLCALL Comment(void *User, const XML_Char *Text)
    {
        TReader &R = Of(User);
        R.Flush(false);
        // Kept as a node so that RawText sees it beside a text and refuses the element.
        R.FCurrent.append_child(pugi::node_comment).set_value(Text);
    }
    static void XMLCALL Instruction(void *User, const XML_Char *Target, const XML_Char *Data)
    {
        TReader &R = Of(User);
        R.Flush(false);
        pugi::xml_node Node = R.FCurrent.append_child(pugi::node_pi);
        Node.set_name(Target);
        Node.set_value(Data);
    }
    static void XMLCALL Doctype(void *User, const XML_Char *, const XML_Char *, const XML_Char *, int)
    {
        TReader &R = Of(User);
        R.FRefusal = "a document type declaration, which these files never hold";
        XML_StopParser(R.FParser, XML_FALSE);
    }

    // The text read since the last node becomes a node of its own.
    void Flush(bool AtEnd)
    {
        if (FText.empty())
            return;
        // E.g. "<Name>  </Name>" keeps its two blanks as Name's text, while blanks before, between
        // or after child elements are dropped.
        const bool Blank = FText.find_first_not_of(" \t\r\n") == std::string::npos;
        if (!Blank || (AtEnd && !FCurrent.first_child()))
            FCurrent.append_child(pugi::node_pcdata).set_value(FText.data(), FText.size());
        FText.clear();
    }

    [[noreturn]] void Refuse(const QByteArray &Text) const
    {
        // The line is where the parser stopped.
        const std::string Where = Quoted(FDoc.FFileName) + ": line " + std::to_string(XML_GetCurrentLineNumber(FParser)) + ": ";
        if (!FRefusal.empty())
            throw EXMLDocError(Where + "not accepted (" + FRefusal + ")");
        const XML_Error Code = XML_GetErrorCode(FParser);
        std::string Why = XML_ErrorString(Code);
        // FirstInvalidUtf8 scans from the start; only when it points at the very byte where expat
        // stopped is expat's text replaced by the plainer reason.
        if ((Code == XML_ERROR_INVALID_TOKEN || Code == XML_ERROR_PARTIAL_CHAR) &&
            FirstInvalidUtf8(reinterpret_cast<const unsigned char *>(Text.constData()),
                             static_cast<std::size_t>(Text.size())) == XML_GetCurrentByteIndex(FParser))
            Why = "a byte that is not UTF-8";
        throw EXMLDocError(Where + "not well-formed XML (" + Why + ")");
    }

    TXMLDocument &FDoc;
    // The node that receives new children; EndElement moves it back to the parent.
    pugi::xml_node FCurrent;
    XML_Parser FParser;
    std::string FText;  // since the last node
    // Set only by Doctype; non-empty means the text was refused, not found malformed.
    std::string FRefusal;
};

// The XML library writes a document's text through this, into a file that is replaced
// as a whole or not at all; a failure raises EXMLDocError with the same text.
class TXMLFileWriter::TSink : public pugi::xml_writer {
public:
    // The function-try-block turns a TSafeFile failure at setup into EXMLDocError.
    explicit TSink(const QString &FileName)
    try : FFile(FileName) {
    } catch (const ESafeFileError &E) {
        throw EXMLDocError(E.what());
    }

    // Called by pugixml's print and save; Put carries the tags that WriteChildren writes by hand.
    void write(const void *Data, std::size_t Size) override { FFile.Write(Data, Size); }
    void Put(std::string_view Text) { FFile.Put(Text); }
    void Commit()
    {
        try {
            FFile.Commit();
        } catch (const ESafeFileError &E) {
            throw EXMLDocError(E.what());
        }
    }

private:
    TSafeFile FFile;
};

// The sink is made here, so a failure to set up the file raises before any node is written.
TXMLFileWriter::TXMLFileWriter(std::shared_ptr<TXMLDocument> Document, const QString &FileName)
    : FDocument(std::move(Document)), FFile(std::make_unique<TSink>(FileName))
{
}

TXMLFileWriter::~TXMLFileWriter() = default;

void TXMLFileWriter::WriteChildren()
{
    const pugi::xml_node Root = FDocument->DocumentElement();
    // On the first call the nodes before the root (the declaration) are printed, then the root's
    // start tag by hand, since pugixml prints an element only whole; the root's attributes must be
    // set before this.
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
    // Each child is printed and then removed, so its memory goes; text nodes directly under the
    // root leave the same way.
    while (const pugi::xml_node Child = Host.first_child()) {
        Child.print(*FFile, "", pugi::format_raw, pugi::encoding_utf8);
        Host.remove_child(Child);
    }
    // Bumps the generation so that a TXMLChildList of the root scans again instead of keeping
    // removed nodes.
    FDocument->NodesRemoved();
}

void TXMLFileWriter::Commit()
{
    // Without WriteChildren having run, the whole tree is saved in one pass.
    if (!FStarted) {
        FDocument->FDoc.save(*FFile, "", pugi::format_raw, pugi::encoding_utf8);
    } else {
        WriteChildren();
        const pugi::xml_node Root = FDocument->DocumentElement();
        FFile->Put(std::string("</") + Root.name() + ">");
        // Nodes after the root, such as comments, follow its end tag.
        for (pugi::xml_node N = Root.next_sibling(); N; N = N.next_sibling())
            N.print(*FFile, "", pugi::format_raw, pugi::encoding_utf8);
    }
    FFile->Commit();
}

// Starting one generation behind (unsigned, so 0 wraps) makes the first Items call scan.
TXMLChildList::TXMLChildList(std::shared_ptr<TXMLDocument> Document, pugi::xml_node Host, const char *Name)
    : FDocument(std::move(Document)), FHost(Host), FName(Name), FGeneration(FDocument->Generation() - 1)
{
}

const std::vector<pugi::xml_node> &TXMLChildList::Items() const
{
    // Append and Insert keep FItems in step themselves, so only removals, which bump the
    // generation, call for a new scan.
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
    // Count() refreshes FItems first, so the index is checked against the current list.
    if (Index < 0 || Index >= Count())
        OutOfBounds(Index);
    return FItems[static_cast<std::size_t>(Index)];
}

pugi::xml_node TXMLChildList::Append()
{
    // Brings the list up to date first, so the push leaves FItems equal to the host's children of
    // the name in order.
    Items();
    const pugi::xml_node Node = FHost.append_child(FName.c_str());
    FItems.push_back(Node);
    return Node;
}

pugi::xml_node TXMLChildList::Insert(int Index)
{
    if (Index < 0 || Index > Count())
        OutOfBounds(Index);
    // At Count there is no item to stand before, so the node is appended.
    if (Index == Count())
        return Append();
    // E.g. items A and B with Insert(1) gives A, new, B; the node sits right before B, after any
    // other children between A and B.
    const pugi::xml_node Node = FHost.insert_child_before(FName.c_str(), FItems[static_cast<std::size_t>(Index)]);
    FItems.insert(FItems.begin() + Index, Node);
    return Node;
}

std::shared_ptr<TXMLDocument> TXMLDocument::Load(const QString &FileName, const char *RootName)
{
    std::shared_ptr<TXMLDocument> Doc(new TXMLDocument);
    Doc->FFileName = FileName;
    // The text stays with the document so that Fail can find an element's line later.
    Doc->FText = ReadRegularFile(FileName);
    // The reader is a temporary, so its parser is freed when the statement ends.
    TReader(*Doc).Read(Doc->FText);
    const pugi::xml_node Root = Doc->FDoc.document_element();
    // expat needs one element, so a parsed document has a root; a wrong name is reported at the
    // root's line.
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
    // A loaded file with no declaration gets one at the front.
    if (Declaration.type() != pugi::node_declaration) {
        Declaration = FDoc.prepend_child(pugi::node_declaration);
        Declaration.append_attribute("version").set_value("1.0");
    }
    pugi::xml_attribute Attribute = Declaration.attribute("encoding");
    if (!Attribute)
        Attribute = Declaration.append_attribute("encoding");
    // Only the declaration's text changes; the savers here write UTF-8.
    Attribute.set_value(Encoding);
}

std::string TXMLDocument::SaveToString() const
{
    TStringWriter Writer;
    // The same raw form, without indents or line breaks, that the file savers use.
    FDoc.save(Writer, "", pugi::format_raw, pugi::encoding_utf8);
    return std::move(Writer.Out);
}

void TXMLDocument::SaveToFile(const QString &FileName)
{
    // The writer does not own this document, which outlives it.
    TXMLFileWriter Writer(std::shared_ptr<TXMLDocument>(std::shared_ptr<TXMLDocument>(), this), FileName);
    // WriteChildren is never called, so Commit saves the whole tree in one pass.
    Writer.Commit();
    // The name changes only once Commit has returned, so after a failed save errors still name the
    // old file.
    FFileName = FileName;
}

void TXMLDocument::Fail(pugi::xml_node Where, const std::string &What) const
{
    std::string Line;
    // Only elements read from the file have offsets; in a created document, or for an element
    // added later, the message has no line, as it also has when LineOfElementAt gives 0.
    const auto Found = std::find_if(FElementOffsets.begin(), FElementOffsets.end(),
                                    [&](const auto &E) { return E.first == Where.internal_object(); });
    if (Found != FElementOffsets.end())
        if (const unsigned long N = LineOfElementAt(FText, Found->second))
            Line = "line " + std::to_string(N) + ": ";
    throw EXMLDocError(Quoted(FFileName) + ": " + Line + What);
}

std::string_view TXMLNode::RawText(pugi::xml_node Element) const
{
    const pugi::xml_node First = Element.first_child();
    // An absent element is a null node with no child, so it reads as empty.
    if (!First)
        return {};
    // E.g. "<Hour>1<!--x-->2</Hour>" reads as text, comment, text and is refused, as is one
    // holding an element.
    if (First.next_sibling() || (First.type() != pugi::node_pcdata && First.type() != pugi::node_cdata))
        FDocument->Fail(Element, "the element " + ElementPath(Element) + " holds more than a single piece of text");
    return First.value();
}

pugi::xml_node TXMLNode::Emptied(pugi::xml_node Element)
{
    // Only children are removed; the element's attributes stay.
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
    // An empty value leaves the element empty, which NodeText reads back as empty.
    if (Value.isEmpty())
        return;
    const QByteArray Utf8 = XmlText(Value);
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
    // OR-ing 0x20 turns an ASCII capital into its small letter, so "TRUE" and "True" read as true.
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
    // Any nonzero integer is true and "0" false; e.g. "-3" is true, and so is an integer too large
    // for 64 bits.
    return Result == TNumber::OutOfRange || Number != 0;
}

std::int64_t TXMLNode::ChildNumber(const char *Name, std::int64_t Min, std::int64_t Max, const char *Range) const
{
    const pugi::xml_node Element = FNode.child(Name);
    const std::string_view S = Trimmed(RawText(Element));
    // An absent or empty element gives 0 without checking Min and Max.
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
    // The cast cannot change the value, as ChildNumber held it to the 32-bit bounds.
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
    // A missing attribute has an empty value, so it reads as 0; errors point at the element that
    // holds it.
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
    // The first child of the name is emptied and reused, keeping its place and attributes;
    // otherwise a new one goes at the end.
    return Child ? Emptied(Child) : FNode.append_child(Name);
}

void TXMLNode::SetChildText(const char *Name, const QString &Value)
{
    pugi::xml_node Child = ChildForWrite(Name);
    // The child is left empty, which ChildText reads as empty.
    if (Value.isEmpty())
        return;
    const QByteArray Utf8 = XmlText(Value);
    Child.append_child(pugi::node_pcdata).set_value(Utf8.constData(), static_cast<std::size_t>(Utf8.size()));
}

void TXMLNode::SetChildBool(const char *Name, bool Value)
{
    // Writes the words that ChildBool reads back.
    ChildForWrite(Name).append_child(pugi::node_pcdata).set_value(Value ? "true" : "false");
}

// Widened to 64 bits; the text is the same.
void TXMLNode::SetChildInt(const char *Name, std::int32_t Value) { SetChildInt64(Name, Value); }

void TXMLNode::SetChildInt64(const char *Name, std::int64_t Value)
{
    const std::string Text = IntText(Value);
    ChildForWrite(Name).append_child(pugi::node_pcdata).set_value(Text.data(), Text.size());
}

void TXMLNode::SetAttributeInt(const char *Name, std::int32_t Value)
{
    pugi::xml_attribute Attribute = FNode.attribute(Name);
    // An attribute already there keeps its place among the others.
    if (!Attribute)
        Attribute = FNode.append_attribute(Name);
    const std::string Text = IntText(Value);
    Attribute.set_value(Text.data(), Text.size());
}

} // namespace peltaro
