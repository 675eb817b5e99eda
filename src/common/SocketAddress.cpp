/*
 * Builds a sockaddr_un for a socket path. When the path is too long, it is reached through an
 * O_PATH descriptor of its directory, whose /proc/self/fd alias is shorter; the destructor closes
 * that descriptor.
 */
#include "SocketAddress.h"

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace peltaro {

TSocketAddress::TSocketAddress(const std::string &Path)
{
    FAddress.sun_family = AF_UNIX;
    if (Path.empty() || Path.front() != '/')
        return;
    if (Fill(Path))
        return;
    const std::size_t Slash = Path.rfind('/');
    // For a socket directly under the root, the directory is kept as "/", because substr(0, 0)
    // would be empty.
    const std::string Directory = Slash == 0 ? std::string("/") : Path.substr(0, Slash);
    FDirectory = ::open(Directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (FDirectory >= 0)
        Fill("/proc/self/fd/" + std::to_string(FDirectory) + Path.substr(Slash));
}

TSocketAddress::~TSocketAddress()
{
    if (FDirectory >= 0)
        ::close(FDirectory);
}

bool TSocketAddress::Fill(const std::string &Text)
{
    // The terminator must also fit, so a path equal to sun_path's size is rejected.
    if (Text.size() >= sizeof(FAddress.sun_path))
        return false;
    std::memcpy(FAddress.sun_path, Text.c_str(), Text.size() + 1);
    FValid = true;
    return true;
}

} // namespace peltaro
