#include "EventLoop.h"
#include "ProcessEndWatch.h"
#include "SignalProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <ostream>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace peltaro;

namespace {

// A child of this process that waits until it is killed.
class TChild {
public:
    TChild()
    {
        FPid = ::fork();
        if (FPid == 0) {
            for (;;)
                ::pause();
        }
    }
    ~TChild()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
    }
    TChild(const TChild &) = delete;
    TChild &operator=(const TChild &) = delete;

    pid_t Pid() const { return FPid; }
    void Kill() const { EXPECT_TRUE(SendSignal(FPid, SIGKILL, "the child")); }
    // Waits for the end the watch may only observe; true when it was still there to reap.
    bool Reap()
    {
        int Status = 0;
        const bool Reaped = ::waitpid(FPid, &Status, 0) == FPid && WIFSIGNALED(Status);
        FPid = 0;
        return Reaped;
    }
    // Lets the child end and stay a zombie, as a child that ended while nobody watched.
    void KillAndWaitUnreaped() const
    {
        Kill();
        siginfo_t Info{};
        ::waitid(P_PID, static_cast<id_t>(FPid), &Info, WEXITED | WNOWAIT);
    }

private:
    pid_t FPid = 0;
};

// Long enough for the polling watch to look again.
constexpr int QuietMs = 1500;
// Generous for a loaded machine; the polling watch looks once a second.
constexpr int ReportMs = 15000;

struct TMode {
    const char *Name;
    int Refusal;  // the errno pidfd_open fails with, or 0 where it is left to the system
};

void PrintTo(const TMode &Mode, std::ostream *Out) { *Out << Mode.Name; }

class ProcessEndWatchTest : public ::testing::TestWithParam<TMode> {
protected:
    void SetUp() override
    {
        if (GetParam().Refusal != 0) {
            SetPidFdOpenHook([this](pid_t) {
                ++Refused;
                errno = GetParam().Refusal;
                return -1;
            });
        }
    }
    void TearDown() override { SetPidFdOpenHook({}); }

    // Checks that the seam really took the pidfd away, else the test proves nothing.
    void ExpectModeTaken() const { EXPECT_EQ(Refused, GetParam().Refusal != 0 ? 1 : 0); }

    int Refused = 0;
};

TEST_P(ProcessEndWatchTest, TellsOnceThatTheChildEndedAndLeavesItToBeReaped)
{
    TChild Child;
    int Reports = 0;
    TProcessEndWatch Watch(Child.Pid(), [&] { ++Reports; });
    ExpectModeTaken();
    RunEventsUntil([] { return false; }, 200);
    EXPECT_EQ(Reports, 0) << "a running child is not reported";

    Child.Kill();
    ASSERT_TRUE(RunEventsUntil([&] { return Reports > 0; }, ReportMs));
    RunEventsUntil([] { return false; }, QuietMs);
    EXPECT_EQ(Reports, 1) << "an ended child that nobody reaped stays ended: it is told once";
    EXPECT_TRUE(Child.Reap()) << "the watch does not reap";
}

TEST_P(ProcessEndWatchTest, TellsOfAChildThatEndedBeforeTheWatchBegan)
{
    struct Case {
        const char *What;
        bool Reaped;  // by its owner before the watch began: no child to wait for any more
    };
    for (const Case C : {Case{"ended, unreaped", false}, Case{"ended and reaped", true}}) {
        SCOPED_TRACE(C.What);
        Refused = 0;
        TChild Child;
        Child.KillAndWaitUnreaped();
        const pid_t Pid = Child.Pid();
        if (C.Reaped) {
            ASSERT_TRUE(Child.Reap());
        }
        int Reports = 0;
        TProcessEndWatch Watch(Pid, [&] { ++Reports; });
        ExpectModeTaken();
        EXPECT_TRUE(RunEventsUntil([&] { return Reports > 0; }, ReportMs));
    }
}

TEST_P(ProcessEndWatchTest, StopsWatchingWhenItGoes)
{
    TChild Child;
    int Reports = 0;
    auto Watch = std::make_unique<TProcessEndWatch>(Child.Pid(), [&] { ++Reports; });
    ExpectModeTaken();
    RunEventsUntil([] { return false; }, 200);
    Watch.reset();

    Child.Kill();
    RunEventsUntil([] { return false; }, QuietMs);
    EXPECT_EQ(Reports, 0);
    EXPECT_TRUE(Child.Reap());
}

// The system's pidfd, and the polling that stands in wherever the call is refused: an
// old kernel has no such call, a sandbox's filter refuses it in one way or another.
INSTANTIATE_TEST_SUITE_P(, ProcessEndWatchTest,
                         ::testing::Values(TMode{"pidfd", 0}, TMode{"no_pidfd_ENOSYS", ENOSYS},
                                           TMode{"no_pidfd_EPERM", EPERM}, TMode{"no_pidfd_EACCES", EACCES}),
                         [](const ::testing::TestParamInfo<TMode> &Info) { return std::string(Info.param.Name); });

} // namespace
