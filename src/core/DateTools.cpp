#include "DateTools.h"

#include "Calendar.h"

#include <ctime>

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

namespace {

// Readings further than this from 1970 (about 317,000 years) are not placed in the zone.
constexpr std::int64_t PlaceableSeconds = 10'000'000'000'000;

// The moments (seconds since 1970-01-01 00:00 UTC) at which the wall clock reads Reading:
// one, two when the zone's offset steps back over it (Earliest < Latest), and where it
// steps forward over it, the moment of that step, when the clock jumps past it. A reading
// whose moments lie within a day of it under at most one change of offset, as every
// zone's changes are, is placed exactly.
bool PlaceReading(std::int64_t Reading, std::int64_t &Earliest, std::int64_t &Latest)
{
    const std::int64_t Epoch = DateToSeconds(1970, 1, 1, 0, 0, 0);
    if (Reading > Epoch + PlaceableSeconds || Reading < Epoch - PlaceableSeconds)
        return false;
    const std::int64_t AsUtc = Reading - Epoch;
    // the offsets on either side of any change near the reading
    std::int64_t Before = 0, After = 0;
    if (!LocalUtcOffset(AsUtc - 86'400, Before) || !LocalUtcOffset(AsUtc + 86'400, After))
        return false;
    const std::int64_t Offsets[2] = {Before, After};
    int Found = 0;
    for (int I = 0; I < (Before == After ? 1 : 2); ++I) {
        const std::int64_t Offset = Offsets[I];
        const std::int64_t Moment = AsUtc - Offset;
        std::int64_t Actual = 0;
        if (!LocalUtcOffset(Moment, Actual))
            return false;
        if (Actual != Offset)
            continue;
        if (Found++ == 0)
            Earliest = Latest = Moment;
        else if (Moment < Earliest)
            Earliest = Moment;
        else
            Latest = Moment;
    }
    if (Found > 0)
        return true;
    // Skipped: the clock reads less than Reading up to the step and more from it on.
    // The step lies after AsUtc - After (still the old offset) and at or before
    // AsUtc - Before (already the new one).
    if (After <= Before)
        return false;  // not a step forward: no single change explains it
    std::int64_t Lo = AsUtc - After, Hi = AsUtc - Before;
    while (Hi - Lo > 1) {
        const std::int64_t Mid = Lo + (Hi - Lo) / 2;
        std::int64_t Offset = 0;
        if (!LocalUtcOffset(Mid, Offset))
            return false;
        (Offset == After ? Hi : Lo) = Mid;
    }
    Earliest = Latest = Hi;
    return true;
}

} // namespace

std::int64_t ZoneShift(std::int64_t From, std::int64_t To)
{
    std::int64_t Earliest = 0, Latest = 0;
    if (!PlaceReading(From, Earliest, Latest))
        return 0;
    // From is the present: of two moments, the one nearer the system clock's own
    std::int64_t Now = Earliest;
    if (Latest != Earliest) {
        const std::int64_t Present = static_cast<std::int64_t>(std::time(nullptr));
        if (Present - Earliest > Latest - Present)
            Now = Latest;
    }
    if (!PlaceReading(To, Earliest, Latest))
        return 0;
    const std::int64_t Then = Earliest > Now ? Earliest : Latest;
    const std::int64_t Real = Then - Now;
    const std::int64_t Plain = To - From;  // both placeable, so no overflow
    return Real > 0 ? Real - Plain : 0;
}

} // namespace peltaro
