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

// For the present reading From and a later reading To (From < To, calendar seconds):
// what the system time zone's changes between them (daylight saving, a new offset) add
// to To - From, so that To - From + ZoneShift is the time that really passes until the
// clock first reads To or later. A reading the clock skips (the hour lost in spring) is
// reached when the clock jumps past it; one it shows twice (the hour repeated in autumn)
// is the first showing after the present, and a present reading in that hour is taken in
// the pass nearer the system clock's own moment. 0 when the zone cannot place either
// reading (far outside the years a clock shows).
std::int64_t ZoneShift(std::int64_t From, std::int64_t To);

} // namespace peltaro
