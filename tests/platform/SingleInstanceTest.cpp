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

#include <ostream>

// Readable paths in test failures; declared before the test framework's printers.
inline void PrintTo(const QString &S, std::ostream *Os) { *Os << '"' << S.toStdString() << '"'; }

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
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
