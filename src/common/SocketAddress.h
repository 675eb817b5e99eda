#pragma once
// The address of a Unix socket file, for bind, connect and sendto.

#include <string>

#include <sys/socket.h>
#include <sys/un.h>

namespace peltaro {

class TSocketAddress {
public:
    explicit TSocketAddress(const std::string &Path);
    TSocketAddress(const TSocketAddress &) = delete;
    TSocketAddress &operator=(const TSocketAddress &) = delete;

    // False when Path is empty or does not fit an address; Get() then names no socket.
    bool Valid() const { return FValid; }
    const sockaddr *Get() const { return reinterpret_cast<const sockaddr *>(&FAddress); }
    socklen_t Size() const { return sizeof(FAddress); }

private:
    sockaddr_un FAddress{};
    bool FValid = false;
};

} // namespace peltaro
