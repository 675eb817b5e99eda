// The crash-safe replacement of a file: a killed save leaves nothing for good, saves of
// two processes into one folder leave each other's files alone, and where the file
// system refuses locks the saves go on without them.
#include "SafeFile.h"
#include "TestEnv.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable values in test failures; declared before the test framework's printers.
inline void PrintTo(const QString &S, std::ostream *Os) { *Os << '"' << S.toStdString() << '"'; }
inline void PrintTo(const QByteArray &B, std::ostream *Os) { *Os << '"' << B.toStdString() << '"'; }

#include <gtest/gtest.h>

#include "FileContents.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace peltaro;

namespace {

// Two files of one folder; a save of either leaves the other's files alone.
const char *const Names[] = {"Settings.xml", "List.xml"};

QString OtherName(const QString &Name) { return Name == Names[0] ? Names[1] : Names[0]; }

QByteArray Text(qsizetype Size, char Fill = 'x') { return QByteArray(Size, Fill); }

class SafeFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        Home = std::make_unique<TestHome>();
        Folder = Home->Path() + QStringLiteral("/Data/");
        ASSERT_TRUE(QDir().mkpath(Folder));
    }
    void TearDown() override { Home.reset(); }

    QString PathOf(const QString &Name) const { return Folder + Name; }

    // One whole save of Contents to Path.
    static void Save(const QString &Path, const QByteArray &Contents)
    {
        TSafeFile File(Path);
        File.Write(Contents.constData(), static_cast<std::size_t>(Contents.size()));
        File.Commit();
    }
    // Everything in the folder, hidden files too: a save must leave no stray file.
    QStringList FolderEntries() const
    {
        return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    std::unique_ptr<TestHome> Home;
    QString Folder;
};

} // namespace

TEST_F(SafeFile, ASaveRemovesTheTemporaryFilesThatKilledSavesOfTheSameFileLeft)
{
    for (const QString Base : Names) {
        SCOPED_TRACE(Base.toStdString());
        const QStringList Stale = {"." + Base + ".0.tmp", "." + Base + ".1a2b3c4d.tmp", "." + Base + ".ffffffff.tmp"};
        // like ours but not ours: another file's, other digits, other places in the name
        const QStringList Others = {
            "." + Base + ".tmp",         "." + Base + "..tmp",          "." + Base + ".123456789.tmp",
            "." + Base + ".1A2B.tmp",    "." + Base + ".xyz.tmp",       "." + Base + ".1a2b.tmp.bak",
            Base + ".1a2b.tmp",          "." + Base + "x.1a2b.tmp",     ".x" + Base + ".1a2b.tmp",
            "." + Base + ".1a2b.TMP",    "." + OtherName(Base) + ".1a2b.tmp",
            // another file's of a name as long as ours, told apart at its first or its last letter
            ".X" + Base.mid(1) + ".1a2b.tmp", "." + Base.chopped(1) + "X.1a2b.tmp",
        };
        for (const QString &Name : Stale + Others)
            WriteFile(Folder + Name, "left");
        // a folder and a link of our naming are not files we wrote: they stay
        ASSERT_TRUE(QDir(Folder).mkdir("." + Base + ".abc.tmp"));
        ASSERT_TRUE(QFile::link(Folder + Others[0], Folder + "." + Base + ".abd.tmp"));

        Save(PathOf(Base), "saved");
        QStringList Expected = QStringList(Others) << "." + Base + ".abc.tmp" << "." + Base + ".abd.tmp" << Base;
        Expected.sort();
        QStringList Left = FolderEntries();
        Left.sort();
        EXPECT_EQ(Left, Expected);
        ASSERT_TRUE(QDir(Folder).removeRecursively());
        ASSERT_TRUE(QDir().mkdir(Folder));
    }
}

