#include "AlarmTypes.h"
#include "Calendar.h"
#include "MessageWindow.h"
#include "SystemTimeFixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <memory>
#include <vector>

using namespace peltaro;

namespace {

// A reading with the true weekday, as a real clock gives it.
SYSTEMTIME At(int Y, int Mo, int D, int H = 0, int Mi = 0, int S = 0)
{
    SYSTEMTIME T = MakeSystemTime(Y, Mo, D, H, Mi, S);
    FILETIME Ft = 0;
    if (SystemTimeToFileTime(T, Ft))
        FileTimeToSystemTime(Ft, T);
    return T;
}

std::int64_t Secs(int Y, int Mo, int D, int H = 0, int Mi = 0, int S = 0) { return DateToSeconds(Y, Mo, D, H, Mi, S); }

// A stand-in main window that records the alarms announced to it, and a settable clock.
class Schedule : public ::testing::Test {
protected:
    void SetUp() override
    {
        MainWindowHandle = AllocateHWnd([this](TMessage &M) {
            if (M.Msg == WMAlarm)
                Announced.push_back(reinterpret_cast<TPeltaro *>(M.WParam));
        });
    }
    void TearDown() override
    {
        DeallocateHWnd(MainWindowHandle);
        MainWindowHandle = 0;
        SetLocalTimeHook({});
    }
    void SetNow(const SYSTEMTIME &T)
    {
        SetLocalTimeHook([T](SYSTEMTIME &Out) { Out = T; });
    }
    std::vector<TPeltaro *> Deliver()
    {
        Announced.clear();
        QCoreApplication::processEvents();
        return Announced;
    }
    static TPeltaro MakeAlarm(std::int32_t Repeat, int Hour, int Minute)
    {
        TPeltaro A;
        A.m_Repeat = Repeat;
        A.m_Hour = Hour;
        A.m_Minute = Minute;
        return A;
    }
    std::vector<TPeltaro *> Announced;
};

} // namespace

TEST_F(Schedule, ResetExactlyAtTheAlarmMinute)
{
    // 2014-02-17 is a Monday
    SetNow(At(2014, 2, 17, 8, 0, 0));
    struct Case {
        std::int32_t Repeat;
        std::int64_t Expected;
    } Cases[] = {
        {rmOnce, Secs(2014, 2, 18, 8, 0)},  // strictly later only
        {rmEveryDay, Secs(2014, 2, 17, 8, 0)},
        {rmWeekly, Secs(2014, 2, 17, 8, 0)},
        {rmMonth, Secs(2014, 2, 17, 8, 0)},
    };
    for (const Case &C : Cases) {
        TPeltaro A = MakeAlarm(C.Repeat, 8, 0);
        A.m_Week[0] = true;   // Monday
        A.m_Day[16] = true;   // the 17th
        A.m_Expired = true;
        A.ResetValues();
        EXPECT_FALSE(A.m_Expired);
        EXPECT_EQ(A.m_NextAlarm, C.Expected) << RepeatNames[C.Repeat].toStdString();
    }
}

TEST_F(Schedule, ResetHalfAMinuteAfterTheAlarmMovesToALaterDay)
{
    SetNow(At(2014, 2, 17, 8, 0, 30));  // Monday
    struct Case {
        std::int32_t Repeat;
        std::int64_t Expected;
    } Cases[] = {
        {rmOnce, Secs(2014, 2, 18, 8, 0)},
        {rmEveryDay, Secs(2014, 2, 18, 8, 0)},
        {rmWeekly, Secs(2014, 2, 24, 8, 0)},  // Monday only: a week on
        {rmMonth, Secs(2014, 3, 17, 8, 0)},   // the 17th only: 28 days on
        {rmSpecifiedDate, Secs(2014, 2, 17, 8, 0)},
    };
    for (const Case &C : Cases) {
        TPeltaro A = MakeAlarm(C.Repeat, 8, 0);
        A.m_Week[0] = true;
        A.m_Day[16] = true;
        A.m_Date.SetValue(2014 + 2 * 65536 + 17 * 16777216);
        A.ResetValues();
        EXPECT_EQ(A.m_NextAlarm, C.Expected) << RepeatNames[C.Repeat].toStdString();
    }
}

