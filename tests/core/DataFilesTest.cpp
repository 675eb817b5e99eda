// What both data files share: only well-formed XML is read, only XML 1.0 is written,
// only a regular file is read or replaced, and a killed save leaves nothing for good.
#include "CoreDataFixture.h"

#include "XMLBinding.h"

#include <QStringEncoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace peltaro;

namespace {

// One of the two files: its path, its loading and saving, and the names that fill in
// the documents of the tables below.
struct TFile {
    const char *Name;
    QString (*Path)();
    void (*Load)();
    void (*Save)();
    const char *RootStart;  // <R> stands for it, <R/> for the root without content
    const char *RootName;   // </R>
    const char *TextName;   // <T> and </T>: an element holding a text
};

QString ConfiguresFile() { return DataPath + QStringLiteral("Configures.xml"); }
QString SoundListFile() { return DataPath + QStringLiteral("SoundList.xml"); }

const TFile Files[] = {
    {"Configures.xml", ConfiguresFile, LoadConfigures, SaveConfigures, R"(Peltaro version="1")", "Peltaro",
     "AlertTextString"},
    {"SoundList.xml", SoundListFile, LoadSoundList, SaveSoundList, "AlermSounds", "AlermSounds", "Sound"},
};

QByteArray Document(const TFile &F, QByteArray Form)
{
    return Form.replace("<R>", QByteArray("<") + F.RootStart + ">")
        .replace("<R/>", QByteArray("<") + F.RootStart + "/>")
        .replace("</R>", QByteArray("</") + F.RootName + ">")
        .replace("<T>", QByteArray("<") + F.TextName + ">")
        .replace("</T>", QByteArray("</") + F.TextName + ">")
        .replace("<T ", QByteArray("<") + F.TextName + " ");
}

// The error a load raises, or "" when it raises none.
std::string LoadError(const TFile &F)
{
    try {
        F.Load();
    } catch (const EXMLDocError &E) {
        return E.what();
    }
    return {};
}

bool IsWellFormed(const QByteArray &Text)
{
    QXmlStreamReader Reader(Text);
    while (!Reader.atEnd())
        Reader.readNext();
    return !Reader.hasError();
}

const QByteArray Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

constexpr char NulForm[] = "<R><T>a\0b</T></R>";

// The other file, which a save of F leaves alone.
QString Other(const TFile &F) { return std::string_view(F.Name) == "SoundList.xml" ? "Configures.xml" : "SoundList.xml"; }

class DataFiles : public CoreData {};

} // namespace

