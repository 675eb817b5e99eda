#include "SocketAddress.h"

#include <cstring>

namespace peltaro {

TSocketAddress::TSocketAddress(const std::string &Path)
{
    FAddress.sun_family = AF_UNIX;
    if (Path.empty() || Path.size() >= sizeof(FAddress.sun_path))
        return;
    std::memcpy(FAddress.sun_path, Path.c_str(), Path.size() + 1);
    FValid = true;
}

} // namespace peltaro
