#pragma once
// The proleptic Gregorian calendar's leap rule and month lengths, for the clock and
// for the calendar seconds of the schedule.

#include <cstdint>

namespace peltaro {

constexpr bool IsLeapYear(std::int64_t Year)
{
    return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
}

// Month is 1 (January) .. 12.
constexpr int DaysInMonth(std::int64_t Year, int Month)
{
    constexpr int Lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return Month == 2 && IsLeapYear(Year) ? 29 : Lengths[Month - 1];
}

} // namespace peltaro
