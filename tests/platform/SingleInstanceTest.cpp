// The single-instance guard: where its lock goes, what its errors mean, what a later
// start asks, and what the listener does with connections that ask nothing.
#include "EventLoop.h"
#include "FullFolderCases.h"
#include "RuntimeDirectory.h"
#include "SingleInstance.h"
#include "TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSysInfo>
#include <QTemporaryDir>

#include <ostream>

// Readable paths in test failures; declared before the test framework's printers.
inline void PrintTo(const QString &S, std::ostream *Os) { *Os << '"' << S.toStdString() << '"'; }

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace peltaro;

namespace {

int OpenDescriptors() { return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size()); }

} // namespace

TEST(SingleInstance, SilentConnectionsAreDroppedAndAskingStillWorks)
{
    TestHome Home;
    TSingleInstance Guard(QStringLiteral("TSingleInstanceTest"));
    ASSERT_TRUE(Guard.Acquire());
    int Shows = 0;
    Guard.Listen([&Shows] { ++Shows; });
    const int Before = OpenDescriptors();

    // Connections that never say anything, as a stuck or hostile client holds them.
    std::vector<std::unique_ptr<QLocalSocket>> Silent;
    for (int I = 0; I < 50; ++I) {
        Silent.push_back(std::make_unique<QLocalSocket>());
        Silent.back()->connectToServer(Guard.SocketPath());
        ASSERT_TRUE(Silent.back()->waitForConnected(2000));
    }
    const auto AllDropped = [&Silent] {
        for (const auto &S : Silent)
            if (S->state() != QLocalSocket::UnconnectedState)
                return false;
        return true;
    };
    QElapsedTimer Waited;
    Waited.start();
    EXPECT_TRUE(RunEventsUntil(AllDropped, TSingleInstance::IdleLimitMs + 10000));
    EXPECT_GE(Waited.elapsed(), TSingleInstance::IdleLimitMs - 500) << "a client gets its few seconds";
    Silent.clear();
    DeliverQueued();
    EXPECT_LE(OpenDescriptors(), Before) << "the listener holds nothing for them";

    QLocalSocket Asking;
    Asking.connectToServer(Guard.SocketPath());
    ASSERT_TRUE(Asking.waitForConnected(2000));
    Asking.write("S");
    EXPECT_TRUE(RunEventsUntil([&Shows] { return Shows == 1; }));

    // Once the shut-down has begun nobody answers: a later start finds nobody to ask.
    Guard.StopListening();
    QLocalSocket Late;
    Late.connectToServer(Guard.SocketPath());
    EXPECT_FALSE(Late.waitForConnected(500));
    EXPECT_EQ(Shows, 1);
}

TEST(SingleInstance, OnlyALockHeldElsewhereKeepsAStartOut)
{
    // A file system that refuses locks tells nothing about another instance.
    struct TCase {
        const char *Refusal;
        bool Runs;
        const char *Says;
    };
    const TCase Cases[] = {
        {"ENOLCK", true, "No locks available"},
        {"ENOSYS", true, "Function not implemented"},
        {"EOPNOTSUPP", true, "Operation not supported"},
        {"EINVAL", true, "Invalid argument"},
        {"EWOULDBLOCK", false, ""},
    };
    TestHome Home;
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Refusal);
        ::setenv("REFUSE_LOCKS", C.Refusal, 1);  // flock fails so (RefuseLocks.cpp)
        TSingleInstance Guard(QStringLiteral("TSingleInstanceTest"));
        testing::internal::CaptureStderr();
        const bool Runs = Guard.Acquire();
        const std::string Said = testing::internal::GetCapturedStderr();
        ::unsetenv("REFUSE_LOCKS");
        EXPECT_EQ(Runs, C.Runs);
        if (C.Runs)
            EXPECT_EQ(Said, std::string("peltaro: ") + C.Says + "; running without the single-instance guard\n");
        else
            EXPECT_EQ(Said, "");
    }
}

