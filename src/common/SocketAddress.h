#pragma once
// The address of a Unix socket file, for bind, connect and sendto.

#include <string>

#include <sys/socket.h>
#include <sys/un.h>

namespace peltaro {

class TSocketAddress {
public:
    // A path longer than an address holds (108 bytes, a deep home folder) is reached
    // through its directory, held open while this object lives, as /proc/self/fd/<n>/<name>:
    // the same socket file, under a name that fits.
    explicit TSocketAddress(const std::string &Path);
    ~TSocketAddress();
    TSocketAddress(const TSocketAddress &) = delete;
    TSocketAddress &operator=(const TSocketAddress &) = delete;

    // False when Path is empty, not absolute or cannot be reached; Get() then names no socket.
    bool Valid() const { return FValid; }
    const sockaddr *Get() const { return reinterpret_cast<const sockaddr *>(&FAddress); }
    socklen_t Size() const { return sizeof(FAddress); }

private:
    bool Fill(const std::string &Text);

    sockaddr_un FAddress{};
    int FDirectory = -1;
    bool FValid = false;
};

} // namespace peltaro