TEST_F(DataFiles, NotWellFormedFilesAreRefusedNamingFileAndLineAndStayAsTheyWere)
{
    // Each fault stands on line 2; the program used to load every one of them.
    const QByteArray Forms[] = {
        "<R><T>Tea & biscuits</T></R>",             // an unescaped ampersand
        "<R><T>Tea &amp biscuits</T></R>",          // a reference without its semicolon
        "<R><T>a < b</T></R>",                      // an unescaped less-than sign
        "<R/>text after the root",
        "<R/><T>an element after the root</T>",
        "<R><T>caf&eacute;</T></R>",                // an entity nothing declares
        "<R><T>a&#0;b</T></R>",                     // references to characters XML 1.0 does not allow
        "<R><T>a&#01;b</T></R>",
        "<R><T>a&#x1F;b</T></R>",
        "<R><T>a&#xFFFE;b</T></R>",
        "<R><T>a&#xFFFF;b</T></R>",
        "<R><T>a&#xD800;b</T></R>",
        "<R><T>a&#x110000;b</T></R>",
        "<R><T>a]]>b</T></R>",                      // the end of a section that never began
        "<R><T note=\"1<2\">x</T></R>",             // a less-than sign in an attribute
        "<R><T a=\"1\" a=\"2\">x</T></R>",          // an attribute twice
        "<R><T a=1>x</T></R>",                      // an attribute without quotes
        "<R><!-- a -- b --><T>x</T></R>",           // two hyphens inside a comment
        "<R><!-- never closed </R>",
        "<R><T>x</Other></R>",                      // an end tag of another element
        "<R><T>x</T>",                              // the root never closed
        "<R><1T>x</1T></R>",                        // a name that cannot begin so
        "<R><?xml version=\"1.0\"?></R>",           // a second declaration
        "<R/><!DOCTYPE Peltaro>",                   // a document type after the root
        "<R><T>a\x01" "b</T></R>",                  // raw characters XML 1.0 does not allow
        "<R><T>a\x0c" "b</T></R>",
        "<R><T>a\xef\xbf\xbe" "b</T></R>",          // U+FFFE
        "<R><T>a\xef\xbf\xbf" "b</T></R>",          // U+FFFF
        QByteArray(NulForm, sizeof NulForm - 1),    // NUL
    };
    for (const TFile &F : Files) {
        for (const QByteArray &Form : Forms) {
            const QByteArray Text = Declaration + Document(F, Form);
            SCOPED_TRACE(F.Name + (": " + Text.toStdString()));
            ResetShared();
            WriteFile(F.Path(), Text);
            const std::string Error = LoadError(F);
            EXPECT_EQ(Error.rfind('"' + F.Path().toStdString() + "\": line 2: not well-formed XML (", 0), 0u) << Error;
            EXPECT_EQ(ReadFile(F.Path()), Text);
        }
        // a second declaration on line 2, and one that does not begin the file
        for (const QByteArray &Text : {Declaration + Declaration + Document(F, "<R/>"), "\n" + Declaration + Document(F, "<R/>")}) {
            SCOPED_TRACE(F.Name + (": " + Text.toStdString()));
            WriteFile(F.Path(), Text);
            EXPECT_NE(LoadError(F).find("\": line 2: not well-formed XML (XML or text declaration not at start"),
                      std::string::npos);
            EXPECT_EQ(ReadFile(F.Path()), Text);
        }
    }
}

TEST_F(DataFiles, ADocumentTypeDeclarationIsRefused)
{
    // Well-formed, but its entities would make the file say what its elements do not,
    // and a program that never writes one has no use for it.
    for (const TFile &F : Files) {
        const QByteArray Forms[] = {
            "<!DOCTYPE " + QByteArray(F.RootName) + ">\n<R/>",
            "<!DOCTYPE " + QByteArray(F.RootName) + " [<!ENTITY e \"x\">]>\n<R><T>&e;</T></R>",
            "<!DOCTYPE " + QByteArray(F.RootName) + " SYSTEM \"other.dtd\">\n<R><T>&e;</T></R>",
            "<!DOCTYPE " + QByteArray(F.RootName) + " [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                                    "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n<R><T>&c;&c;</T></R>",
        };
        for (const QByteArray &Form : Forms) {
            const QByteArray Text = Declaration + Document(F, Form);
            SCOPED_TRACE(F.Name + (": " + Text.toStdString()));
            WriteFile(F.Path(), Text);
            EXPECT_EQ(LoadError(F), '"' + F.Path().toStdString() +
                                        "\": line 2: not accepted (a document type declaration, which these files "
                                        "never hold)");
            EXPECT_EQ(ReadFile(F.Path()), Text);
        }
    }
}

TEST_F(DataFiles, TextsInUtf16AreReadAsSuch)
{
    const QString Name = QString::fromUtf8("Caf\xc3\xa9 \xf0\x9d\x84\x9e & more");
    for (const auto Encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        ResetShared();
        const QString Text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<AlermSounds>"
                                            "<Sound>Caf\u00e9 \U0001D11E &amp; more</Sound></AlermSounds>");
        QStringEncoder Encoder(Encoding, QStringConverter::Flag::WriteBom);
        WriteFile(SoundListFile(), Encoder.encode(Text));
        LoadSoundList();
        ASSERT_EQ(SoundList.Count(), 3);
        EXPECT_EQ(SoundList[2], Name);
    }
    // and a fault in them is found on its line
    QStringEncoder Encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    WriteFile(SoundListFile(), Encoder.encode(QStringLiteral("<AlermSounds>\n\n<Sound>a & b</Sound></AlermSounds>")));
    EXPECT_NE(LoadError(Files[1]).find("\": line 3: not well-formed XML"), std::string::npos);
}