TEST(SingleInstance, ARuntimeFolderThatCannotHoldTheLockFileGivesWayToTheCacheFolder)
{
    // Read-only for its owner (a check of the mode, since root could write there anyway),
    // or a name there that cannot be a lock file, as a full file system refuses one.
    TestHome Home;
    const QByteArray Runtime = QFile::encodeName(Home.RuntimeDir());
    const auto ReadOnly = [&] { return ::chmod(Runtime.constData(), 0500) == 0; };
    const auto InTheWay = [&] { return QDir().mkdir(Home.RuntimeDir() + QStringLiteral("/TSingleInstanceTest.lock")); };
    for (const auto &Spoil : {std::function<bool()>(ReadOnly), std::function<bool()>(InTheWay)}) {
        ASSERT_TRUE(Spoil());
        const QString Fallback = QString::fromStdString(FallbackRuntimeDirectory(true));
        ASSERT_FALSE(Fallback.isEmpty());
        TSingleInstance First(QStringLiteral("TSingleInstanceTest"));
        testing::internal::CaptureStderr();
        ASSERT_TRUE(First.Acquire());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "guarded";
        EXPECT_EQ(First.SocketPath(), Fallback + QStringLiteral("/TSingleInstanceTest"));
        int Shows = 0;
        First.Listen([&Shows] { ++Shows; });

        // A second start agrees on the folder: it finds the lock taken and the first listening.
        TSingleInstance Second(QStringLiteral("TSingleInstanceTest"));
        EXPECT_FALSE(Second.Acquire());
        EXPECT_EQ(Second.SocketPath(), First.SocketPath());
        bool Asked = false;
        std::thread Asking([&] { Asked = Second.AskRunningToShow(); });
        EXPECT_TRUE(RunEventsUntil([&Shows] { return Shows == 1; }));
        Asking.join();
        EXPECT_TRUE(Asked);
        ASSERT_EQ(::chmod(Runtime.constData(), 0700), 0);
        QDir(Home.RuntimeDir()).rmdir(QStringLiteral("TSingleInstanceTest.lock"));
        EXPECT_TRUE(QDir(Home.RuntimeDir()).isEmpty()) << "nothing of the program in the runtime folder";
    }
    // The converter's sockets go where they can be made too.
    ASSERT_EQ(::chmod(Runtime.constData(), 0500), 0);
    EXPECT_EQ(UserRuntimeDirectory(false), FallbackRuntimeDirectory(false));
    ASSERT_EQ(::chmod(Runtime.constData(), 0700), 0);
    EXPECT_EQ(UserRuntimeDirectory(false), Runtime.toStdString());
}