TEST_F(Schedule, OnceRemembersTheDateItIsDueOn)
{
    SetNow(At(2014, 2, 17, 7, 0));
    TPeltaro A = MakeAlarm(rmOnce, 8, 0);
    A.ResetValues();
    EXPECT_EQ(A.m_Date.Value(), 2014u + 2 * 65536 + 17 * 16777216);
    SetNow(At(2014, 2, 17, 9, 0));
    A.ResetValues();
    EXPECT_EQ(A.m_Date.Value(), 2014u + 2 * 65536 + 18 * 16777216);
    EXPECT_EQ(A.m_NextAlarm, Secs(2014, 2, 18, 8, 0));
}

TEST_F(Schedule, WeeklyReadsTheFlagOfTheDaysOwnWeekday)
{
    // Monday only, reset on a Monday after its time: the following Monday, 7 steps on
    SetNow(At(2014, 2, 17, 9, 0));
    TPeltaro Monday = MakeAlarm(rmWeekly, 8, 0);
    Monday.m_Week[0] = true;
    Monday.ResetValues();
    EXPECT_EQ(Monday.m_NextAlarm, Secs(2014, 2, 24, 8, 0));
    EXPECT_EQ(Monday.m_Date.Day, 24);

    // on a Sunday before its time, the Sunday flag (index 6) keeps today
    SetNow(At(2014, 2, 16, 7, 0));
    TPeltaro Sunday = MakeAlarm(rmWeekly, 8, 0);
    Sunday.m_Week[6] = true;
    Sunday.ResetValues();
    EXPECT_EQ(Sunday.m_NextAlarm, Secs(2014, 2, 16, 8, 0));
    Sunday.m_Week = {};
    Sunday.m_Week[0] = true;
    Sunday.ResetValues();
    EXPECT_EQ(Sunday.m_NextAlarm, Secs(2014, 2, 17, 8, 0));
}

TEST_F(Schedule, NothingTickedFallsDueAfterTheWholeSearch)
{
    SetNow(At(2014, 2, 17, 9, 0));
    TPeltaro Weekly = MakeAlarm(rmWeekly, 8, 0);
    Weekly.ResetValues();
    EXPECT_EQ(Weekly.m_NextAlarm, Secs(2014, 2, 24, 8, 0));
    TPeltaro Monthly = MakeAlarm(rmMonth, 8, 0);
    Monthly.ResetValues();
    EXPECT_EQ(Monthly.m_NextAlarm, Secs(2014, 3, 20, 8, 0));  // 31 days on

    // and after firing, again every 7 and 31 days from the day it fired
    Weekly.OnTimer(At(2014, 2, 24, 8, 0));
    EXPECT_EQ(Weekly.m_NextAlarm, Secs(2014, 3, 3, 8, 0));
    Monthly.OnTimer(At(2014, 3, 20, 8, 0));
    EXPECT_EQ(Monthly.m_NextAlarm, Secs(2014, 4, 20, 8, 0));
}

TEST_F(Schedule, AMonthlyAlarmFallsDueOnlyOnATickedDay)
{
    // Only the 29th, 30th or 31st ticked. From each month of a common and a leap year, on
    // that day or (where the month lacks it) on the month's last day: the month it is next
    // due in, on that day, whether it fired there or was reset there after its time.
    struct Row {
        int Year, Day;
        int NextMonth[12];  // a month not after the start's is in the next year
    } Rows[] = {
        {2026, 29, {3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1}},
        {2026, 30, {3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1}},
        {2026, 31, {3, 3, 5, 5, 7, 7, 8, 10, 10, 12, 12, 1}},
        {2028, 29, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1}},
        {2028, 30, {3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1}},
        {2028, 31, {3, 3, 5, 5, 7, 7, 8, 10, 10, 12, 12, 1}},
    };
    for (const Row &R : Rows)
        for (int Month = 1; Month <= 12; ++Month) {
            const int Start = std::min(R.Day, DaysInMonth(R.Year, Month));
            const int Next = R.NextMonth[Month - 1];
            const int NextYear = Next > Month ? R.Year : R.Year + 1;
            SCOPED_TRACE(testing::Message() << "the " << R.Day << "th ticked, from " << R.Year << '-' << Month
                                            << '-' << Start);
            TPeltaro Fired = MakeAlarm(rmMonth, 6, 30);
            Fired.m_Day[static_cast<std::size_t>(R.Day - 1)] = true;
            Fired.m_NextAlarm = Secs(R.Year, Month, Start, 6, 30);
            Fired.OnTimer(At(R.Year, Month, Start, 6, 30));
            EXPECT_EQ(Deliver().size(), 1u);
            EXPECT_EQ(Fired.m_NextAlarm, Secs(NextYear, Next, R.Day, 6, 30));
            EXPECT_EQ(Fired.m_Date.Value(),
                      static_cast<std::uint32_t>(NextYear + Next * 65536 + R.Day * 16777216));

            TPeltaro Reset = MakeAlarm(rmMonth, 6, 30);
            Reset.m_Day[static_cast<std::size_t>(R.Day - 1)] = true;
            SetNow(At(R.Year, Month, Start, 7, 0));
            Reset.ResetValues();
            EXPECT_EQ(Reset.m_NextAlarm, Secs(NextYear, Next, R.Day, 6, 30));
        }
}