TEST_F(SafeFile, TheTemporaryFileOfASaveKilledHalfWayGoesAtTheNextSave)
{
    const QString Path = PathOf(Names[0]);
    WriteFile(Path, "before");
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        // Killed with its new text written and locked, just before it takes the file's name.
        SetSaveStepHook([](TSaveStep Step, const QByteArray &) {
            if (Step == TSaveStep::Renaming)
                ::raise(SIGKILL);
        });
        try {
            Save(Path, Text(4 << 20));
        } catch (...) {
        }
        ::_exit(1);
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL) << "the save was killed half-way";
    EXPECT_EQ(ReadFile(Path), "before");
    const QStringList Left = FolderEntries().filter("." + QString(Names[0]) + ".");
    ASSERT_EQ(Left.size(), 1) << "the killed save left its new file";
    EXPECT_EQ(QFileInfo(Folder + Left[0]).size(), 4 << 20);

    Save(Path, "after");
    EXPECT_EQ(FolderEntries(), QStringList{Names[0]});
    EXPECT_EQ(ReadFile(Path), "after");
}

TEST_F(SafeFile, ASaveLeavesTheTemporaryFileThatAnotherSaveIsWriting)
{
    const QString Path = PathOf(Names[0]);
    // Another save under way holds a lock on its temporary file.
    const QString Writing = Folder + "." + Names[0] + ".1a2b.tmp";
    WriteFile(Writing, "being written");
    const int Held = ::open(QFile::encodeName(Writing).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(Held, 0);
    ASSERT_EQ(::flock(Held, LOCK_EX), 0);
    Save(Path, "saved");
    EXPECT_EQ(ReadFile(Writing), "being written");
    ::close(Held);  // that save was killed: its file is stale now
    Save(Path, "saved");
    EXPECT_EQ(FolderEntries(), QStringList{Names[0]});
}

TEST_F(SafeFile, TwoProcessesSavingIntoOneFolderAtOnceBothSucceed)
{
    // Two instances ending together at a log-out, many times over, each saving two files.
    const QByteArray Large = Text(512 * 1024), Small = Text(4 * 1024, 'y');
    constexpr int Saves = 150;
    const auto SaveMany = [&] {
        int Failed = 0;
        for (int I = 0; I < Saves; ++I) {
            try {
                Save(PathOf(Names[0]), Large);
                Save(PathOf(Names[1]), Small);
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
    EXPECT_EQ(FolderEntries(), (QStringList{Names[1], Names[0]}));
    EXPECT_EQ(ReadFile(PathOf(Names[0])), Large);
    EXPECT_EQ(ReadFile(PathOf(Names[1])), Small);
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

// Another save of Path, as another instance ending at the same time makes it; it does not stop.
void SaveAsAnotherProcess(const QString &Path)
{
    OtherSaveRuns = true;
    try {
        TSafeFile File(Path);
        File.Put("another's");
        File.Commit();
    } catch (...) {
        OtherSaveRuns = false;
        throw;
    }
    OtherSaveRuns = false;
}

} // namespace

TEST_F(SafeFile, WhereTheFileSystemRefusesLocksSavesGoOnWithoutThem)
{
    struct TCase {
        const char *Error;
        int Errno;
    };
    const TCase Cases[] = {{"ENOLCK", ENOLCK}, {"ENOSYS", ENOSYS}, {"EOPNOTSUPP", EOPNOTSUPP}, {"EINVAL", EINVAL}};
    const QByteArray Whole[2] = {Text(300 * 1024), Text(2 * 1024, 'y')};
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Error);
        const TRefusedLocks Refused(C.Error);
        const int Probe = ::open(QFile::encodeName(Folder).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(Probe, LOCK_EX | LOCK_NB), -1) << "flock is refused";
        EXPECT_EQ(errno, C.Errno);
        ::close(Probe);
        // A killed save's file cannot be told from one being written without a lock: it stays.
        const QString Left = Folder + "." + Names[0] + ".1a2b.tmp";
        WriteFile(Left, "left");
        for (int I = 0; I < 2; ++I) {
            SCOPED_TRACE(Names[I]);
            for (int Save = 0; Save < 2; ++Save) {  // a new file, then one replaced
                ASSERT_NO_THROW(this->Save(PathOf(Names[I]), Whole[I]));
                EXPECT_EQ(ReadFile(PathOf(Names[I])), Whole[I]);
            }
        }
        EXPECT_EQ(FolderEntries(), (QStringList{"." + QString(Names[0]) + ".1a2b.tmp", Names[1], Names[0]}));
        EXPECT_EQ(ReadFile(Left), "left");
        for (const QString Name : Names)
            ASSERT_TRUE(QFile::remove(PathOf(Name)));
        ASSERT_TRUE(QFile::remove(Left));
    }
}

TEST_F(SafeFile, ASaveThatFindsEachNewFileLockedByAnotherFailsAndLeavesNoneOfThem)
{
    for (const QString Name : Names) {
        SCOPED_TRACE(Name.toStdString());
        WriteFile(PathOf(Name), "before");
        {
            const TRefusedLocks Held("EWOULDBLOCK");
            EXPECT_THROW(Save(PathOf(Name), "after"), ESafeFileError);
        }
        EXPECT_EQ(ReadFile(PathOf(Name)), "before");
        EXPECT_EQ(FolderEntries(), QStringList{Name});
        ASSERT_TRUE(QFile::remove(PathOf(Name)));
    }
}

TEST_F(SafeFile, OverNfsTheCleanUpLocksStaleFilesThroughADescriptorOpenForWriting)
{
    // There a lock is a lock on bytes: an exclusive one needs a descriptor open for writing,
    // a shared one a descriptor open for reading; either fails with EBADF otherwise.
    const TRefusedLocks Nfs("NFS");
    struct TProbe {
        int Access;
        int Operation;
        bool Locks;
    };
    const TProbe Probes[] = {
        {O_RDONLY, LOCK_EX, false}, {O_WRONLY, LOCK_SH, false}, {O_WRONLY, LOCK_EX, true},
        {O_RDONLY, LOCK_SH, true},  {O_RDWR, LOCK_EX, true},    {O_RDWR, LOCK_SH, true},
    };
    const QByteArray ProbeFile = QFile::encodeName(Home->Path() + "/probe");
    WriteFile(QFile::decodeName(ProbeFile), "");
    for (const TProbe &P : Probes) {
        SCOPED_TRACE(testing::Message() << "access " << P.Access << ", operation " << P.Operation);
        const int Fd = ::open(ProbeFile.constData(), P.Access | O_CLOEXEC);
        ASSERT_GE(Fd, 0);
        errno = 0;
        EXPECT_EQ(::flock(Fd, P.Operation | LOCK_NB) == 0, P.Locks);
        EXPECT_EQ(errno, P.Locks ? 0 : EBADF);
        ::close(Fd);
    }

    for (const QString Name : Names) {
        SCOPED_TRACE(Name.toStdString());
        const QString Stale = Folder + "." + Name + ".1a2b.tmp";
        WriteFile(Stale, "left");
        Save(PathOf(Name), "saved");
        EXPECT_EQ(FolderEntries(), QStringList{Name});
        ASSERT_TRUE(QFile::remove(PathOf(Name)));
    }
}

// The moments at which another save acts, each forced by a stop in the save.
TEST_F(SafeFile, TheNewFileStaysLockedUntilItHasTheFilesName)
{
    for (const QString Name : Names) {
        SCOPED_TRACE(Name.toStdString());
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
            SaveAsAnotherProcess(PathOf(Name));  // whose clean-up must take ours for one being written
        });
        ASSERT_NO_THROW(Save(PathOf(Name), Text(20 * 1024)));
        EXPECT_EQ(Stops, 1);
        EXPECT_EQ(Holding, 1);
        EXPECT_EQ(FolderEntries(), QStringList{Name});
        EXPECT_EQ(ReadFile(PathOf(Name)), Text(20 * 1024)) << "the last to take the name";
        ASSERT_TRUE(QFile::remove(PathOf(Name)));
    }
}

