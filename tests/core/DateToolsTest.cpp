#include "DateTools.h"
#include "SystemTimeFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

using namespace peltaro;


TEST(DateToSeconds, EveryDateIsItsProlepticGregorianDayNumberTimes86400)
{
    using namespace std::chrono;
    const sys_days First = year_month_day{year{1}, January, day{1}};
    const sys_days Last = year_month_day{year{9999}, December, day{31}};
    for (sys_days Day = First; Day <= Last; Day += days{1}) {
        const year_month_day Ymd{Day};
        const std::int64_t DayNumber = (Day - First).count() + 1;
        ASSERT_EQ(DateToSeconds(int(Ymd.year()), unsigned(Ymd.month()), unsigned(Ymd.day()), 0, 0, 0),
                  DayNumber * 86'400)
            << int(Ymd.year()) << '-' << unsigned(Ymd.month()) << '-' << unsigned(Ymd.day());
    }
}

TEST(DateToSeconds, KnownValuesAndTheTimeOfDay)
{
    EXPECT_EQ(DateToSeconds(1, 1, 1, 0, 0, 0), 86'400);
    EXPECT_EQ(DateToSeconds(2014, 2, 16, 7, 30, 0) - DateToSeconds(2014, 2, 16, 0, 0, 0), 7 * 3'600 + 30 * 60);
    EXPECT_EQ(DateToSeconds(2000, 3, 1, 0, 0, 0) - DateToSeconds(2000, 2, 28, 0, 0, 0), 2 * 86'400);
    EXPECT_EQ(DateToSeconds(1900, 3, 1, 0, 0, 0) - DateToSeconds(1900, 2, 28, 0, 0, 0), 86'400);
    // hours, minutes and seconds are weighted, not held to their ranges
    EXPECT_EQ(DateToSeconds(2014, 2, 16, 25, 0, 0), DateToSeconds(2014, 2, 17, 1, 0, 0));
    EXPECT_EQ(DateToSeconds(2014, 2, 16, 0, 90, 61), DateToSeconds(2014, 2, 16, 1, 31, 1));
}

TEST(DateToSeconds, AtTheEndsOfTheRangeWrapsAroundAsThe64BitFormulaDoes)
{
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
    // 2014-02-16 is day 735,280: 63,528,192,000 seconds at midnight. Modulo 2^64,
    // 2^63 times an even number is 0, so Max (2^63 - 1) weighs as -1 and Min as 0.
    constexpr std::int64_t Midnight = 63'528'192'000;
    struct Case {
        std::int64_t Year, Month, Day, Hour, Minute, Second, Expected;
    } Cases[] = {
        {2014, 2, 16, 0, 0, 0, Midnight},
        {2014, 2, 16, Max, 0, 0, Midnight - 3'600},
        {2014, 2, 16, Min, 0, 0, Midnight},
        {2014, 2, 16, 0, Max, 0, Midnight - 60},
        {2014, 2, 16, 0, Min, 0, Midnight},
        {2014, 2, 16, 0, 0, Max, Midnight - 1 + Min},  // Midnight + 2^63 - 1 - 2^64
        {2014, 2, 16, 0, 0, Min, Midnight + Min},
        {2014, 2, 16, Max, Max, Max, Midnight - 3'661 + Min},
        {2014, 2, 16, Min, Min, Min, Midnight + Min},
        // the first hour past the range: 2,562,047,788,015,216 x 3,600 = 2^63 + 1,792
        {2014, 2, 16, 2'562'047'788'015'216, 0, 0, Midnight + 1'792 + Min},
        {2014, 2, 16, -2'562'047'788'015'216, 0, 0, Midnight - 1'792 + Min},
        // the day: 2014-02-(2^63 - 1) weighs as 2014-02-(-1), 2014-01-30
        {2014, 2, Max, 0, 0, 0, Midnight - 17 * 86'400},
        {2014, 2, Min, 0, 0, 0, Midnight - 16 * 86'400},
        // the year, whose 16 bits a caller never exceeds: the formula in unbounded
        // integers (division truncating toward zero) reduced modulo 2^64, worked out apart
        {Max, 1, 1, 0, 0, 0, -63'110'016},
        {Min, 1, 1, 0, 0, 0, -31'574'016},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(DateToSeconds(C.Year, C.Month, C.Day, C.Hour, C.Minute, C.Second), C.Expected)
            << C.Year << '-' << C.Month << '-' << C.Day << ' ' << C.Hour << ':' << C.Minute << ':' << C.Second;
}

TEST(DateToSeconds, UnsetAndOutOfRangeDatesStayWithinTheMonthTable)
{
    // year 0 of an unset date: y = -1 contributes -365 days with truncating division
    EXPECT_EQ(DateToSeconds(0, 0, 0, 0, 0, 0), -365 * 86'400);
    EXPECT_LT(DateToSeconds(0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(DateToSeconds(2014, 0, 5, 0, 0, 0), DateToSeconds(2014, 1, 5, 0, 0, 0));
    // months past December add the whole year's twelve months and nothing more
    const std::int64_t EndOfTable = DateToSeconds(2014, 12, 1, 0, 0, 0) + 30 * 86'400;
    for (int Month : {13, 14, 200, 255})
        EXPECT_EQ(DateToSeconds(2014, Month, 1, 0, 0, 0), EndOfTable + 86'400) << Month;
}

TEST(SystemTimeToSeconds, IgnoresMillisecondsAndWeekday)
{
    EXPECT_EQ(SystemTimeToSeconds(MakeSystemTime(2014, 2, 16, 12, 0, 0, 999, 3)),
              SystemTimeToSeconds(MakeSystemTime(2014, 2, 16, 12, 0, 0, 0, 0)));
    EXPECT_EQ(SystemTimeToSeconds(MakeSystemTime(2014, 2, 16, 12, 0, 0)), DateToSeconds(2014, 2, 16, 12, 0, 0));
}

TEST(IncSystemTime, MovesByDaysAcrossMonthsAndYearsWithTheTrueWeekday)
{
    struct Case {
        SYSTEMTIME From;
        std::int64_t Seconds;
        int Y, M, D, Dow;
    } Cases[] = {
        {MakeSystemTime(2016, 2, 28, 0, 0, 0, 0, 5), 86'400, 2016, 2, 29, 1},  // weekday field of the source is ignored
        {MakeSystemTime(2014, 2, 28), 86'400, 2014, 3, 1, 6},
        {MakeSystemTime(2014, 12, 31, 8, 15), 86'400, 2015, 1, 1, 4},
        {MakeSystemTime(2015, 1, 1), -86'400, 2014, 12, 31, 3},
        {MakeSystemTime(2014, 1, 31, 23, 59, 59), 1, 2014, 2, 1, 6},
        // past the 64-bit range of the file-time sum, which wraps modulo 2^64: 10^7 = 2^7 x 5^7,
        // so 2^57 seconds move the file time by 2^64 x 5^7, that is by nothing
        {MakeSystemTime(2014, 12, 31, 8, 15), 86'400 + (std::int64_t{1} << 57), 2015, 1, 1, 4},
        {MakeSystemTime(2014, 12, 31, 8, 15), 86'400 - (std::int64_t{1} << 57), 2015, 1, 1, 4},
        {MakeSystemTime(2014, 12, 31, 8, 15), std::numeric_limits<std::int64_t>::min(), 2014, 12, 31, 3},
        {MakeSystemTime(2014, 12, 31, 8, 15), std::numeric_limits<std::int64_t>::max(), 2014, 12, 31, 3},  // -1 s
    };
    for (const Case &C : Cases) {
        SYSTEMTIME Dest{};
        ASSERT_TRUE(IncSystemTime(C.From, Dest, C.Seconds));
        EXPECT_EQ(Dest.wYear, C.Y);
        EXPECT_EQ(Dest.wMonth, C.M);
        EXPECT_EQ(Dest.wDay, C.D);
        EXPECT_EQ(Dest.wDayOfWeek, C.Dow) << C.Y << '-' << C.M << '-' << C.D;
    }
    SYSTEMTIME Dest{};
    ASSERT_TRUE(IncSystemTime(MakeSystemTime(2014, 12, 31, 8, 15, 42), Dest, 86'400));
    EXPECT_EQ(Dest.wHour, 8);
    EXPECT_EQ(Dest.wMinute, 15);
    EXPECT_EQ(Dest.wSecond, 42);
    ASSERT_TRUE(IncSystemTime(MakeSystemTime(2014, 12, 31, 8, 15, 42), Dest, std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(Dest.wSecond, 41);
}

TEST(IncSystemTime, ARefusedSourceLeavesDestAsTheCallerHadIt)
{
    const SYSTEMTIME Refused[] = {MakeSystemTime(2014, 1, 1, 24), MakeSystemTime(2014, 1, 1, 0, 60), MakeSystemTime(2014, 13, 1), MakeSystemTime(0, 0, 0),
                                  MakeSystemTime(1601, 1, 1)};
    // and a result past the file times the conversion accepts (2^63 and above): the
    // first count of seconds whose product with 10^7 leaves the signed 64-bit range
    SYSTEMTIME Dest = MakeSystemTime(1999, 9, 9);
    EXPECT_FALSE(IncSystemTime(MakeSystemTime(2014, 12, 31), Dest, 922'337'203'686));
    EXPECT_FALSE(IncSystemTime(MakeSystemTime(2014, 12, 31), Dest, -922'337'203'686));
    EXPECT_EQ(Dest.wYear, 1999);
    for (const SYSTEMTIME &Source : Refused) {
        SYSTEMTIME Dest = MakeSystemTime(1999, 9, 9, 9, 9, 9, 9, 4);
        const bool Moved = IncSystemTime(Source, Dest, Source.wYear == 1601 ? -86'400 : 86'400);
        EXPECT_FALSE(Moved);
        EXPECT_EQ(Dest.wYear, 1999);
        EXPECT_EQ(Dest.wMonth, 9);
        EXPECT_EQ(Dest.wDay, 9);
        EXPECT_EQ(Dest.wHour, 9);
        EXPECT_EQ(Dest.wDayOfWeek, 4);
    }
}