TEST_F(DataFiles, CharactersThatXmlCannotHoldAreSavedAsReplacementCharacters)
{
    // Every character XML 1.0 excludes: the controls but tab, line feed and carriage
    // return (NUL among them), U+FFFE, U+FFFF and the halves of surrogate pairs.
    QString Bad;
    for (char16_t C = 0; C < 0x20; ++C)
        if (C != u'\t' && C != u'\n' && C != u'\r')
            Bad += QChar(C);
    Bad += QChar(0xFFFE);
    Bad += QChar(0xFFFF);
    Bad += QChar(0xD800);  // a high half alone
    Bad += QChar(0xDC00);  // a low half alone
    // and characters it holds, which stay: DEL and the C1 controls, the replacement
    // character, a whole surrogate pair, the last characters before U+FFFE and after U+FFFF
    const QString Kept = QString::fromUtf8("\t\x7f\xc2\x80\xc2\x9f\xef\xbf\xbd\xf0\x9d\x84\x9e\xef\xbf\xbd\xf0\x90\x80\x80"
                                           "\xf4\x8f\xbf\xbf");
    QString Written, Read;
    for (QChar C : Bad) {
        Written += QStringLiteral("<") + C + QStringLiteral(">");
        Read += QStringLiteral("<") + QChar(QChar::ReplacementCharacter) + QStringLiteral(">");
    }
    Written += Kept + QStringLiteral(" and the rest after a NUL");
    Read += Kept + QStringLiteral(" and the rest after a NUL");
    ASSERT_TRUE(Written.contains(QChar(0)));

    Options.AlertTextString = Written;
    auto *A = new TPeltaro;
    A->m_Name = Written;
    A->m_TextString = QStringLiteral("x") + QChar(0) + QStringLiteral("y");
    AlarmList.Add(A);
    SoundList.Add(Written);
    SaveConfigures();
    SaveSoundList();
    const QByteArray Configures = ReadFile(ConfiguresFile());
    const QByteArray Sounds = ReadFile(SoundListFile());
    EXPECT_TRUE(IsWellFormed(Configures)) << "an XML reader apart from ours";
    EXPECT_TRUE(IsWellFormed(Sounds));
    EXPECT_FALSE(Configures.contains("&#")) << "no reference to a character XML 1.0 excludes";

    ResetShared();
    LoadSoundList();
    LoadConfigures();
    EXPECT_EQ(Options.AlertTextString, Read);
    ASSERT_EQ(AlarmList.Count(), 1);
    EXPECT_EQ(AlarmList[0]->m_Name, Read);
    EXPECT_EQ(AlarmList[0]->m_TextString, QString::fromUtf8("x\xef\xbf\xbdy"));
    ASSERT_EQ(SoundList.Count(), 3);
    EXPECT_EQ(SoundList[2], Read);

    // and what was read is saved again as it is
    SaveConfigures();
    SaveSoundList();
    EXPECT_EQ(ReadFile(ConfiguresFile()), Configures);
    EXPECT_EQ(ReadFile(SoundListFile()), Sounds);
}

