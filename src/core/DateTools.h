#pragma once
// Calendar seconds: seconds of local wall-clock time counted in the proleptic
// Gregorian calendar, 0001-01-01 00:00:00 being 86,400. No time zone is applied.

#include "SystemTime.h"

#include <cstdint>

namespace peltaro {

std::int64_t DateToSeconds(std::int64_t Year, std::int64_t Month, std::int64_t Day, std::int64_t Hour,
                           std::int64_t Minute, std::int64_t Second);
std::int64_t SystemTimeToSeconds(const SYSTEMTIME &LocalTime);
// Dest := Source moved by Seconds. Returns false when Source (or the result) is not a
// time the conversion accepts; Dest is then left exactly as the caller had it.
bool IncSystemTime(const SYSTEMTIME &Source, SYSTEMTIME &Dest, std::int64_t Seconds);

} // namespace peltaro
