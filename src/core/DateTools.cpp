#include "DateTools.h"

#include "Calendar.h"

namespace peltaro {

std::int64_t DateToSeconds(std::int64_t Year, std::int64_t Month, std::int64_t Day, std::int64_t Hour,
                           std::int64_t Minute, std::int64_t Second)
{
    std::int64_t Days = Day;
    // A month past December (only a hand-edited settings file holds one) counts
    // whole years' worth of months and no more: the table is never read past its end.
    for (std::int64_t M = 1; M < Month && M <= 12; ++M)
        Days += DaysInMonth(Year, static_cast<int>(M));
    const std::int64_t Y = Year - 1;  // division truncates toward zero, so year 0 gives -365
    Days += Y * 365 + Y / 4 - Y / 100 + Y / 400;
    return Days * 86'400 + Hour * 3'600 + Minute * 60 + Second;
}

std::int64_t SystemTimeToSeconds(const SYSTEMTIME &LocalTime)
{
    return DateToSeconds(LocalTime.wYear, LocalTime.wMonth, LocalTime.wDay, LocalTime.wHour, LocalTime.wMinute,
                         LocalTime.wSecond);
}

bool IncSystemTime(const SYSTEMTIME &Source, SYSTEMTIME &Dest, std::int64_t Seconds)
{
    FILETIME Time = 0;
    if (!SystemTimeToFileTime(Source, Time))
        return false;
    Time += static_cast<FILETIME>(Seconds * 10'000'000);
    SYSTEMTIME Result;
    if (!FileTimeToSystemTime(Time, Result))
        return false;
    Dest = Result;
    return true;
}

} // namespace peltaro