TEST_F(DataFiles, AnythingButARegularFileIsRefusedWithoutBlocking)
{
    // A load that blocked would hang the test; the alarm ends it instead.
    struct TWatchdog {
        TWatchdog() { ::alarm(20); }
        ~TWatchdog() { ::alarm(0); }
    } Watchdog;
    for (const TFile &F : Files) {
        const QByteArray Path = QFile::encodeName(F.Path());
        const QString Pipe = Home->Path() + "/pipe";
        const auto Expect = [&](const char *What) {
            SCOPED_TRACE(std::string(F.Name) + ": " + What);
            EXPECT_EQ(LoadError(F), '"' + F.Path().toStdString() + "\": cannot be read (not a regular file)");
            try {
                F.Save();
                ADD_FAILURE() << "replaced";
            } catch (const EXMLDocError &E) {
                EXPECT_STREQ(E.what(), ('"' + F.Path().toStdString() + "\": cannot be written (not a regular file)").c_str());
            }
        };

        ASSERT_EQ(::mkfifo(Path.constData(), 0600), 0);
        Expect("a named pipe");
        struct stat St {};
        ASSERT_EQ(::lstat(Path.constData(), &St), 0);
        EXPECT_TRUE(S_ISFIFO(St.st_mode));
        ASSERT_EQ(::unlink(Path.constData()), 0);

        ASSERT_EQ(::mkfifo(QFile::encodeName(Pipe).constData(), 0600), 0);
        ASSERT_TRUE(QFile::link(Pipe, F.Path()));
        Expect("a link to a named pipe");
        ASSERT_EQ(::stat(QFile::encodeName(Pipe).constData(), &St), 0);
        EXPECT_TRUE(S_ISFIFO(St.st_mode));
        ASSERT_TRUE(QFile::remove(F.Path()));
        ASSERT_TRUE(QFile::remove(Pipe));

        ASSERT_TRUE(QFile::link("/dev/zero", F.Path()));
        EXPECT_EQ(LoadError(F), '"' + F.Path().toStdString() + "\": cannot be read (not a regular file)") << F.Name;
        ASSERT_TRUE(QFile::remove(F.Path()));

        ASSERT_TRUE(QDir().mkdir(F.Path()));
        Expect("a folder");
        ASSERT_TRUE(QDir().rmdir(F.Path()));
    }
    EXPECT_TRUE(DataFolderEntries().isEmpty()) << "no temporary file is left behind";
}

TEST_F(DataFiles, ASaveRemovesTheTemporaryFilesThatKilledSavesOfTheSameFileLeft)
{
    for (const TFile &F : Files) {
        SCOPED_TRACE(F.Name);
        const QString Base = F.Name;
        const QStringList Stale = {"." + Base + ".0.tmp", "." + Base + ".1a2b3c4d.tmp", "." + Base + ".ffffffff.tmp"};
        // like ours but not ours: another file's, other digits, other places in the name
        const QStringList Others = {
            "." + Base + ".tmp",         "." + Base + "..tmp",          "." + Base + ".123456789.tmp",
            "." + Base + ".1A2B.tmp",    "." + Base + ".xyz.tmp",       "." + Base + ".1a2b.tmp.bak",
            Base + ".1a2b.tmp",          "." + Base + "x.1a2b.tmp",     ".x" + Base + ".1a2b.tmp",
            "." + Base + ".1a2b.TMP",    "." + Other(F) + ".1a2b.tmp",
        };
        ResetShared();
        for (const QString &Name : Stale + Others)
            WriteFile(DataPath + Name, "left");
        // a folder and a link of our naming are not files we wrote: they stay
        ASSERT_TRUE(QDir(DataPath).mkdir("." + Base + ".abc.tmp"));
        ASSERT_TRUE(QFile::link(DataPath + Others[0], DataPath + "." + Base + ".abd.tmp"));

        F.Save();
        QStringList Expected = QStringList(Others) << "." + Base + ".abc.tmp" << "." + Base + ".abd.tmp" << Base;
        Expected.sort();
        QStringList Left = DataFolderEntries();
        Left.sort();
        EXPECT_EQ(Left, Expected);
        ASSERT_TRUE(QDir(DataPath).removeRecursively());
        ASSERT_TRUE(QDir().mkdir(DataPath));
    }
}

TEST_F(DataFiles, TheTemporaryFileOfASaveKilledHalfWayGoesAtTheNextSave)
{
    for (int I = 0; I < 100'000; ++I) {
        auto *A = new TPeltaro;
        A->m_Name = QStringLiteral("Alarm %1").arg(I);
        A->m_TextString = QString(40, QLatin1Char('x'));
        AlarmList.Add(A);
    }
    const auto Temporary = [] {
        const QStringList Names = DataFolderEntries().filter(".Configures.xml.");
        return Names.isEmpty() ? QString() : Names.first();
    };
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        try {
            for (;;)
                SaveConfigures();  // until killed
        } catch (...) {
        }
        ::_exit(1);
    }
    QString Left;
    for (int Wait = 0; Wait < 20'000 && Left.isEmpty(); ++Wait) {
        Left = Temporary();
        if (Left.isEmpty())
            ::usleep(1'000);
    }
    ::kill(Child, SIGKILL);
    ::waitpid(Child, nullptr, 0);
    ASSERT_FALSE(Left.isEmpty()) << "the save never began";
    if (Temporary().isEmpty())
        GTEST_SKIP() << "killed just after a save had finished";

    AlarmList.Clear();
    SaveConfigures();
    EXPECT_EQ(DataFolderEntries(), QStringList{"Configures.xml"});
}

