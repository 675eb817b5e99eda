#pragma once
// The reader of a tick sound: its first second, into the tick player's first buffer.

#include <cstddef>

namespace peltaro {

// One second of samples in PcmFormat.
constexpr std::size_t TICK_BUFFER_SIZE = 176400;

// Reads up to TICK_BUFFER_SIZE sample bytes of ResourcePath + "Tick<TickIndex + 1>.wav"
// (TickIndex as the options hold it now) into the start of Buffer. Bytes the file
// does not supply keep what they held; a file that cannot be opened reads nothing.
void LoadTickFile(char *Buffer);

} // namespace peltaro
