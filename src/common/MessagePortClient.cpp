/*
 * Turns a window message into a fixed 20-byte little-endian datagram and back, and finds the
 * per-user folder where each window's port socket lives. A post resolves the port path from the
 * window handle, sends one datagram through a fresh, unbound Unix datagram socket, and closes that
 * socket again. A folder set with SetMessagePortFolder outranks the environment variable and the
 * runtime folder for the rest of the process.
 */
#include "MessagePortClient.h"

#include "RuntimeDirectory.h"
#include "SocketAddress.h"

#include <cerrno>
#include <cstdlib>

#include <sys/socket.h>
#include <unistd.h>

namespace peltaro {

namespace {

const char PortNamePrefix[] = "QuorinexPeltaro.window.";

// A function-local static is built on first use, so it does not depend on the order in which other
// files' statics are initialised.
std::string &SettledFolder()
{
    static std::string Folder;
    return Folder;
}

} // namespace

TPortDatagram EncodePortMessage(const TPortMessage &Message)
{
    TPortDatagram D{};
    auto Put = [&D](std::size_t At, std::uint64_t V, int Bytes) {
        for (int I = 0; I < Bytes; ++I)
            D[At + I] = static_cast<std::uint8_t>(V >> (8 * I));
    };
    Put(0, Message.Msg, 4);
    Put(4, Message.WParam, 8);
    Put(12, static_cast<std::uint64_t>(Message.LParam), 8);
    return D;
}

std::optional<TPortMessage> DecodePortMessage(const std::uint8_t *Data, std::size_t Size)
{
    // A truncated or padded datagram is rejected like any other size that is not exactly 20 bytes.
    if (!Data || Size != PORT_DATAGRAM_SIZE)
        return std::nullopt;
    auto Get = [Data](std::size_t At, int Bytes) {
        std::uint64_t V = 0;
        for (int I = 0; I < Bytes; ++I)
            V |= static_cast<std::uint64_t>(Data[At + I]) << (8 * I);
        return V;
    };
    TPortMessage M;
    M.Msg = static_cast<std::uint32_t>(Get(0, 4));
    M.WParam = Get(4, 8);
    // LParam passes through uint64 in both directions, so -1 is sent as eight 0xFF bytes and
    // decodes back to -1.
    M.LParam = static_cast<std::int64_t>(Get(12, 8));
    return M;
}

void SetMessagePortFolder(const std::string &Folder) { SettledFolder() = Folder; }

std::string MessagePortFolder(bool CreateDirectory)
{
    if (!SettledFolder().empty())
        return SettledFolder();
    // Named by the program that started this process: its port is there, wherever the
    // folders stand now. A folder that is not private is no place to post to.
    if (const char *Named = std::getenv(PORT_FOLDER_VARIABLE); Named && Named[0] == '/' && IsPrivateDirectory(Named))
        return Named;
    return UserRuntimeDirectory(CreateDirectory);
}

std::string MessagePortPath(std::uint32_t Wnd, bool CreateDirectory)
{
    const std::string Dir = MessagePortFolder(CreateDirectory);
    // For example, window 7 in folder F gives F/QuorinexPeltaro.window.7.
    return Dir.empty() ? std::string() : Dir + "/" + PortNamePrefix + std::to_string(Wnd);
}

bool PostToMessagePort(std::uint32_t Wnd, std::uint32_t Msg, std::uint64_t WParam, std::int64_t LParam)
{
    if (Wnd == 0)
        return false;
    const TSocketAddress Address(MessagePortPath(Wnd));
    if (!Address.Valid())
        return false;

    const int Fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (Fd < 0)
        return false;
    const TPortDatagram D = EncodePortMessage({Msg, WParam, LParam});
    ssize_t Sent;
    // Only a signal interrupting sendto causes a retry; any other error ends the attempt.
    do
        Sent = ::sendto(Fd, D.data(), D.size(), MSG_NOSIGNAL, Address.Get(), Address.Size());
    while (Sent < 0 && errno == EINTR);
    ::close(Fd);
    // A short send counts as not delivered, just like a failed one.
    return Sent == static_cast<ssize_t>(D.size());
}

} // namespace peltaro