TEST_F(DataFiles, ASaveLeavesTheTemporaryFileThatAnotherSaveIsWriting)
{
    // Another save under way holds a lock on its temporary file.
    const QString Writing = DataPath + ".Configures.xml.1a2b.tmp";
    WriteFile(Writing, "being written");
    const int Held = ::open(QFile::encodeName(Writing).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(Held, 0);
    ASSERT_EQ(::flock(Held, LOCK_EX), 0);
    SaveConfigures();
    EXPECT_EQ(ReadFile(Writing), "being written");
    ::close(Held);  // that save was killed: its file is stale now
    SaveConfigures();
    EXPECT_EQ(DataFolderEntries(), QStringList{"Configures.xml"});
}

TEST_F(DataFiles, TwoProcessesSavingIntoOneFolderAtOnceBothSucceed)
{
    // Two instances ending together at a log-out, many times over.
    for (int I = 0; I < 2'000; ++I) {
        auto *A = new TPeltaro;
        A->m_Name = QStringLiteral("Alarm %1").arg(I);
        AlarmList.Add(A);
    }
    constexpr int Saves = 150;
    const auto SaveMany = [] {
        int Failed = 0;
        for (int I = 0; I < Saves; ++I) {
            try {
                SaveConfigures();
                SaveSoundList();
            } catch (const std::exception &E) {
                if (Failed++ == 0)
                    std::fprintf(stderr, "%d: %s\n", static_cast<int>(::getpid()), E.what());
            }
        }
        return Failed;
    };
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0)
        ::_exit(std::min(SaveMany(), 100));
    const int Failed = SaveMany();
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    EXPECT_EQ(Failed, 0);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0) << "saves failed in the other process";
    QStringList Expected = {"Configures.xml", "SoundList.xml"};
    EXPECT_EQ(DataFolderEntries(), Expected);
}

namespace {

// flock fails as Mode says for as long as this lives (the test program is linked with the
// library that makes it so; see RefuseLocks.cpp).
class TRefusedLocks {
public:
    explicit TRefusedLocks(const char *Mode) { ::setenv("REFUSE_LOCKS", Mode, 1); }
    ~TRefusedLocks() { ::unsetenv("REFUSE_LOCKS"); }
    TRefusedLocks(const TRefusedLocks &) = delete;
    TRefusedLocks &operator=(const TRefusedLocks &) = delete;
};

bool OtherSaveRuns = false;

// Saves stop at each step and Act runs there, as another process would; none once this goes.
class TSaveStops {
public:
    explicit TSaveStops(SaveStepHook Act)
    {
        SetSaveStepHook([Act = std::move(Act)](TSaveStep Step, const QByteArray &Path) {
            if (!OtherSaveRuns)
                Act(Step, Path);
        });
    }
    ~TSaveStops() { SetSaveStepHook({}); }
    TSaveStops(const TSaveStops &) = delete;
    TSaveStops &operator=(const TSaveStops &) = delete;
};

// Another save of F, as another instance ending at the same time makes it; it does not stop.
void SaveAsAnotherProcess(const TFile &F)
{
    OtherSaveRuns = true;
    try {
        F.Save();
    } catch (...) {
        OtherSaveRuns = false;
        throw;
    }
    OtherSaveRuns = false;
}

void AddAlarms(int Count)
{
    for (int I = 0; I < Count; ++I) {
        auto *A = new TPeltaro;
        A->m_Name = QStringLiteral("Alarm %1").arg(I);
        AlarmList.Add(A);
    }
}

} // namespace