TEST_F(SafeFile, ANewFileThatAnotherSavesCleanUpRemovedBeforeItWasLockedIsMadeAgain)
{
    for (const QString Name : Names) {
        SCOPED_TRACE(Name.toStdString());
        QList<QByteArray> Made;
        const TSaveStops Stop([&](TSaveStep Step, const QByteArray &Path) {
            if (Step != TSaveStep::TemporaryMade)
                return;
            Made << Path;
            if (Made.size() == 1)
                SaveAsAnotherProcess(PathOf(Name));  // its clean-up finds ours unlocked: stale, to its eyes
        });
        ASSERT_NO_THROW(Save(PathOf(Name), Text(20 * 1024)));
        ASSERT_EQ(Made.size(), 2) << "the first new file was taken away; a second one was made";
        EXPECT_FALSE(QFile::exists(QFile::decodeName(Made[0])));
        EXPECT_EQ(FolderEntries(), QStringList{Name});
        EXPECT_EQ(ReadFile(PathOf(Name)), Text(20 * 1024));
        ASSERT_TRUE(QFile::remove(PathOf(Name)));
    }
}

TEST_F(SafeFile, TheCleanUpLeavesAFileMadeUnderTheStaleNameAfterItOpenedTheStaleOne)
{
    for (const QString Name : Names) {
        SCOPED_TRACE(Name.toStdString());
        const QString Stale = Folder + "." + Name + ".1a2b.tmp";
        WriteFile(Stale, "stale");
        int Held = -1;
        // Between the clean-up's opening and locking, the stale file goes (another clean-up
        // removed it) and a new save makes and locks a file of the same name.
        const TSaveStops Stop([&](TSaveStep Step, const QByteArray &Path) {
            if (Step != TSaveStep::StaleOpened || Held >= 0)
                return;
            ASSERT_EQ(QFile::decodeName(Path), Stale);
            ASSERT_EQ(::unlink(Path.constData()), 0);
            Held = ::open(Path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            ASSERT_GE(Held, 0);
            ASSERT_EQ(::write(Held, "being written", 13), 13);
            ASSERT_EQ(::flock(Held, LOCK_EX | LOCK_NB), 0);
        });
        Save(PathOf(Name), "saved");
        ASSERT_GE(Held, 0) << "the clean-up met the stale file";
        EXPECT_EQ(ReadFile(Stale), "being written");
        ::close(Held);
        ASSERT_TRUE(QFile::remove(Stale));
        ASSERT_TRUE(QFile::remove(PathOf(Name)));
    }
}

TEST_F(SafeFile, ASaveWithNoDescriptorToSpareForItsLockStillSavesAndLeavesNothingOpenOrBehind)
{
    const QString Path = PathOf(Names[0]);
    WriteFile(Path, "before");
    Save(PathOf(Names[1]), "other");  // whatever a first save sets up is set up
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
        Save(Path, "the run's settings");
    } catch (const ESafeFileError &E) {
        Error = E.what();
    }
    const qsizetype After = OpenDescriptors();
    for (const int Fd : Filler)
        ::close(Fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &Saved), 0);
    EXPECT_EQ(Error, "");
    EXPECT_EQ(After, Before);
    EXPECT_EQ(ReadFile(Path), "the run's settings");
    EXPECT_EQ(FolderEntries(), (QStringList{Names[1], Names[0]}));
}