TEST_F(Schedule, AMissedDailyAlarmFiresOnceAndIsRescheduledFromThatDay)
{
    TPeltaro A = MakeAlarm(rmEveryDay, 23, 0);
    A.m_NextAlarm = Secs(2014, 2, 14, 23, 0);  // three days old
    const SYSTEMTIME Start = At(2014, 2, 17, 9, 0);
    A.OnTimer(Start);
    EXPECT_EQ(Deliver(), std::vector<TPeltaro *>{&A});
    EXPECT_EQ(A.m_NextAlarm, Secs(2014, 2, 18, 23, 0)) << "tomorrow, not today";
    A.OnTimer(At(2014, 2, 17, 9, 0, 1));
    EXPECT_TRUE(Deliver().empty());
}

TEST_F(Schedule, OnceAndSpecifiedDateExpireAfterFiring)
{
    SetNow(At(2014, 2, 17, 9, 0));
    TPeltaro A = MakeAlarm(rmSpecifiedDate, 8, 0);
    A.m_Date.SetValue(2014 + 2 * 65536 + 17 * 16777216);
    A.ResetValues();
    EXPECT_EQ(A.GetNextTimeStringEx(), "Expired.");
    const std::int64_t Stored = A.m_NextAlarm;
    A.OnTimer(At(2014, 2, 17, 9, 0, 1));
    EXPECT_EQ(Deliver(), std::vector<TPeltaro *>{&A});
    EXPECT_TRUE(A.m_Expired);
    EXPECT_EQ(A.m_NextAlarm, Stored);
    A.OnTimer(At(2014, 2, 17, 9, 0, 2));
    EXPECT_TRUE(Deliver().empty());

    // when the clock is set back, an expired alarm shows its time but never fires
    A.OnTimer(At(2014, 2, 17, 7, 0));
    EXPECT_EQ(A.GetNextTimeString(At(2014, 2, 17, 7, 0)), "01:00:00");
    A.OnTimer(At(2014, 2, 17, 8, 0));
    EXPECT_TRUE(Deliver().empty());
    A.ResetValues();
    EXPECT_FALSE(A.m_Expired) << "only a reset makes it wait again";
}

TEST_F(Schedule, AClockJumpForwardFiresAtTheFirstTickAfterIt)
{
    TPeltaro A = MakeAlarm(rmEveryDay, 2, 30);
    A.m_NextAlarm = Secs(2014, 3, 30, 2, 30);
    A.OnTimer(At(2014, 3, 30, 1, 59, 59));
    EXPECT_TRUE(Deliver().empty());
    A.OnTimer(At(2014, 3, 30, 3, 0, 0));
    EXPECT_EQ(Deliver().size(), 1u);
    EXPECT_EQ(A.m_NextAlarm, Secs(2014, 3, 31, 2, 30));
}

TEST_F(Schedule, AnUnknownRepeatModeIsAnnouncedAndRaisedAtEveryTick)
{
    TPeltaro A = MakeAlarm(7, 8, 0);
    A.m_NextAlarm = Secs(2014, 2, 17, 8, 0);
    for (int Tick = 0; Tick < 2; ++Tick) {
        try {
            A.OnTimer(At(2014, 2, 17, 8, 0, Tick));
            FAIL() << "no error raised";
        } catch (const EAlarmError &E) {
            EXPECT_STREQ(E.what(), "Error Message");
        }
        EXPECT_EQ(Deliver(), std::vector<TPeltaro *>{&A});
        EXPECT_EQ(A.m_NextAlarm, Secs(2014, 2, 17, 8, 0));
        EXPECT_FALSE(A.m_Expired);
    }

    SetNow(At(2014, 2, 17, 9, 0));
    for (std::int32_t Repeat : {-1, 5, 7}) {
        TPeltaro B = MakeAlarm(Repeat, 8, 0);
        B.m_NextAlarm = 42;
        B.m_Date.SetValue(7);
        B.m_Expired = true;
        EXPECT_THROW(B.ResetValues(), EAlarmError) << Repeat;
        EXPECT_EQ(B.m_NextAlarm, 42);
        EXPECT_EQ(B.m_Date.Value(), 7u);
        EXPECT_FALSE(B.m_Expired);
    }
}

