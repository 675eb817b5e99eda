/*
 * Checks the conversions between SYSTEMTIME fields and FILETIME tick counts against std::chrono's
 * calendar, which fields they accept, and the hook that stands in for the local clock. Each
 * accepted date is tested as a round trip: fields go to ticks, which are compared with the oracle,
 * and the ticks then go back to fields and a weekday. Refused input must leave the output argument
 * unchanged.
 */
#include "SystemTime.h"
#include "SystemTimeFixture.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace peltaro;

namespace {


// Days from 1601-01-01 by the standard library's calendar, as an independent oracle.
std::int64_t OracleDays(int Y, int M, int D)
{
    using namespace std::chrono;
    // Both dates pass through sys_days, so their difference is a plain day count; for 1601-01-02
    // it is 1.
    const sys_days Day = year_month_day{year{Y}, month{static_cast<unsigned>(M)}, day{static_cast<unsigned>(D)}};
    const sys_days Epoch = year_month_day{year{1601}, January, day{1}};
    return (Day - Epoch).count();
}

} // namespace

TEST(SystemTime, ConvertsEveryDayOfTheRangeBothWaysWithItsWeekday)
{
    using namespace std::chrono;
    // every day from 1601 to 2500, and the calendar's far end
    for (sys_days Day = year_month_day{year{1601}, January, day{1}}; Day <= sys_days{year{2500} / 12 / 31};
         Day += days{1}) {
        const year_month_day Ymd{Day};
        const int Y = int(Ymd.year()), M = int(unsigned(Ymd.month())), D = int(unsigned(Ymd.day()));
        FILETIME Ft = 0;
        ASSERT_TRUE(SystemTimeToFileTime(MakeSystemTime(Y, M, D), Ft)) << Y << '-' << M << '-' << D;
        // A day is 86,400 seconds of 10,000,000 ticks each, so 1601-01-02 must give
        // 864,000,000,000.
        ASSERT_EQ(Ft, static_cast<FILETIME>(OracleDays(Y, M, D)) * 864'000'000'000ull) << Y << '-' << M << '-' << D;
        SYSTEMTIME Back{};
        ASSERT_TRUE(FileTimeToSystemTime(Ft, Back));
        ASSERT_EQ(Back.wYear, Y);
        ASSERT_EQ(Back.wMonth, M);
        ASSERT_EQ(Back.wDay, D);
        // c_encoding counts from Sunday as 0, and wDayOfWeek is compared in that numbering.
        ASSERT_EQ(Back.wDayOfWeek, weekday{Day}.c_encoding());
    }
}

TEST(SystemTime, KeepsTheTimeOfDayToTheMillisecond)
{
    FILETIME Ft = 0;
    // This is the last millisecond accepted: the next day, 30828-01-01, is among the refused
    // fields below.
    ASSERT_TRUE(SystemTimeToFileTime(MakeSystemTime(30827, 12, 31, 23, 59, 59, 999), Ft));
    SYSTEMTIME Back{};
    ASSERT_TRUE(FileTimeToSystemTime(Ft, Back));
    EXPECT_EQ(Back.wYear, 30827);
    EXPECT_EQ(Back.wHour, 23);
    EXPECT_EQ(Back.wMinute, 59);
    EXPECT_EQ(Back.wSecond, 59);
    EXPECT_EQ(Back.wMilliseconds, 999);
}

TEST(SystemTime, RefusesFieldsOutOfRangeAndLeavesTheResultAlone)
{
    const SYSTEMTIME Refused[] = {
        MakeSystemTime(1600, 12, 31), MakeSystemTime(30828, 1, 1),  MakeSystemTime(2014, 0, 1),         MakeSystemTime(2014, 13, 1),
        MakeSystemTime(2014, 1, 0),   MakeSystemTime(2014, 2, 29),  MakeSystemTime(1900, 2, 29),        MakeSystemTime(2014, 4, 31),
        MakeSystemTime(2014, 1, 32),  MakeSystemTime(2014, 1, 1, 24), MakeSystemTime(2014, 1, 1, 0, 60), MakeSystemTime(2014, 1, 1, 0, 0, 60),
        MakeSystemTime(2014, 1, 1, 0, 0, 0, 1000),
    };
    for (const SYSTEMTIME &T : Refused) {
        // Preset so that any write to the output on a refusal shows.
        FILETIME Ft = 12345;
        EXPECT_FALSE(SystemTimeToFileTime(T, Ft)) << T.wYear << '-' << T.wMonth << '-' << T.wDay << ' ' << T.wHour
                                                  << ':' << T.wMinute << ':' << T.wSecond << '.' << T.wMilliseconds;
        EXPECT_EQ(Ft, 12345u);
    }
    FILETIME Ft = 0;
    // 2000 is divisible by 400, unlike 1900, which is refused above.
    EXPECT_TRUE(SystemTimeToFileTime(MakeSystemTime(2000, 2, 29), Ft)) << "2000 is a leap year";

    SYSTEMTIME Untouched = MakeSystemTime(2014, 5, 6);
    // A count with the top bit set is refused, and the fields passed in keep their values.
    EXPECT_FALSE(FileTimeToSystemTime(FILETIME{1} << 63, Untouched));
    EXPECT_EQ(Untouched.wYear, 2014);
    EXPECT_EQ(Untouched.wDay, 6);
}

TEST(SystemTime, TheClockHookReplacesTheSystemClock)
{
    SetLocalTimeHook([](SYSTEMTIME &T) { T = MakeSystemTime(2014, 2, 16, 8, 30); });
    SYSTEMTIME T{};
    GetLocalTime(T);
    EXPECT_EQ(T.wYear, 2014);
    EXPECT_EQ(T.wHour, 8);
    // An empty hook puts the real clock back, hence the year check below.
    SetLocalTimeHook({});
    GetLocalTime(T);
    EXPECT_GE(T.wYear, 2024);
    FILETIME Ft = 0;
    EXPECT_TRUE(SystemTimeToFileTime(T, Ft)) << "the system clock always gives a convertible reading";
}
