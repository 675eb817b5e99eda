#pragma once
// Posting a window message to a window of another process of the same user.
// A window that must be reachable that way opens a message port (MessagePort.h):
// a Unix datagram socket named after its handle, in a directory only the user can
// enter. This side has no Qt, so that drumelin can use it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace peltaro {

// One message on the wire: the message number, wParam and lParam as fixed-size
// little-endian integers (4 + 8 + 8 bytes). Nothing else is ever accepted.
constexpr std::size_t PORT_DATAGRAM_SIZE = 20;
using TPortDatagram = std::array<std::uint8_t, PORT_DATAGRAM_SIZE>;

struct TPortMessage {
    std::uint32_t Msg = 0;
    std::uint64_t WParam = 0;
    std::int64_t LParam = 0;
    bool operator==(const TPortMessage &) const = default;
};

TPortDatagram EncodePortMessage(const TPortMessage &Message);
// Empty for anything that is not exactly one datagram of the form above.
std::optional<TPortMessage> DecodePortMessage(const std::uint8_t *Data, std::size_t Size);

// The variable that names, in a converter's environment, the folder of the port it posts to.
constexpr char PORT_FOLDER_VARIABLE[] = "PELTARO_PORT_FOLDER";

// The program's ports go where its single-instance guard settled (RuntimeDirectory.h
// tries two folders, and which of them takes a socket can change while it runs).
void SetMessagePortFolder(const std::string &Folder);

// The folder of the ports: the one set above; else the one PORT_FOLDER_VARIABLE names,
// when it is a private directory of this user (RuntimeDirectory.h); else the user's
// runtime folder, made when CreateDirectory is set. Empty when there is no usable folder.
std::string MessagePortFolder(bool CreateDirectory = false);

// The socket path of the port of window Wnd in that folder, which the receiving side
// creates; empty when there is no usable folder.
std::string MessagePortPath(std::uint32_t Wnd, bool CreateDirectory = false);

// Sends one message to the port of Wnd. A window without a port (or handle 0) is like a
// window that does not exist: the message is dropped and the result is false. Waits while
// the port's queue is full, so that a slow receiver loses nothing.
bool PostToMessagePort(std::uint32_t Wnd, std::uint32_t Msg, std::uint64_t WParam, std::int64_t LParam);

} // namespace peltaro
