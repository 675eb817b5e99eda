#include "XMLBinding.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace peltaro {

namespace {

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

// The length in UTF-16 units of the character at I when XML 1.0 can hold it (its
// production Char, which no reference gets round either), else 0.
qsizetype XmlCharLength(QStringView Text, qsizetype I)
{
    const char16_t U = Text[I].unicode();
    if (QChar::isHighSurrogate(U))
        return I + 1 < Text.size() && QChar::isLowSurrogate(Text[I + 1].unicode()) ? 2 : 0;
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
    QString Clean;
    bool Changed = false;
    for (qsizetype I = 0; I < Value.size();) {
        const qsizetype Length = XmlCharLength(Value, I);
        if (Length == 0 && !Changed) {
            Clean = Value.left(I);
            Changed = true;
        }
        if (Changed)
            Clean += Length ? QStringView(Value).mid(I, Length) : QStringView(u"\uFFFD");
        I += Length ? Length : 1;
    }
    return (Changed ? Clean : Value).toUtf8();
}

// Whether Name is what a save of the file Base names its new text while writing it:
// "." + Base + "." + one to eight small hexadecimal digits + ".tmp".
bool IsTemporaryOf(std::string_view Name, std::string_view Base)
{
    constexpr std::string_view Suffix = ".tmp";
    if (Name.size() < Base.size() + 3 + Suffix.size() || Name[0] != '.' || Name.substr(1, Base.size()) != Base ||
        Name[1 + Base.size()] != '.' || !Name.ends_with(Suffix))
        return false;
    const std::string_view Hex = Name.substr(Base.size() + 2, Name.size() - Base.size() - 2 - Suffix.size());
    return Hex.size() <= 8 &&
           std::all_of(Hex.begin(), Hex.end(), [](char C) { return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f'); });
}

SaveStepHook ActiveSaveStepHook;

void SaveStep(TSaveStep Step, const QByteArray &Path)
{
    if (ActiveSaveStepHook)
        ActiveSaveStepHook(Step, Path);
}

// A save killed half-way leaves its new text under the temporary name; the next save of
// the same file removes it. Only regular files of that naming, of this file and of this
// user, are removed, and only those nobody holds locked: each save keeps a lock on its own
// temporary file while it writes it, and another process may be saving into the same
// folder (two instances ending together at a log-out). Where the file system refuses
// locks, a stale file cannot be told from one being written: every one stays. The saves
// there still leave none of their own, so only a killed save leaves one.
void RemoveStaleTemporaries(const QByteArray &Folder, const QByteArray &Base)
{
    DIR *Dir = ::opendir(Folder.constData());
    if (!Dir)
        return;  // the save itself reports what is wrong with the folder
    const std::string_view BaseName(Base.constData(), static_cast<std::size_t>(Base.size()));
    while (const dirent *Entry = ::readdir(Dir)) {
        struct stat Held {}, Named {};
        // Opening a device or a pipe could have effects of its own: only regular files are opened.
        if (!IsTemporaryOf(Entry->d_name, BaseName) ||
            ::fstatat(::dirfd(Dir), Entry->d_name, &Named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(Named.st_mode))
            continue;
        // Open for writing: over NFS an exclusive lock is refused on a descriptor that is not.
        const int Fd = ::openat(::dirfd(Dir), Entry->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (Fd < 0)
            continue;
        SaveStep(TSaveStep::StaleOpened, Folder + '/' + Entry->d_name);
        // Still the same file under that name once locked: not one made meanwhile.
        if (::fstat(Fd, &Held) == 0 && S_ISREG(Held.st_mode) && Held.st_uid == ::geteuid() &&
            ::flock(Fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(::dirfd(Dir), Entry->d_name, &Named, AT_SYMLINK_NOFOLLOW) == 0 &&
            Named.st_dev == Held.st_dev && Named.st_ino == Held.st_ino)
            ::unlinkat(::dirfd(Dir), Entry->d_name, 0);
        ::close(Fd);
    }
    ::closedir(Dir);
}

[[noreturn]] void CannotRead(const QString &FileName, const std::string &Why)
{
    throw EXMLDocError(Quoted(FileName) + ": cannot be read (" + Why + ")");
}

// The whole of a data file. Anything but a regular file is refused: opening does not
// wait for a writer of a named pipe, and nothing is read from a device.
QByteArray ReadRegularFile(const QString &FileName)
{
    const int Fd = ::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0)
        CannotRead(FileName, std::strerror(errno));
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
        Text = QByteArray(static_cast<qsizetype>(St.st_size), Qt::Uninitialized);
        qsizetype Done = 0;
        for (;;) {
            if (Done == Text.size())  // the file may have grown since
                Text.resize(Done + 64 * 1024);
            const ssize_t N = ::read(Fd, Text.data() + Done, static_cast<std::size_t>(Text.size() - Done));
            if (N < 0 && errno == EINTR)
                continue;
            if (N < 0)
                CannotRead(FileName, std::strerror(errno));
            if (N == 0)
                break;
            Done += N;
        }
        Text.truncate(Done);
    } catch (const std::bad_alloc &) {
        CannotRead(FileName, "too large to hold in memory");
    }
    return Text;
}

// Hands the whole of Text to Parser, in pieces of what one call takes.
bool ParseAll(XML_Parser Parser, const QByteArray &Text)
{
    constexpr qsizetype Piece = 1 << 30;
    qsizetype Done = 0;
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
    if (!Search.Parser)
        return 0;
    XML_SetUserData(Search.Parser, &Search);
    XML_SetStartElementHandler(Search.Parser, &TSearch::Start);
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
    explicit TReader(TXMLDocument &Document) : FDoc(Document), FCurrent(Document.FDoc), FParser(XML_ParserCreate(nullptr))
    {
        if (!FParser)
            throw std::bad_alloc();
        XML_SetUserData(FParser, this);
        XML_SetElementHandler(FParser, &TReader::StartElement, &TReader::EndElement);
        XML_SetCharacterDataHandler(FParser, &TReader::Characters);
        XML_SetCdataSectionHandler(FParser, &TReader::StartCdata, &TReader::EndCdata);
        XML_SetCommentHandler(FParser, &TReader::Comment);
        XML_SetProcessingInstructionHandler(FParser, &TReader::Instruction);
        XML_SetStartDoctypeDeclHandler(FParser, &TReader::Doctype);
    }
    ~TReader() { XML_ParserFree(FParser); }
    TReader(const TReader &) = delete;
    TReader &operator=(const TReader &) = delete;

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
        R.Flush(false);
        R.FCurrent = R.FCurrent.append_child(Name);
        R.FDoc.FElementOffsets.emplace_back(R.FCurrent.internal_object(), XML_GetCurrentByteIndex(R.FParser));
        for (; *Attributes; Attributes += 2)
            R.FCurrent.append_attribute(Attributes[0]).set_value(Attributes[1]);
    }
    static void XMLCALL EndElement(void *User, const XML_Char *)
    {
        TReader &R = Of(User);
        R.Flush(true);
        R.FCurrent = R.FCurrent.parent();
    }
    static void XMLCALL Characters(void *User, const XML_Char *Text, int Size)
    {
        Of(User).FText.append(Text, static_cast<std::size_t>(Size));
    }
    static void XMLCALL StartCdata(void *User)
    {
        Of(User).Flush(false);
    }
    static void XMLCALL EndCdata(void *User)
    {
        TReader &R = Of(User);
        R.FCurrent.append_child(pugi::node_cdata).set_value(R.FText.data(), R.FText.size());
        R.FText.clear();
    }
    static void XMLCALL Comment(void *User, const XML_Char *Text)
    {
        TReader &R = Of(User);
        R.Flush(false);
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
        const bool Blank = FText.find_first_not_of(" \t\r\n") == std::string::npos;
        if (!Blank || (AtEnd && !FCurrent.first_child()))
            FCurrent.append_child(pugi::node_pcdata).set_value(FText.data(), FText.size());
        FText.clear();
    }

    [[noreturn]] void Refuse(const QByteArray &Text) const
    {
        const std::string Where = Quoted(FDoc.FFileName) + ": line " + std::to_string(XML_GetCurrentLineNumber(FParser)) + ": ";
        if (!FRefusal.empty())
            throw EXMLDocError(Where + "not accepted (" + FRefusal + ")");
        const XML_Error Code = XML_GetErrorCode(FParser);
        std::string Why = XML_ErrorString(Code);
        if ((Code == XML_ERROR_INVALID_TOKEN || Code == XML_ERROR_PARTIAL_CHAR) &&
            FirstInvalidUtf8(reinterpret_cast<const unsigned char *>(Text.constData()),
                             static_cast<std::size_t>(Text.size())) == XML_GetCurrentByteIndex(FParser))
            Why = "a byte that is not UTF-8";
        throw EXMLDocError(Where + "not well-formed XML (" + Why + ")");
    }

    TXMLDocument &FDoc;
    pugi::xml_node FCurrent;
    XML_Parser FParser;
    std::string FText;  // since the last node
    std::string FRefusal;
};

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
        const bool HasOld = ::stat(FTarget.constData(), &Old) == 0;
        // Only a regular file is replaced: a named pipe, a device or a folder stays as it was.
        if (HasOld && !S_ISREG(Old.st_mode))
            Fail("not a regular file", 0);
        // A file made read-only is refused, not silently replaced through its folder.
        if (HasOld && ::access(FTarget.constData(), W_OK) != 0)
            Fail("the file is read-only", errno);

        const QFileInfo TargetInfo(Target);
        FFolder = QFile::encodeName(TargetInfo.absolutePath());
        const QByteArray Base = QFile::encodeName(TargetInfo.fileName());
        RemoveStaleTemporaries(FFolder, Base);
        int Error = 0;
        for (int Try = 0; Try < 100 && FFd < 0; ++Try) {
            FTemp = FFolder + "/." + Base + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
            FFd = ::open(FTemp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (FFd < 0) {
                Error = errno;
                if (Error == EEXIST)
                    continue;
                Fail("creating the new file", Error);
            }
            SaveStep(TSaveStep::TemporaryMade, FTemp);
            if (!LockedAndNamed(Error)) {
                // Another save's clean-up took the new file for a stale one between its
                // making and its locking: it is gone, or about to go. Gone it must be
                // either way, for no failed save may leave its file behind.
                Discard();
            }
        }
        if (FFd < 0)
            Fail("creating the new file", Error);
        // The lock lasts until the file has its final name, after the writing end is closed.
        // Without a descriptor to spare it ends with the close: the save still goes on, as a
        // clean-up that took the file in that moment makes the rename fail, reported.
        if (FLocked)
            FLock = ::fcntl(FFd, F_DUPFD_CLOEXEC, 0);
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
        if (FLock >= 0)
            ::close(FLock);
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
        SaveStep(TSaveStep::Renaming, FTemp);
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

    // The lock tells other saves' clean-up that this temporary file is being written. Only
    // "already locked" means that a clean-up holds it. On a file system that refuses locks
    // (ENOLCK, ENOSYS, EOPNOTSUPP, EINVAL...) the file is written without one, as saves were
    // before locks came in; no clean-up there can lock it to remove it. False, with Error
    // set, when the new file is not to be used.
    bool LockedAndNamed(int &Error)
    {
        FLocked = ::flock(FFd, LOCK_EX | LOCK_NB) == 0;
        if (!FLocked && errno == EWOULDBLOCK) {
            Error = errno;
            return false;
        }
        struct stat St {};
        if (::fstat(FFd, &St) != 0 || St.st_nlink == 0) {
            Error = EEXIST;
            return false;
        }
        return true;
    }

    // The new file is closed and its name removed, unless the name leads elsewhere by now.
    void Discard()
    {
        struct stat Made {}, Named {};
        if (::fstat(FFd, &Made) == 0 && Made.st_nlink > 0 && ::lstat(FTemp.constData(), &Named) == 0 &&
            Named.st_dev == Made.st_dev && Named.st_ino == Made.st_ino)
            ::unlink(FTemp.constData());
        ::close(FFd);
        FFd = -1;
        FLocked = false;
    }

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

    // Error is an errno value, or 0 when What says it all.
    [[noreturn]] void Fail(const char *What, int Error) const
    {
        throw EXMLDocError(Quoted(FFileName) + ": cannot be written (" + What +
                           (Error ? std::string(": ") + std::strerror(Error) : std::string()) + ")");
    }

    QString FFileName;
    QByteArray FTarget, FTemp, FFolder;
    int FFd = -1;
    int FLock = -1;
    bool FLocked = false;
    std::string FBuffer;
    const char *FFailedStep = nullptr;
    int FError = 0;
    bool FCommitted = false;
};

void SetSaveStepHook(SaveStepHook Hook) { ActiveSaveStepHook = std::move(Hook); }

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
    Doc->FText = ReadRegularFile(FileName);
    TReader(*Doc).Read(Doc->FText);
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
    std::string Line;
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
    if (!First)
        return {};
    if (First.next_sibling() || (First.type() != pugi::node_pcdata && First.type() != pugi::node_cdata))
        FDocument->Fail(Element, "the element " + ElementPath(Element) + " holds more than a single piece of text");
    return First.value();
}

pugi::xml_node TXMLNode::Emptied(pugi::xml_node Element)
{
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
    const QByteArray Utf8 = XmlText(Value);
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
