#pragma once
// Local wall-clock time as broken-down fields, and its conversion to and from a
// 64-bit count of 100-nanosecond units since 1601-01-01 00:00 (a "file time").
// No time zone is ever applied: a file time here is the local reading itself.

#include "WinTypes.h"

#include <cstdint>
#include <functional>

namespace peltaro {

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;  // 0 = Sunday .. 6 = Saturday
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

using FILETIME = std::uint64_t;

// Refuses (returns false, leaves FileTime untouched) a year outside 1601..30827,
// a month outside 1..12, a day the month lacks, an hour >= 24, a minute >= 60,
// a second >= 60 or a millisecond >= 1000. wDayOfWeek is not examined.
bool SystemTimeToFileTime(const SYSTEMTIME &SystemTime, FILETIME &FileTime);

// Refuses (returns false, leaves SystemTime untouched) values of 2^63 and above.
// Fills every field, wDayOfWeek included.
bool FileTimeToSystemTime(FILETIME FileTime, SYSTEMTIME &SystemTime);

// The current local wall-clock reading. Tests replace the clock with SetLocalTimeHook.
void GetLocalTime(SYSTEMTIME &SystemTime);
using LocalTimeHook = std::function<void(SYSTEMTIME &)>;
void SetLocalTimeHook(LocalTimeHook Hook);  // an empty hook restores the system clock

// The system time zone's offset from UTC in seconds (east positive) at a moment given in
// seconds since 1970-01-01 00:00 UTC. False when the C library cannot place the moment.
bool LocalUtcOffset(std::int64_t UnixTime, std::int64_t &Offset);

} // namespace peltaro