TEST_F(SafeFile, TheNewTextReachesTheDiskBeforeItTakesTheNameAndTheNewNameWithItsFolderAfter)
{
    // Otherwise a power loss after the save can leave the file empty, or the old one back.
    // fsync and rename are recorded in their order (RecordSyncs.cpp).
    const QString Log = Home->Path() + "/syncs";
    ::setenv("SYNC_LOG", QFile::encodeName(Log).constData(), 1);
    const QString Canonical = QFileInfo(Folder).canonicalFilePath();
    for (const QString Name : Names) {
        SCOPED_TRACE(Name.toStdString());
        for (const bool Replaced : {false, true}) {
            SCOPED_TRACE(Replaced ? "a file replaced" : "a new file");
            QFile::remove(Log);
            Save(Canonical + "/" + Name, "saved");  // as the descriptors' paths name it
            QStringList Steps;
            for (const QString &Line : QString::fromLocal8Bit(ReadFile(Log)).split('\n', Qt::SkipEmptyParts))
                if (Line.contains(Canonical))
                    Steps << Line;
            const QString Target = Canonical + "/" + Name;
            ASSERT_EQ(Steps.size(), 3) << Steps.join('\n').toStdString();
            const QString Temporary = Steps[1].section(' ', 1, 1);
            EXPECT_TRUE(Temporary.startsWith(Canonical + "/." + Name + ".")) << Temporary.toStdString();
            EXPECT_EQ(Steps, (QStringList{"sync " + Temporary, "rename " + Temporary + " " + Target, "sync " + Canonical}));
        }
        ASSERT_TRUE(QFile::remove(PathOf(Name)));
    }
    ::unsetenv("SYNC_LOG");
}
