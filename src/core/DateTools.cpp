#include "DateTools.h"

#include "Calendar.h"

namespace peltaro {

std::int64_t DateToSeconds(std::int64_t Year, std::int64_t Month, std::int64_t Day, std::int64_t Hour,
                           std::int64_t Minute, std::int64_t Second)
{
    // The sums and products are made on unsigned words, which wrap around by definition:
    // near the ends of the 64-bit range they give the two's-complement values of the
    // formula, as 64-bit arithmetic that wraps would, instead of undefined behaviour.
    using Word = std::uint64_t;
    Word Days = static_cast<Word>(Day);
    // A month past December (only a hand-edited settings file holds one) counts
    // whole years' worth of months and no more: the table is never read past its end.
    for (std::int64_t M = 1; M < Month && M <= 12; ++M)
        Days += static_cast<Word>(DaysInMonth(Year, static_cast<int>(M)));
    // division truncates toward zero, so year 0 gives -365
    const std::int64_t Y = static_cast<std::int64_t>(static_cast<Word>(Year) - 1);
    Days += static_cast<Word>(Y) * 365 + static_cast<Word>(Y / 4) - static_cast<Word>(Y / 100) +
            static_cast<Word>(Y / 400);
    return static_cast<std::int64_t>(Days * 86'400 + static_cast<Word>(Hour) * 3'600 +
                                     static_cast<Word>(Minute) * 60 + static_cast<Word>(Second));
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
    // unsigned, so that a move past the 64-bit range wraps around, as a sum of 64-bit
    // file times does, without undefined behaviour
    Time += static_cast<FILETIME>(Seconds) * 10'000'000u;
    SYSTEMTIME Result;
    if (!FileTimeToSystemTime(Time, Result))
        return false;
    Dest = Result;
    return true;
}

} // namespace peltaro