TEST_F(Schedule, ValuesOnlyAHandEditedFileHolds)
{
    // An hour or minute past its range is counted in minutes modulo a day: 25:75 is 02:15
    SetNow(At(2014, 2, 17, 9, 0));
    TPeltaro Late = MakeAlarm(rmEveryDay, 25, 75);
    Late.ResetValues();
    EXPECT_EQ(Late.m_NextAlarm, Secs(2014, 2, 18, 2, 15)) << "02:15 has passed today";
    Late.OnTimer(At(2014, 2, 18, 2, 15));
    EXPECT_EQ(Late.m_NextAlarm, Secs(2014, 2, 19, 2, 15)) << "the next day, not the day after";
    EXPECT_EQ(Late.m_Date.Value(), 2014u + 2 * 65536 + 19 * 16777216);

    TPeltaro Weekly = MakeAlarm(rmWeekly, 48, 0);  // 00:00
    Weekly.m_Week[2] = true;  // Wednesday
    Weekly.OnTimer(At(2014, 2, 17, 9, 0));
    EXPECT_EQ(Weekly.m_NextAlarm, Secs(2014, 2, 19, 0, 0));

    // a specified date with a month outside 1..12
    TPeltaro Odd = MakeAlarm(rmSpecifiedDate, 8, 0);
    Odd.m_Date.SetValue(2014 + 13 * 65536 + 1 * 16777216);
    Odd.ResetValues();
    EXPECT_EQ(Odd.m_NextAlarm, Secs(2015, 1, 1, 8, 0));
    Odd.m_Date.SetValue(0);  // never set
    Odd.ResetValues();
    EXPECT_LT(Odd.m_NextAlarm, 0);
    EXPECT_EQ(Odd.GetNextTimeStringEx(), "Expired.");
}