TEST_F(DataFiles, WhereTheFileSystemRefusesLocksSavesGoOnWithoutThem)
{
    struct TCase {
        const char *Error;
        int Errno;
    };
    const TCase Cases[] = {{"ENOLCK", ENOLCK}, {"ENOSYS", ENOSYS}, {"EOPNOTSUPP", EOPNOTSUPP}, {"EINVAL", EINVAL}};
    AddAlarms(300);
    QByteArray Whole[2];
    for (int I = 0; I < 2; ++I) {
        Files[I].Save();
        Whole[I] = ReadFile(Files[I].Path());
        ASSERT_TRUE(QFile::remove(Files[I].Path()));
    }
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Error);
        const TRefusedLocks Refused(C.Error);
        const int Probe = ::open(QFile::encodeName(DataPath).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(Probe, LOCK_EX | LOCK_NB), -1) << "flock is refused";
        EXPECT_EQ(errno, C.Errno);
        ::close(Probe);
        // A killed save's file cannot be told from one being written without a lock: it stays.
        const QString Left = DataPath + ".Configures.xml.1a2b.tmp";
        WriteFile(Left, "left");
        for (int I = 0; I < 2; ++I) {
            SCOPED_TRACE(Files[I].Name);
            for (int Save = 0; Save < 2; ++Save) {  // a new file, then one replaced
                ASSERT_NO_THROW(Files[I].Save());
                EXPECT_EQ(ReadFile(Files[I].Path()), Whole[I]);
            }
        }
        EXPECT_EQ(DataFolderEntries(), (QStringList{".Configures.xml.1a2b.tmp", "Configures.xml", "SoundList.xml"}));
        EXPECT_EQ(ReadFile(Left), "left");
        for (const TFile &F : Files)
            ASSERT_TRUE(QFile::remove(F.Path()));
        ASSERT_TRUE(QFile::remove(Left));
    }
}

TEST_F(DataFiles, ASaveThatFindsEachNewFileLockedByAnotherFailsAndLeavesNoneOfThem)
{
    for (const TFile &F : Files) {
        SCOPED_TRACE(F.Name);
        WriteFile(F.Path(), "before");
        {
            const TRefusedLocks Held("EWOULDBLOCK");
            EXPECT_THROW(F.Save(), EXMLDocError);
        }
        EXPECT_EQ(ReadFile(F.Path()), "before");
        EXPECT_EQ(DataFolderEntries(), QStringList{F.Name});
        ASSERT_TRUE(QFile::remove(F.Path()));
    }
}

TEST_F(DataFiles, OverNfsTheCleanUpLocksStaleFilesThroughADescriptorOpenForWriting)
{
    // There an exclusive lock on a descriptor open only for reading fails with EBADF.
    const TRefusedLocks Nfs("NFS");
    for (const TFile &F : Files) {
        SCOPED_TRACE(F.Name);
        const QString Stale = DataPath + "." + F.Name + ".1a2b.tmp";
        WriteFile(Stale, "left");
        F.Save();
        EXPECT_EQ(DataFolderEntries(), QStringList{F.Name});
        ASSERT_TRUE(QFile::remove(F.Path()));
    }
}

// The moments at which another save acts, each forced by a stop in the save.
TEST_F(DataFiles, TheNewFileStaysLockedUntilItHasTheFilesName)
{
    AddAlarms(20);
    for (const TFile &F : Files) {
        SCOPED_TRACE(F.Name);
        int Stops = 0;
        int Holding = 0;
        const TSaveStops Stop([&](TSaveStep Step, const QByteArray &Path) {
            if (Step != TSaveStep::Renaming || Stops++ > 0)
                return;
            // What holds the lock is not handed to a program started meanwhile (the converter).
            const QDir Fds(QStringLiteral("/proc/self/fd"));
            for (const QString &Fd : Fds.entryList(QDir::Files | QDir::System))
                if (QFile::encodeName(QFile::symLinkTarget(Fds.filePath(Fd))) == Path) {
                    ++Holding;
                    EXPECT_NE(::fcntl(Fd.toInt(), F_GETFD) & FD_CLOEXEC, 0);
                }
            SaveAsAnotherProcess(F);  // whose clean-up must take ours for one being written
        });
        ASSERT_NO_THROW(F.Save());
        EXPECT_EQ(Stops, 1);
        EXPECT_EQ(Holding, 1);
        EXPECT_EQ(DataFolderEntries(), QStringList{F.Name});
        ASSERT_TRUE(QFile::remove(F.Path()));
    }
}

