#pragma once
// Milliseconds of a monotonic clock, wrapping at 32 bits.

#include <cstdint>

namespace peltaro {

std::uint32_t GetTickCount();

} // namespace peltaro
