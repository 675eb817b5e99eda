/*
 * Opens a nonblocking Unix datagram socket bound to a path for the window, taking over a socket
 * file left by a dead process. The socket is read only once a sender is expected. Each datagram is
 * checked against the kernel-supplied credentials: they must name the expected pid and this user.
 * Accepted datagrams are decoded and posted to the window, and the destructor removes the socket
 * file.
 */
#include "MessagePort.h"

#include "MessagePortClient.h"
#include "MessageWindow.h"
#include "SocketAddress.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace peltaro {

namespace {

// A socket file left by a process that died is taken over; a live port is not.
bool IsStalePort(const std::string &Path)
{
    const int Probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (Probe < 0)
        return false;
    const TSocketAddress Address(Path);
    // A refused connection means the file has no socket bound behind it; any other outcome,
    // success included, leaves the path alone.
    const bool Stale = ::connect(Probe, Address.Get(), Address.Size()) != 0 && errno == ECONNREFUSED;
    ::close(Probe);
    return Stale;
}

void CloseReceivedFiles(msghdr &Header)
{
    for (cmsghdr *C = CMSG_FIRSTHDR(&Header); C; C = CMSG_NXTHDR(&Header, C)) {
        if (C->cmsg_level != SOL_SOCKET || C->cmsg_type != SCM_RIGHTS)
            continue;
        // The descriptors passed with a datagram follow this header; none is used, so each is
        // closed.
        const std::size_t Count = (C->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t I = 0; I < Count; ++I) {
            int Fd;
            std::memcpy(&Fd, CMSG_DATA(C) + I * sizeof(int), sizeof(int));
            ::close(Fd);
        }
    }
}

} // namespace

TMessagePort::TMessagePort(HWND Wnd) : FWindow(Wnd)
{
    if (Wnd == 0)
        return;
    const std::string Path = MessagePortPath(Wnd, true);
    const TSocketAddress Address(Path);
    if (!Address.Valid())
        return;
    const int Fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (Fd < 0)
        return;
    const int On = 1;
    auto Bind = [&] { return ::bind(Fd, Address.Get(), Address.Size()) == 0; };
    // SO_PASSCRED makes the kernel attach the sender's credentials to every datagram, which
    // ReadPending checks.
    bool Bound = ::setsockopt(Fd, SOL_SOCKET, SO_PASSCRED, &On, sizeof(On)) == 0 && Bind();
    // A stale socket file is unlinked and the bind is tried once more; a live port keeps its path,
    // and this port stays closed.
    if (!Bound && errno == EADDRINUSE && IsStalePort(Path) && ::unlink(Path.c_str()) == 0)
        Bound = Bind();
    if (!Bound) {
        ::close(Fd);
        return;
    }
    FSocket = Fd;
    FPath = Path;
    FNotifier = std::make_unique<QSocketNotifier>(Fd, QSocketNotifier::Read);
    // Stays off until ExpectSender names a sender, so datagrams wait queued in the socket.
    FNotifier->setEnabled(false);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { ReadPending(); });
}

TMessagePort::~TMessagePort()
{
    FNotifier.reset();
    if (FSocket >= 0) {
        ::unlink(FPath.c_str());
        ::close(FSocket);
    }
}

void TMessagePort::ExpectSender(pid_t Pid)
{
    FSender = Pid;
    if (FNotifier)
        FNotifier->setEnabled(Pid > 0);
}

void TMessagePort::ReadPending()
{
    for (;;) {
        std::uint8_t Data[PORT_DATAGRAM_SIZE + 1];
        // Room for one credentials block and up to eight passed descriptors.
        alignas(cmsghdr) char Control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(8 * sizeof(int))];
        iovec Io{Data, sizeof(Data)};
        msghdr Header{};
        Header.msg_iov = &Io;
        Header.msg_iovlen = 1;
        Header.msg_control = Control;
        Header.msg_controllen = sizeof(Control);
        const ssize_t Got = ::recvmsg(FSocket, &Header, MSG_DONTWAIT | MSG_TRUNC | MSG_CMSG_CLOEXEC);
        if (Got < 0) {
            if (errno == EINTR)
                continue;
            return;  // queue empty (or a socket error, which leaves nothing to read either)
        }
        // This runs before any check, so a rejected datagram leaves no descriptor open.
        CloseReceivedFiles(Header);

        const ucred *Sender = nullptr;
        for (cmsghdr *C = CMSG_FIRSTHDR(&Header); C; C = CMSG_NXTHDR(&Header, C))
            if (C->cmsg_level == SOL_SOCKET && C->cmsg_type == SCM_CREDENTIALS &&
                C->cmsg_len >= CMSG_LEN(sizeof(ucred)))
                Sender = reinterpret_cast<const ucred *>(CMSG_DATA(C));
        // A datagram is dropped unless its credentials name the expected pid and this process's
        // effective user; with no sender expected, all are dropped.
        if (!Sender || FSender <= 0 || Sender->pid != FSender || Sender->uid != ::geteuid())
            continue;
        // MSG_TRUNC makes Got the datagram's real length, so longer ones are refused too.
        const auto Message = DecodePortMessage(Data, static_cast<std::size_t>(Got));
        if (!Message)
            continue;
        PostMessage(FWindow, Message->Msg, static_cast<WPARAM>(Message->WParam), static_cast<LPARAM>(Message->LParam));
    }
}

} // namespace peltaro
