// The single-instance guard: where its lock goes, what its errors mean, what a later
// start asks, and what the listener does with connections that ask nothing.
#include "EventLoop.h"
#include "RuntimeDirectory.h"
#include "SingleInstance.h"
#include "TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>

#include <ostream>

// Readable paths in test failures; declared before the test framework's printers.
inline void PrintTo(const QString &S, std::ostream *Os) { *Os << '"' << S.toStdString() << '"'; }

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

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