TEST_F(DataFiles, ANewFileThatAnotherSavesCleanUpRemovedBeforeItWasLockedIsMadeAgain)
{
    AddAlarms(20);
    for (const TFile &F : Files) {
        SCOPED_TRACE(F.Name);
        QList<QByteArray> Made;
        const TSaveStops Stop([&](TSaveStep Step, const QByteArray &Path) {
            if (Step != TSaveStep::TemporaryMade)
                return;
            Made << Path;
            if (Made.size() == 1)
                SaveAsAnotherProcess(F);  // its clean-up finds ours unlocked: stale, to its eyes
        });
        ASSERT_NO_THROW(F.Save());
        ASSERT_EQ(Made.size(), 2) << "the first new file was taken away; a second one was made";
        EXPECT_FALSE(QFile::exists(QFile::decodeName(Made[0])));
        EXPECT_EQ(DataFolderEntries(), QStringList{F.Name});
        ASSERT_TRUE(QFile::remove(F.Path()));
    }
}

TEST_F(DataFiles, TheCleanUpLeavesAFileMadeUnderTheStaleNameAfterItOpenedTheStaleOne)
{
    for (const TFile &F : Files) {
        SCOPED_TRACE(F.Name);
        const QString Name = DataPath + "." + F.Name + ".1a2b.tmp";
        WriteFile(Name, "stale");
        int Held = -1;
        // Between the clean-up's opening and locking, the stale file goes (another clean-up
        // removed it) and a new save makes and locks a file of the same name.
        const TSaveStops Stop([&](TSaveStep Step, const QByteArray &Path) {
            if (Step != TSaveStep::StaleOpened || Held >= 0)
                return;
            ASSERT_EQ(QFile::decodeName(Path), Name);
            ASSERT_EQ(::unlink(Path.constData()), 0);
            Held = ::open(Path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            ASSERT_GE(Held, 0);
            ASSERT_EQ(::write(Held, "being written", 13), 13);
            ASSERT_EQ(::flock(Held, LOCK_EX | LOCK_NB), 0);
        });
        F.Save();
        ASSERT_GE(Held, 0) << "the clean-up met the stale file";
        EXPECT_EQ(ReadFile(Name), "being written");
        ::close(Held);
        ASSERT_TRUE(QFile::remove(Name));
        ASSERT_TRUE(QFile::remove(F.Path()));
    }
}

TEST_F(DataFiles, ASaveWithNoDescriptorToSpareForItsLockStillSavesAndLeavesNothingOpenOrBehind)
{
    WriteFile(ConfiguresPath(), "before");
    SaveSoundList();  // whatever a first save sets up is set up
    const QDir Fds(QStringLiteral("/proc/self/fd"));
    const auto OpenDescriptors = [&Fds] { return Fds.entryList(QDir::Files | QDir::System).size(); };
    int Highest = 0;
    for (const QString &Fd : Fds.entryList(QDir::Files | QDir::System))
        Highest = std::max(Highest, Fd.toInt());
    rlimit Saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &Saved), 0);
    // Every descriptor taken but one: the new file gets it, its locked copy none.
    rlimit Tight = Saved;
    Tight.rlim_cur = static_cast<rlim_t>(Highest) + 8;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &Tight), 0);
    std::vector<int> Filler;
    for (int Fd; (Fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        Filler.push_back(Fd);
    ASSERT_FALSE(Filler.empty());
    ::close(Filler.back());
    Filler.pop_back();
    const qsizetype Before = OpenDescriptors();
    std::string Error;
    try {
        SaveConfigures();
    } catch (const EXMLDocError &E) {
        Error = E.what();
    }
    const qsizetype After = OpenDescriptors();
    for (const int Fd : Filler)
        ::close(Fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &Saved), 0);
    EXPECT_EQ(Error, "");
    EXPECT_EQ(After, Before);
    EXPECT_TRUE(ReadFile(ConfiguresPath()).endsWith("</Peltaro>")) << "the run's settings, saved";
    EXPECT_EQ(DataFolderEntries(), (QStringList{"Configures.xml", "SoundList.xml"}));
}