TEST_F(Schedule, AnyStoredHourAndMinuteFiresOncePerDueDayInEveryMode)
{
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    // As a hand-edited file may hold them, and the time of day they stand for: the
    // minutes they add up to, modulo a day. 2^31 - 1 = 24 x 89,478,485 + 7
    // = 1,440 x 1,491,308 + 127; -2^31 = -24 x 89,478,486 + 16 = -1,440 x 1,491,309 + 1,312.
    struct Time {
        std::int32_t Hour, Minute;
        int H, M;
    } Times[] = {
        {-1, 0, 23, 0},     {-24, 0, 0, 0},     {-25, 30, 23, 30},  {24, 0, 0, 0},      {25, 0, 1, 0},
        {47, 59, 23, 59},   {99, 0, 3, 0},      {0, -1, 23, 59},    {0, 60, 1, 0},      {0, 1'440, 0, 0},
        {12, -721, 23, 59}, {Max, 0, 7, 0},     {Min, 0, 16, 0},    {0, Max, 2, 7},     {0, Min, 21, 52},
        {Max, Max, 9, 7},   {Min, Min, 13, 52}, {Min, Max, 18, 7},  {Max, Min, 4, 52},
        {0, 0, 0, 0},       {8, 30, 8, 30},     {23, 59, 23, 59},  // and three in range
    };
    // Set on Sunday 2014-02-16 in its last second; Monday the 17th is the due day of each
    // mode: Monday ticked, the 17th ticked, the date the 17th.
    SetNow(At(2014, 2, 16, 23, 59, 59));
    std::vector<std::unique_ptr<TPeltaro>> Alarms;
    for (const Time &T : Times)
        for (std::int32_t Repeat = rmOnce; Repeat <= rmSpecifiedDate; ++Repeat) {
            auto A = std::make_unique<TPeltaro>(MakeAlarm(Repeat, T.Hour, T.Minute));
            A->m_Week[0] = true;
            A->m_Day[16] = true;
            A->m_Date.SetValue(2014 + 2 * 65536 + 17 * 16777216);
            A->ResetValues();
            Alarms.push_back(std::move(A));
        }

    // One tick a second through the whole day, every alarm asked at each, as the main window does.
    std::map<const TPeltaro *, std::vector<int>> Fired;  // the second of the day of each announcement
    SYSTEMTIME Tick = At(2014, 2, 17);
    for (int Second = 0; Second < 86'400; ++Second) {
        Tick.wHour = static_cast<WORD>(Second / 3'600);
        Tick.wMinute = static_cast<WORD>(Second / 60 % 60);
        Tick.wSecond = static_cast<WORD>(Second % 60);
        for (const auto &A : Alarms)
            A->OnTimer(Tick);
        for (const TPeltaro *A : Deliver())
            Fired[A].push_back(Second);
    }

    for (std::size_t I = 0; I < Alarms.size(); ++I) {
        const TPeltaro &A = *Alarms[I];
        const Time &T = Times[I / 5];
        SCOPED_TRACE(testing::Message() << "hour " << A.m_Hour << ", minute " << A.m_Minute << ", "
                                        << RepeatNames[static_cast<std::size_t>(A.m_Repeat)].toStdString());
        EXPECT_EQ(Fired[&A], std::vector<int>{(T.H * 60 + T.M) * 60}) << "once, at " << T.H << ':' << T.M;
        switch (A.m_Repeat) {
        case rmOnce:
        case rmSpecifiedDate:
            EXPECT_TRUE(A.m_Expired);
            break;
        case rmEveryDay:
            EXPECT_EQ(A.m_NextAlarm, Secs(2014, 2, 18, T.H, T.M));
            break;
        case rmWeekly:
            EXPECT_EQ(A.m_NextAlarm, Secs(2014, 2, 24, T.H, T.M));
            break;
        case rmMonth:
            EXPECT_EQ(A.m_NextAlarm, Secs(2014, 3, 17, T.H, T.M));
            break;
        }
    }
}

TEST_F(Schedule, PastTheCalendarsEndARepeatingAlarmFiresOnceAndExpires)
{
    // 30827 is the last year a reading converts: from a day after it no day search can
    // step, and the alarm would otherwise stay due
    for (std::int32_t Repeat : {rmEveryDay, rmWeekly, rmMonth}) {
        TPeltaro A = MakeAlarm(Repeat, 8, 0);
        A.m_NextAlarm = Secs(30828, 1, 1, 8, 0);
        A.OnTimer(At(30828, 1, 1, 8, 0));
        EXPECT_EQ(Deliver().size(), 1u);
        EXPECT_TRUE(A.m_Expired);
        A.OnTimer(At(30828, 1, 1, 8, 0, 1));
        EXPECT_TRUE(Deliver().empty());
    }
}

TEST_F(Schedule, TimeLeftTexts)
{
    const SYSTEMTIME Now = At(2014, 2, 17, 9, 0);
    const std::int64_t N = SystemTimeToSeconds(Now);
    struct Case {
        std::int64_t Left;
        const char *Text;
    } Cases[] = {
        {-5, "Expired."},
        {0, "Expired."},
        {1, "00:00:01"},
        {3'599, "00:59:59"},
        {86'399, "23:59:59"},
        {86'400, "1 day, 00:00:00"},
        {2 * 86'400 + 3'600 + 2 * 60 + 3, "2 days, 01:02:03"},
    };
    TPeltaro A;
    for (const Case &C : Cases) {
        A.m_NextAlarm = N + C.Left;
        EXPECT_EQ(A.GetNextTimeString(Now), C.Text) << C.Left;
    }
    // 2014-02-17 to 9999-12-31 is 2,916,778 days; from 09:00 to 08:00 is one hour short
    A.m_NextAlarm = Secs(9999, 12, 31, 8, 0);
    EXPECT_EQ(A.GetNextTimeString(Now), "2916777 days, 23:00:00");
    // further apart than a signed difference can hold: year 0 (an unset date) is
    // -31,449,600 seconds, and 2^63 - 1 + 31,449,600 seconds is 106,751,991,167,664 days,
    // 15:30:07
    A.m_NextAlarm = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(A.GetNextTimeString(At(0, 1, 1)), "106751991167664 days, 15:30:07");

    SetNow(Now);
    A.m_NextAlarm = N + 61;
    EXPECT_EQ(A.GetNextTimeStringEx(), "00:01:01");
}

namespace {

// The process's time zone set for a test, and the one before restored after it.
class ZoneScope {
public:
    explicit ZoneScope(const char *Zone)
    {
        if (const char *Old = std::getenv("TZ"))
            FOld = Old;
        setenv("TZ", Zone, 1);
        tzset();
    }
    ~ZoneScope()
    {
        if (FOld)
            setenv("TZ", FOld->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;

private:
    std::optional<std::string> FOld;
};

struct TimeLeftCase {
    SYSTEMTIME Now;
    std::int64_t Next;
    const char *Text;
};

void ExpectTimeLeft(const TimeLeftCase &C)
{
    TPeltaro A;
    A.m_NextAlarm = C.Next;
    EXPECT_EQ(A.GetNextTimeString(C.Now), C.Text)
        << C.Now.wYear << '-' << C.Now.wMonth << '-' << C.Now.wDay << ' ' << C.Now.wHour << ':' << C.Now.wMinute
        << ':' << C.Now.wSecond << " to " << C.Next;
}

} // namespace

TEST_F(Schedule, TimeLeftIsTheTimeThatReallyPassesAcrossAChangeOfTheClock)
{
    ZoneScope Berlin("Europe/Berlin");
    // 2026: the clock goes from 02:00 to 03:00 on 29 March and from 03:00 back to 02:00
    // on 25 October; 2025: back on 26 October.
    const TimeLeftCase Cases[] = {
        // a reading the clock skips is reached when it jumps to 03:00
        {At(2026, 3, 28, 23, 59, 42), Secs(2026, 3, 29, 2, 30), "02:00:18"},
        {At(2026, 3, 29, 1, 59, 59), Secs(2026, 3, 29, 2, 0), "00:00:01"},
        {At(2026, 3, 28, 23, 59, 42), Secs(2026, 3, 29, 3, 0), "02:00:18"},
        {At(2026, 3, 28, 23, 59, 42), Secs(2026, 3, 29, 8, 0), "07:00:18"},
        {At(2026, 3, 28, 8, 0), Secs(2026, 3, 29, 8, 0), "23:00:00"},
        {At(2026, 3, 29, 3, 0), Secs(2026, 3, 30, 3, 0), "1 day, 00:00:00"},
        {At(2026, 10, 24, 8, 0), Secs(2026, 10, 25, 8, 0), "1 day, 01:00:00"},
        // a reading the clock shows twice: the first time after the present
        {At(2026, 10, 25, 1, 30), Secs(2026, 10, 25, 2, 30), "01:00:00"},
        {At(2026, 10, 25, 1, 30), Secs(2026, 10, 25, 3, 30), "03:00:00"},
        // a present in the repeated hour is taken in the pass nearer the system clock,
        // which is past that night: the second
        {At(2025, 10, 26, 2, 10), Secs(2025, 10, 26, 2, 50), "00:40:00"},
        {At(2025, 10, 26, 2, 10), Secs(2025, 10, 26, 3, 10), "01:00:00"},
        // across one change, and across both
        {At(2026, 1, 10, 12, 0), Secs(2026, 7, 10, 12, 0), "180 days, 23:00:00"},
        {At(2026, 1, 10, 12, 0), Secs(2027, 1, 10, 12, 0), "365 days, 00:00:00"},
        // when it is due is still the wall clock's matter
        {At(2026, 10, 25, 2, 50), Secs(2026, 10, 25, 2, 30), "Expired."},
        // beyond the years the zone can place, the plain difference
        {At(0, 1, 1), std::numeric_limits<std::int64_t>::max(), "106751991167664 days, 15:30:07"},
    };
    for (const TimeLeftCase &C : Cases)
        ExpectTimeLeft(C);

    // A whole day skipped: Samoa went from 29 December 2011 at UTC-10 to 31 December at UTC+14.
    ZoneScope Apia("Pacific/Apia");
    ExpectTimeLeft({At(2011, 12, 29, 12, 0), Secs(2011, 12, 31, 12, 0), "1 day, 00:00:00"});
    ExpectTimeLeft({At(2011, 12, 29, 12, 0), Secs(2011, 12, 30, 12, 0), "12:00:00"});
}
