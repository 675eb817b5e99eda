// The single-instance guard's listener: what a later start asks, and what it does with
// connections that ask nothing.
#include "EventLoop.h"
#include "SingleInstance.h"
#include "TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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
