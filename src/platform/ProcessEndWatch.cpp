#include "ProcessEndWatch.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace peltaro {

namespace {

PidFdOpenHook CurrentPidFdOpenHook;

int OpenPidFd(pid_t Pid)
{
    if (CurrentPidFdOpenHook)
        return CurrentPidFdOpenHook(Pid);
    return static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0));
}

// A second is quick enough for a person watching a progress dialog, and wakes an
// otherwise idle program seldom.
constexpr int PollIntervalMs = 1000;

} // namespace

void SetPidFdOpenHook(PidFdOpenHook Hook) { CurrentPidFdOpenHook = std::move(Hook); }

TProcessEndWatch::TProcessEndWatch(pid_t Pid, std::function<void()> OnEnd) : FPid(Pid), FOnEnd(std::move(OnEnd))
{
    FPidFd = OpenPidFd(Pid);
    if (FPidFd >= 0) {
        FNotifier = std::make_unique<QSocketNotifier>(FPidFd, QSocketNotifier::Read);
        QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { Ended(); });
        return;
    }
    // Whatever the reason the pidfd was refused, the child still has to be heard ending.
    FPoll = std::make_unique<QTimer>();
    FPoll->setInterval(PollIntervalMs);
    QObject::connect(FPoll.get(), &QTimer::timeout, [this] { Poll(); });
    FPoll->start();
}

TProcessEndWatch::~TProcessEndWatch()
{
    FPoll.reset();
    FNotifier.reset();
    if (FPidFd >= 0)
        ::close(FPidFd);
}

void TProcessEndWatch::Poll()
{
    siginfo_t Info{};
    // WNOWAIT leaves the ended child unreaped, as the pidfd does.
    const int Result = ::waitid(P_PID, static_cast<id_t>(FPid), &Info, WEXITED | WNOHANG | WNOWAIT);
    if (Result == 0 && Info.si_pid == 0)
        return;  // still running
    if (Result != 0 && errno == EINTR)
        return;  // the next tick looks again
    // Ended, or no longer a child to wait for (reaped elsewhere): gone either way.
    Ended();
}

void TProcessEndWatch::Ended()
{
    // An ended child's pidfd stays readable, and an unreaped child stays waitable: one report is all.
    if (FNotifier)
        FNotifier->setEnabled(false);
    if (FPoll)
        FPoll->stop();
    FOnEnd();
}

} // namespace peltaro
