#pragma once
// Tells its owner once that a child process of this one has ended, without reaping it:
// the pid stays the child's own until the owner reaps it, so the owner can still kill
// and wait for it by pid without hitting a stranger that got the number.
//
// A pidfd wakes the event loop the moment the child ends. Where none can be had (a
// kernel before 5.3, a sandbox whose filter refuses the call), the child is looked at
// once a second instead, for as long as the watch lives. Main thread only.

#include <sys/types.h>

#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace peltaro {

class TProcessEndWatch {
public:
    // OnEnd runs from the event loop, once.
    TProcessEndWatch(pid_t Pid, std::function<void()> OnEnd);
    ~TProcessEndWatch();
    TProcessEndWatch(const TProcessEndWatch &) = delete;
    TProcessEndWatch &operator=(const TProcessEndWatch &) = delete;

private:
    void Ended();
    void Poll();

    pid_t FPid;
    std::function<void()> FOnEnd;
    int FPidFd = -1;
    std::unique_ptr<QSocketNotifier> FNotifier;
    std::unique_ptr<QTimer> FPoll;
};

// Tests stand in for pidfd_open here, to have it refused as an old kernel or a sandbox
// does: the hook returns a descriptor, or -1 with errno set. An empty hook restores the
// system call.
using PidFdOpenHook = std::function<int(pid_t Pid)>;
void SetPidFdOpenHook(PidFdOpenHook Hook);

} // namespace peltaro
