#include "MessagePortClient.h"

#include "SocketAddress.h"

#include <cerrno>
#include <cstdlib>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace peltaro {

namespace {

const char PortNamePrefix[] = "QuorinexPeltaro.window.";

bool IsPrivateDirectory(const std::string &Path)
{
    struct stat St;
    if (::lstat(Path.c_str(), &St) != 0)
        return false;
    return S_ISDIR(St.st_mode) && St.st_uid == ::geteuid() && (St.st_mode & (S_IRWXG | S_IRWXO)) == 0;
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
    M.LParam = static_cast<std::int64_t>(Get(12, 8));
    return M;
}

std::string MessagePortDirectory(bool Create)
{
    if (const char *Runtime = std::getenv("XDG_RUNTIME_DIR"); Runtime && *Runtime) {
        std::string Dir = Runtime;
        return Dir.front() == '/' && IsPrivateDirectory(Dir) ? Dir : std::string();
    }
    std::string Base = "/tmp";
    if (const char *Tmp = std::getenv("TMPDIR"); Tmp && Tmp[0] == '/')
        Base = Tmp;
    std::string Dir = Base + "/quorinex-peltaro-" + std::to_string(::geteuid());
    if (Create && ::mkdir(Dir.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // Whoever made it, it is used only if it is ours alone.
    return IsPrivateDirectory(Dir) ? Dir : std::string();
}

std::string MessagePortPath(std::uint32_t Wnd, bool CreateDirectory)
{
    const std::string Dir = MessagePortDirectory(CreateDirectory);
    if (Dir.empty())
        return {};
    std::string Path = Dir + "/" + PortNamePrefix + std::to_string(Wnd);
    if (!TSocketAddress(Path).Valid())
        return {};
    return Path;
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
    do
        Sent = ::sendto(Fd, D.data(), D.size(), MSG_NOSIGNAL, Address.Get(), Address.Size());
    while (Sent < 0 && errno == EINTR);
    ::close(Fd);
    return Sent == static_cast<ssize_t>(D.size());
}

} // namespace peltaro
