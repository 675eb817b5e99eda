/*
 * Combines seconds and nanoseconds of the monotonic clock into milliseconds, keeping only the low
 * 32 bits, so the count wraps about every 49.7 days.
 */
#include "TickCount.h"

#include <ctime>

namespace peltaro {

std::uint32_t GetTickCount()
{
    timespec Now{};
    ::clock_gettime(CLOCK_MONOTONIC, &Now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(Now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(Now.tv_nsec) / 1'000'000u);
}

} // namespace peltaro
