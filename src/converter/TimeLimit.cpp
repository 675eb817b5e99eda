// The converter's time ceiling: the kernel's limit on the processor time of the process,
// and the ending of the conversion when it is reached, wherever the process then is.

#include "ConverterState.h"

#include "MessagePortClient.h"
#include "SocketAddress.h"
#include "WavFormat.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <optional>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace drumelin {

namespace {

// Everything the ending needs is made before it may be needed: a signal handler may call
// only what is safe in one (no allocation, no lock), as the converter may be stopped in
// the middle of an allocation.
std::optional<peltaro::TSocketAddress> FinalAddress;
peltaro::TPortDatagram DoneDatagram{};
peltaro::TPortDatagram FailedDatagram{};
pid_t MainThread = 0;

void Send(const peltaro::TPortDatagram &Datagram)
{
    if (!FinalAddress || !FinalAddress->Valid())
        return;
    const int Fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (Fd < 0)
        return;
    while (::sendto(Fd, Datagram.data(), Datagram.size(), MSG_NOSIGNAL, FinalAddress->Get(), FinalAddress->Size()) < 0 &&
           errno == EINTR) {
    }
    ::close(Fd);
}

void EndAtTheTimeLimit(int)
{
    const int SavedErrno = errno;
    // The kernel signals the process, so any of the decoder's threads may get it; the
    // conversion ends on the thread that runs it, stopped wherever it is.
    if (static_cast<pid_t>(::syscall(SYS_gettid)) != MainThread) {
        ::syscall(SYS_tgkill, ::getpid(), MainThread, SIGXCPU);
        errno = SavedErrno;
        return;
    }
    FinishAtTheCeiling(state);
}

} // namespace

void FinishAtTheCeiling(ConverterState &S)
{
    // A write stopped half-way was not counted: the file is cut back to what the header
    // states, as a finished file ends.
    const std::uint32_t Written = std::atomic_ref<std::uint32_t>(S.data_bytes).load(std::memory_order_relaxed);
    if (S.output_file >= 0) {
        if (Written != 0) {
            const peltaro::WavHeader Header = peltaro::MakeWavHeader(Written);
            ssize_t Done;
            do
                Done = ::pwrite(S.output_file, Header.data(), Header.size(), 0);
            while (Done < 0 && errno == EINTR);
        }
        while (::ftruncate(S.output_file, Written != 0 ? peltaro::WAV_HEADER_SIZE + off_t{Written} : 0) < 0 &&
               errno == EINTR) {
        }
        ::close(S.output_file);
    }
    Send(Written != 0 ? DoneDatagram : FailedDatagram);
    ::_exit(0);
}

std::int64_t LimitProcessTime(HWND Wnd)
{
    FinalAddress.emplace(Wnd != 0 ? peltaro::MessagePortPath(Wnd) : std::string());
    DoneDatagram = peltaro::EncodePortMessage({WM_CONVERTER_DONE, 0, 0});
    FailedDatagram = peltaro::EncodePortMessage({WM_CONVERTER_FAILED, 0, 0});
    MainThread = static_cast<pid_t>(::syscall(SYS_gettid));

    struct sigaction Action {};
    Action.sa_handler = EndAtTheTimeLimit;
    sigemptyset(&Action.sa_mask);
    if (::sigaction(SIGXCPU, &Action, nullptr) != 0)
        return -1;

    // Only ever lowered: a lower limit set by whoever started the converter stays.
    rlimit Limit{};
    if (getrlimit(RLIMIT_CPU, &Limit) != 0)
        return -1;
    if (Limit.rlim_cur == RLIM_INFINITY || Limit.rlim_cur > static_cast<rlim_t>(CPU_TIME_LIMIT) ||
        (Limit.rlim_max != RLIM_INFINITY && Limit.rlim_cur >= Limit.rlim_max && Limit.rlim_cur > 1)) {
        // At the hard limit the kernel kills the process, so the soft one comes a second before it.
        Limit.rlim_cur = std::min<rlim_t>(Limit.rlim_cur, static_cast<rlim_t>(CPU_TIME_LIMIT));
        if (Limit.rlim_max != RLIM_INFINITY && Limit.rlim_cur >= Limit.rlim_max)
            Limit.rlim_cur = Limit.rlim_max - 1;
        if (setrlimit(RLIMIT_CPU, &Limit) != 0 && getrlimit(RLIMIT_CPU, &Limit) != 0)
            return -1;
    }
    return Limit.rlim_cur == RLIM_INFINITY ? -1 : static_cast<std::int64_t>(Limit.rlim_cur);
}

void KeepTheTimeLimitAway()
{
    // Blocked on the thread that would end the conversion, the signal stays pending.
    sigset_t Set;
    sigemptyset(&Set);
    sigaddset(&Set, SIGXCPU);
    pthread_sigmask(SIG_BLOCK, &Set, nullptr);
}

} // namespace drumelin
