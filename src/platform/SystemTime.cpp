/*
 * Converts broken-down dates and times to and from counts of 100-nanosecond ticks since
 * 1601-01-01. Each date becomes a day number counted in 400-year eras from a year zero that starts
 * on 1 March, and the day number of 1601-01-01 is subtracted so that date is day 0. GetLocalTime
 * reads the C library's local clock unless a test hook is set; a mutex guards the hook so it can
 * be replaced while other threads read the time. LocalUtcOffset asks the C library for the zone's
 * offset at a Unix moment.
 */
#include "SystemTime.h"

#include "Calendar.h"

#include <ctime>
#include <mutex>
#include <time.h>

namespace peltaro {

namespace {

constexpr std::uint64_t TicksPerMillisecond = 10'000;
constexpr std::uint64_t TicksPerSecond = 10'000'000;
// 864,000,000,000 ticks per day.
constexpr std::uint64_t TicksPerDay = TicksPerSecond * 86'400;

// Days from 0000-03-01 to the given date (proleptic Gregorian), for years >= 1.
constexpr std::int64_t DaysFromCivil(std::int64_t Year, std::int64_t Month, std::int64_t Day)
{
    // Shift the year to start in March so the leap day ends the year.
    Year -= Month <= 2;
    const std::int64_t Era = Year / 400;  // years here are >= 1600, never negative
    const std::int64_t YearOfEra = Year - Era * 400;
    // Months are counted from March, so March is 0 and February is 11; (153 * m + 2) / 5 is the
    // number of days before month m. For 1 April, m = 1: (153 + 2) / 5 = 31, so DayOfYear = 31.
    const std::int64_t DayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
    // 365 days per year of the era, plus one leap day every fourth year, minus one every
    // hundredth; the 400-year rule is covered by the era. For YearOfEra 4: 1460 + 1 - 0 = 1461.
    const std::int64_t DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
    // Each 400-year era holds 146,097 days.
    return Era * 146'097 + DayOfEra;
}

// The day number of 1601-01-01, subtracted so that date becomes day 0.
constexpr std::int64_t Epoch1601 = DaysFromCivil(1601, 1, 1);

std::int64_t DaysSince1601(std::int64_t Year, std::int64_t Month, std::int64_t Day)
{
    return DaysFromCivil(Year, Month, Day) - Epoch1601;
}

void CivilFromDays(std::int64_t DaysFrom1601, int &Year, int &Month, int &Day)
{
    // Back to a day count from 0000-03-01, the origin DaysFromCivil uses.
    const std::int64_t Z = DaysFrom1601 + Epoch1601;
    const std::int64_t Era = Z / 146'097;
    const std::int64_t DayOfEra = Z - Era * 146'097;
    // Subtracting the leap days lets a division by 365 give the year. For day 1460, the leap day
    // that ends the fourth year: (1460 - 1) / 365 = 3, and DayOfYear is then 1460 - 1095 = 365.
    const std::int64_t YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36'524 - DayOfEra / 146'096) / 365;
    const std::int64_t DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
    // For DayOfYear 365: (1825 + 2) / 153 = 11, which is February. Day is 365 - 337 + 1 = 29.
    const std::int64_t MonthIndex = (5 * DayOfYear + 2) / 153;
    Day = static_cast<int>(DayOfYear - (153 * MonthIndex + 2) / 5 + 1);
    Month = static_cast<int>(MonthIndex < 10 ? MonthIndex + 3 : MonthIndex - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    Year = static_cast<int>(YearOfEra + Era * 400 + (Month <= 2));
}

// Held whenever the hook is read or replaced.
std::mutex HookMutex;
LocalTimeHook CurrentHook;

} // namespace

bool SystemTimeToFileTime(const SYSTEMTIME &St, FILETIME &FileTime)
{
    // A day past the month's end is refused, using the month length from DaysInMonth; a leap day
    // therefore passes only in leap years.
    if (St.wYear < 1601 || St.wYear > 30827 || St.wMonth < 1 || St.wMonth > 12 || St.wDay < 1 ||
        St.wDay > DaysInMonth(St.wYear, St.wMonth) || St.wHour >= 24 || St.wMinute >= 60 ||
        St.wSecond >= 60 || St.wMilliseconds >= 1000)
        return false;
    const std::uint64_t Days = static_cast<std::uint64_t>(DaysSince1601(St.wYear, St.wMonth, St.wDay));
    // For 1601-01-02 12:00:00.500 the result is 864,000,000,000 + 43,200 × 10,000,000 + 500 ×
    // 10,000 = 1,296,005,000,000.
    FileTime = Days * TicksPerDay +
               (static_cast<std::uint64_t>(St.wHour) * 3600 + St.wMinute * 60u + St.wSecond) * TicksPerSecond +
               static_cast<std::uint64_t>(St.wMilliseconds) * TicksPerMillisecond;
    return true;
}

bool FileTimeToSystemTime(FILETIME FileTime, SYSTEMTIME &St)
{
    if (FileTime >= (std::uint64_t{1} << 63))
        return false;
    const std::int64_t Days = static_cast<std::int64_t>(FileTime / TicksPerDay);
    std::uint64_t Rest = FileTime % TicksPerDay;
    int Year = 0, Month = 0, Day = 0;
    CivilFromDays(Days, Year, Month, Day);
    St.wYear = static_cast<WORD>(Year);
    St.wMonth = static_cast<WORD>(Month);
    St.wDay = static_cast<WORD>(Day);
    St.wDayOfWeek = static_cast<WORD>((Days + 1) % 7);  // 1601-01-01 was a Monday
    // Each division takes a field's whole units, and the remainder that follows passes the rest on
    // to the next field; sub-millisecond ticks are dropped.
    St.wHour = static_cast<WORD>(Rest / (3600 * TicksPerSecond));
    Rest %= 3600 * TicksPerSecond;
    St.wMinute = static_cast<WORD>(Rest / (60 * TicksPerSecond));
    Rest %= 60 * TicksPerSecond;
    St.wSecond = static_cast<WORD>(Rest / TicksPerSecond);
    Rest %= TicksPerSecond;
    St.wMilliseconds = static_cast<WORD>(Rest / TicksPerMillisecond);
    return true;
}

void SetLocalTimeHook(LocalTimeHook Hook)
{
    std::lock_guard Lock(HookMutex);
    CurrentHook = std::move(Hook);
}

void GetLocalTime(SYSTEMTIME &St)
{
    {
        // The hook runs while the mutex is held, so a concurrent SetLocalTimeHook waits until the
        // hook returns.
        std::lock_guard Lock(HookMutex);
        if (CurrentHook) {
            CurrentHook(St);
            return;
        }
    }
    timespec Now{};
    clock_gettime(CLOCK_REALTIME, &Now);
    tm Local{};
    // localtime_r writes into Local rather than a shared buffer.
    localtime_r(&Now.tv_sec, &Local);
    St.wYear = static_cast<WORD>(Local.tm_year + 1900);
    St.wMonth = static_cast<WORD>(Local.tm_mon + 1);
    St.wDay = static_cast<WORD>(Local.tm_mday);
    St.wDayOfWeek = static_cast<WORD>(Local.tm_wday);
    St.wHour = static_cast<WORD>(Local.tm_hour);
    St.wMinute = static_cast<WORD>(Local.tm_min);
    // a leap second reads as the last ordinary second, so the record stays convertible
    St.wSecond = static_cast<WORD>(Local.tm_sec > 59 ? 59 : Local.tm_sec);
    // Truncates the nanoseconds: 999,999,999 gives 999.
    St.wMilliseconds = static_cast<WORD>(Now.tv_nsec / 1'000'000);
}

bool LocalUtcOffset(std::int64_t UnixTime, std::int64_t &Offset)
{
    const time_t Moment = static_cast<time_t>(UnixTime);
    // Where time_t is narrower than 64 bits, a moment it cannot hold fails this round trip and is
    // refused.
    if (static_cast<std::int64_t>(Moment) != UnixTime)
        return false;
    tm Local{};
    if (localtime_r(&Moment, &Local) == nullptr)
        return false;
    // tm_gmtoff is in seconds east of UTC, including any daylight-saving shift then in force.
    Offset = Local.tm_gmtoff;
    return true;
}

} // namespace peltaro