namespace {

// Nobody holds the lock of Folder (there may be no lock file at all).
bool LockFree(const QString &Folder)
{
    const QByteArray Path = QFile::encodeName(Folder + QStringLiteral("/TSingleInstanceTest.lock"));
    const int Fd = ::open(Path.constData(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return errno == ENOENT;
    const bool Free = ::flock(Fd, LOCK_EX | LOCK_NB) == 0;
    ::close(Fd);
    return Free;
}

// While this lives, nothing new can be made in Folder, as on a full or read-only file
// system (FullFolder.cpp).
class TFullFolder {
public:
    TFullFolder(const QString &Folder, const char *Error)
    {
        ::setenv("FULL_FOLDER", QFile::encodeName(Folder).constData(), 1);
        ::setenv("FULL_FOLDER_ERROR", Error, 1);
    }
    ~TFullFolder()
    {
        ::unsetenv("FULL_FOLDER");
        ::unsetenv("FULL_FOLDER_ERROR");
    }
    TFullFolder(const TFullFolder &) = delete;
    TFullFolder &operator=(const TFullFolder &) = delete;
};

// A later start asks First, which runs its event loop meanwhile; whether it was shown.
bool AskedAndShown(const TSingleInstance &Later, int &Shows)
{
    const int Before = Shows;
    bool Asked = false;
    std::thread Asking([&] { Asked = Later.AskRunningToShow(); });
    const bool Shown = RunEventsUntil([&Shows, Before] { return Shows == Before + 1; });
    Asking.join();
    return Asked && Shown;
}

} // namespace

TEST(SingleInstance, ARuntimeFolderThatCanMakeNoSocketIsLeftWithItsLockForTheCacheFolder)
{
    for (const TFullFolderCase &C : FullFolderCases) {
        SCOPED_TRACE(C.What);
        TestHome Home;
        if (C.LockFileLeft) {
            QFile Left(Home.RuntimeDir() + QStringLiteral("/TSingleInstanceTest.lock"));
            ASSERT_TRUE(Left.open(QIODevice::WriteOnly));
        }
        const QString Fallback = QString::fromStdString(FallbackRuntimeDirectory(true));
        ASSERT_FALSE(Fallback.isEmpty());
        const TFullFolder Full(Home.RuntimeDir(), C.Error);

        TSingleInstance First(QStringLiteral("TSingleInstanceTest"));
        testing::internal::CaptureStderr();
        ASSERT_TRUE(First.Acquire());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "guarded, and a socket made";
        EXPECT_EQ(First.Folder(), Fallback);
        EXPECT_TRUE(LockFree(Home.RuntimeDir())) << "no lock is kept where no socket could be made";
        int Shows = 0;
        First.Listen([&Shows] { ++Shows; });

        // Two later starts, one while the runtime folder is still full, one once it is freed:
        // each finds the first in the same folder, and asks it.
        for (const bool Freed : {false, true}) {
            SCOPED_TRACE(Freed ? "freed" : "still full");
            if (Freed)
                ::unsetenv("FULL_FOLDER");
            TSingleInstance Later(QStringLiteral("TSingleInstanceTest"));
            EXPECT_FALSE(Later.Acquire());
            EXPECT_EQ(Later.SocketPath(), First.SocketPath());
            EXPECT_TRUE(AskedAndShown(Later, Shows));
            EXPECT_TRUE(LockFree(Home.RuntimeDir())) << "the later start keeps nothing";
            EXPECT_FALSE(QFile::exists(Home.RuntimeDir() + QStringLiteral("/TSingleInstanceTest")));
        }
    }
}

TEST(SingleInstance, WhereNoSocketCanBeMadeTheLockStillKeepsALaterStartOutAndTheFirstSaysSo)
{
    // The lock file of an earlier run in a runtime folder that can make nothing, and no
    // cache folder that can be made either.
    TestHome Home;
    {
        QFile Left(Home.RuntimeDir() + QStringLiteral("/TSingleInstanceTest.lock"));
        ASSERT_TRUE(Left.open(QIODevice::WriteOnly));
    }
    const TFullFolder Full(Home.Path(), "ENOSPC");
    TSingleInstance First(QStringLiteral("TSingleInstanceTest"));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(First.Acquire());
    const std::string Said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Said, "peltaro: no socket can be made in " + Home.RuntimeDir().toStdString() +
                        ": No space left on device; a later start cannot bring this window forward\n")
        << "guarded, and said once";
    EXPECT_EQ(First.Folder(), Home.RuntimeDir());
    EXPECT_FALSE(LockFree(Home.RuntimeDir()));
    First.Listen([] { ADD_FAILURE() << "nobody can ask"; });

    TSingleInstance Later(QStringLiteral("TSingleInstanceTest"));
    EXPECT_FALSE(Later.Acquire());
    EXPECT_FALSE(Later.AskRunningToShow());
}

namespace {

constexpr uid_t Nobody = 65534;

// The cache folder's private folder, and the names tried after it.
QString PrivateFolderName() { return QStringLiteral("quorinex-peltaro-") + QSysInfo::machineHostName(); }
QString NextFolderName(uid_t User, int N) { return PrivateFolderName() + QStringLiteral("-%1-%2").arg(User).arg(N); }

// What Path is, whose it is, its mode and time of change, and the same of what it holds:
// for seeing that nothing was made, changed or taken out there.
std::string Snapshot(const QString &Path)
{
    const QByteArray Name = QFile::encodeName(Path);
    struct stat St;
    if (::lstat(Name.constData(), &St) != 0)
        return "missing";
    std::string S = std::to_string(St.st_mode) + " " + std::to_string(St.st_uid) + " " +
                    std::to_string(St.st_mtim.tv_sec) + "." + std::to_string(St.st_mtim.tv_nsec);
    if (S_ISLNK(St.st_mode))
        S += " -> " + QFile::symLinkTarget(Path).toStdString();
    if (S_ISDIR(St.st_mode)) {
        const QDir Dir(Path);
        for (const QString &Entry : Dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
            S += " [" + Entry.toStdString() + ": " + Snapshot(Dir.filePath(Entry)) + "]";
    }
    return S;
}

bool ChownTo(const QString &Path, uid_t User)
{
    return ::lchown(QFile::encodeName(Path).constData(), User, static_cast<gid_t>(User)) == 0;
}

} // namespace

TEST(SingleInstance, ACacheFolderPrivateFolderThatIsNotPrivateStillLeavesOneGuardedFolder)
{
    // No runtime folder: the cache folder's private folder is used. Others' things there are
    // only made by a test run as root (as another user's they are then nobody's).
    const bool AsRoot = ::geteuid() == 0;
    struct TCase {
        const char *What;
        bool NeedsRoot;
        bool NextName;  // settled in the first of the next names, not in the private folder
        // Arranges Folder in the cache folder Cache; what must stay as it was.
        std::function<QStringList(const QString &Cache, const QString &Folder)> Arrange;
    };
    const auto MakeDir = [](const QString &Path, mode_t Mode) {
        return QDir().mkpath(Path) && ::chmod(QFile::encodeName(Path).constData(), Mode) == 0;
    };
    const auto MakeFile = [](const QString &Path) {
        QFile F(Path);
        return F.open(QIODevice::WriteOnly);
    };
    const TCase Cases[] = {
        {"ours, open to everyone", false, false,
         [&](const QString &, const QString &Folder) {
             EXPECT_TRUE(MakeDir(Folder, 0777));
             // Another user's lock file and socket name, put there while it was open: a
             // lock held on that file would keep the program out.
             if (AsRoot) {
                 for (const QString &Name : {QStringLiteral("TSingleInstanceTest.lock"), QStringLiteral("TSingleInstanceTest")})
                     EXPECT_TRUE(MakeFile(Folder + '/' + Name) && ChownTo(Folder + '/' + Name, Nobody));
             }
             return QStringList();
         }},
        {"ours, read-only", false, false,
         [&](const QString &, const QString &Folder) {
             EXPECT_TRUE(MakeDir(Folder, 0500));
             return QStringList();
         }},
        {"of another user, open to everyone", true, true,
         [&](const QString &, const QString &Folder) {
             EXPECT_TRUE(MakeDir(Folder, 0777) && ChownTo(Folder, Nobody));
             return QStringList{Folder};
         }},
        {"a link to a private folder of ours", false, true,
         [&](const QString &Cache, const QString &Folder) {
             EXPECT_TRUE(MakeDir(Cache + QStringLiteral("/real"), 0700));
             EXPECT_TRUE(QFile::link(Cache + QStringLiteral("/real"), Folder));
             return QStringList{Folder, Cache + QStringLiteral("/real")};
         }},
        {"a link to a folder of another user, open to everyone", true, true,
         [&](const QString &Cache, const QString &Folder) {
             EXPECT_TRUE(MakeDir(Cache + QStringLiteral("/theirs"), 0777) && ChownTo(Cache + QStringLiteral("/theirs"), Nobody));
             EXPECT_TRUE(QFile::link(Cache + QStringLiteral("/theirs"), Folder));
             return QStringList{Folder, Cache + QStringLiteral("/theirs")};
         }},
        {"ours, open to everyone, holding a folder of another user that is not empty", true, true,
         [&](const QString &, const QString &Folder) {
             const QString Theirs = Folder + QStringLiteral("/theirs");
             EXPECT_TRUE(MakeDir(Theirs, 0777) && MakeFile(Theirs + QStringLiteral("/file")));
             EXPECT_TRUE(ChownTo(Theirs + QStringLiteral("/file"), Nobody) && ChownTo(Theirs, Nobody));
             EXPECT_TRUE(MakeDir(Folder, 0777));
             return QStringList{Theirs};
         }},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.What);
        if (C.NeedsRoot && !AsRoot) {
            std::fprintf(stderr, "not tried (only root can make a folder of another user): %s\n", C.What);
            continue;
        }
        TestHome Home;
        ::unsetenv("XDG_RUNTIME_DIR");
        const QString Cache = Home.Path() + QStringLiteral("/.cache");
        ASSERT_TRUE(MakeDir(Cache, 0700));
        const QStringList Kept = C.Arrange(Cache, Cache + '/' + PrivateFolderName());
        std::vector<std::string> Before;
        for (const QString &Path : Kept)
            Before.push_back(Snapshot(Path));
        const QString Expected = Cache + '/' + (C.NextName ? NextFolderName(::geteuid(), 1) : PrivateFolderName());

        TSingleInstance First(QStringLiteral("TSingleInstanceTest"));
        testing::internal::CaptureStderr();
        ASSERT_TRUE(First.Acquire());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "guarded";
        EXPECT_EQ(First.Folder(), Expected);
        EXPECT_TRUE(IsPrivateDirectory(QFile::encodeName(Expected).toStdString()));
        EXPECT_FALSE(LockFree(Expected));
        int Shows = 0;
        First.Listen([&Shows] { ++Shows; });

        // A second start agrees on the folder, and asks the first.
        TSingleInstance Second(QStringLiteral("TSingleInstanceTest"));
        EXPECT_FALSE(Second.Acquire());
        EXPECT_EQ(Second.SocketPath(), First.SocketPath());
        EXPECT_TRUE(AskedAndShown(Second, Shows));
        // A process told nothing (a converter started by hand) looks there too.
        EXPECT_EQ(QString::fromStdString(UserRuntimeDirectory(false)), Expected);

        EXPECT_EQ(QDir(Expected).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
                  (QStringList{QStringLiteral("TSingleInstanceTest"), QStringLiteral("TSingleInstanceTest.lock")}))
            << "nothing of anyone else left in it";
        for (qsizetype I = 0; I < Kept.size(); ++I)
            EXPECT_EQ(Snapshot(Kept[I]), Before[static_cast<std::size_t>(I)]) << Kept[I].toStdString() << " changed";
    }
}

TEST(SingleInstance, AFolderOfRootIsAnotherUsersFolderForAUserWhoIsNotRoot)
{
    // The same in a process of a user who is not root, where root's is the other user's.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can start a process of another user";
    QTemporaryDir Home;
    ASSERT_TRUE(Home.isValid());
    const QString Cache = Home.path() + QStringLiteral("/.cache");
    const QString RootsFolder = Cache + '/' + PrivateFolderName();
    ASSERT_TRUE(QDir().mkpath(RootsFolder));
    ASSERT_EQ(::chmod(QFile::encodeName(RootsFolder).constData(), 0777), 0);
    ASSERT_TRUE(ChownTo(Home.path(), Nobody) && ChownTo(Cache, Nobody));
    const std::string Before = Snapshot(RootsFolder);
    // A cache folder of root's, open to everyone: nothing is made in it.
    const QString RootsCache = Home.path() + QStringLiteral("/roots-cache");
    ASSERT_TRUE(QDir().mkpath(RootsCache));
    ASSERT_EQ(::chmod(QFile::encodeName(RootsCache).constData(), 0777), 0);
    const std::string RootsCacheBefore = Snapshot(RootsCache);

    int Pipe[2];
    ASSERT_EQ(::pipe(Pipe), 0);
    const QByteArray CacheName = QFile::encodeName(Cache);
    const QByteArray RootsCacheName = QFile::encodeName(RootsCache);
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::close(Pipe[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
            ::_exit(2);
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("XDG_CACHE_HOME", CacheName.constData(), 1);
        // A start makes the folder; a later start and a process told nothing find it.
        std::string Said = FallbackRuntimeDirectory(true) + "\n";
        Said += FallbackRuntimeDirectory(true) + "\n";
        Said += UserRuntimeDirectory(false) + "\n";
        ::setenv("XDG_CACHE_HOME", RootsCacheName.constData(), 1);
        Said += FallbackRuntimeDirectory(true) + "\n";
        const bool Written = ::write(Pipe[1], Said.data(), Said.size()) == static_cast<ssize_t>(Said.size());
        ::_exit(Written ? 0 : 3);
    }
    ::close(Pipe[1]);
    std::string Said;
    char Buffer[4096];
    for (ssize_t N; (N = ::read(Pipe[0], Buffer, sizeof(Buffer))) > 0;)
        Said.append(Buffer, static_cast<std::size_t>(N));
    ::close(Pipe[0]);
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
    const std::string Next = (Cache + '/' + NextFolderName(Nobody, 1)).toStdString();
    EXPECT_EQ(Said, Next + "\n" + Next + "\n" + Next + "\n" + "\n");
    struct stat St;
    ASSERT_EQ(::lstat(Next.c_str(), &St), 0);
    EXPECT_EQ(St.st_uid, Nobody);
    EXPECT_EQ(St.st_mode & 07777, 0700u);
    EXPECT_EQ(Snapshot(RootsFolder), Before) << "nothing written in root's folder";
    EXPECT_EQ(Snapshot(RootsCache), RootsCacheBefore) << "nothing made in root's cache folder";
}

TEST(SingleInstance, AStartAfterAnInstanceWasKilledTakesOverTheSocketItLeftWithNoCacheFolderToTurnTo)
{
    // A crash or SIGKILL leaves the socket file; the lock went with the process. The
    // cache folder lies on a read-only file system, so its private folder cannot be made.
    TestHome Home;
    ASSERT_TRUE(QDir().mkpath(Home.Path() + QStringLiteral("/.cache")));
    const pid_t Killed = ::fork();
    ASSERT_GE(Killed, 0);
    if (Killed == 0) {
        TSingleInstance Guard(QStringLiteral("TSingleInstanceTest"));
        if (Guard.Acquire() && Guard.Folder() == Home.RuntimeDir())
            ::raise(SIGKILL);
        ::_exit(1);
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Killed, &Status, 0), Killed);
    ASSERT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL) << "the first instance ran, and was killed";
    const QString Socket = Home.RuntimeDir() + QStringLiteral("/TSingleInstanceTest");
    ASSERT_TRUE(QFileInfo(Socket).exists()) << "it left its socket";
    ASSERT_TRUE(LockFree(Home.RuntimeDir()));

    const TFullFolder ReadOnlyCache(Home.Path() + QStringLiteral("/.cache"), "EROFS");
    ASSERT_EQ(FallbackRuntimeDirectory(true), "") << "no folder to turn to";
    TSingleInstance Next(QStringLiteral("TSingleInstanceTest"));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Next.Acquire());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "guarded, and a socket made";
    EXPECT_EQ(Next.SocketPath(), Socket);
    int Shows = 0;
    Next.Listen([&Shows] { ++Shows; });

    TSingleInstance Later(QStringLiteral("TSingleInstanceTest"));
    EXPECT_FALSE(Later.Acquire());
    EXPECT_TRUE(AskedAndShown(Later, Shows)) << "a later start brings the window forward";
}
