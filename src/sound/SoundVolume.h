#pragma once
// The device's volume word for a volume in percent, shared by both players.

#include "WinTypes.h"

#include <algorithm>
#include <cstdint>

namespace peltaro {

// Both channels get Percent x 65535 / 100, truncated: the left in the low and
// the right in the high 16 bits. The sliders give 5 to 100; a hand-edited
// settings file can hold anything, so the percentage is clamped to 0..100 first:
// below 0 is silence, above 100 is full volume, and a gain never wraps into
// the other channel's half of the word.
constexpr DWORD VolumeWord(std::int32_t Percent)
{
    const DWORD Gain = static_cast<DWORD>(std::clamp<std::int32_t>(Percent, 0, 100)) * 65535u / 100u;
    return Gain * 0x10001u;
}

} // namespace peltaro
