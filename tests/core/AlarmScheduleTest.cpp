#include "AlarmTypes.h"
#include "MessageWindow.h"
#include "SystemTimeFixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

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

TEST_F(Schedule, TheThirtyFirstOfTheMonth)
{
    struct Case {
        SYSTEMTIME Fire;
        std::int64_t Next, Then;
    } Cases[] = {
        {At(2014, 1, 31, 6, 30), Secs(2014, 3, 3, 6, 30), Secs(2014, 3, 31, 6, 30)},   // 31 steps, none ticked
        {At(2016, 1, 31, 6, 30), Secs(2016, 3, 2, 6, 30), Secs(2016, 3, 31, 6, 30)},   // leap year
        {At(2014, 8, 31, 6, 30), Secs(2014, 10, 1, 6, 30), Secs(2014, 10, 31, 6, 30)},
    };
    for (const Case &C : Cases) {
        TPeltaro A = MakeAlarm(rmMonth, 6, 30);
        A.m_Day[30] = true;
        A.m_NextAlarm = SystemTimeToSeconds(C.Fire);
        A.OnTimer(C.Fire);
        EXPECT_EQ(A.m_NextAlarm, C.Next);
        // fire again at its new time
        const std::int64_t Due = A.m_NextAlarm;
        SYSTEMTIME DueAt = At(A.m_Date.Year, A.m_Date.Month, A.m_Date.Day, 6, 30);
        ASSERT_EQ(SystemTimeToSeconds(DueAt), Due);
        A.OnTimer(DueAt);
        EXPECT_EQ(A.m_NextAlarm, C.Then);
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
    // Hours and minutes past their ranges are weighted onto the day found, the day walk itself never fails
    SetNow(At(2014, 2, 17, 9, 0));
    TPeltaro Late = MakeAlarm(rmEveryDay, 25, 75);
    Late.ResetValues();
    EXPECT_EQ(Late.m_NextAlarm, Secs(2014, 2, 17, 25, 75)) << "still ahead today";
    Late.OnTimer(At(2014, 2, 18, 2, 15));
    EXPECT_EQ(Late.m_NextAlarm, Secs(2014, 2, 19, 25, 75));
    EXPECT_EQ(Late.m_Date.Value(), 2014u + 2 * 65536 + 19 * 16777216);

    TPeltaro Weekly = MakeAlarm(rmWeekly, 48, 0);
    Weekly.m_Week[2] = true;  // Wednesday
    Weekly.OnTimer(At(2014, 2, 17, 9, 0));
    EXPECT_EQ(Weekly.m_NextAlarm, Secs(2014, 2, 19, 48, 0));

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
    A.m_NextAlarm = Secs(9999, 12, 31, 8, 0);
    const std::int64_t Days = (A.m_NextAlarm - N) / 86'400;
    EXPECT_EQ(A.GetNextTimeString(Now), QStringLiteral("%1 days, 23:00:00").arg(Days));

    SetNow(Now);
    A.m_NextAlarm = N + 61;
    EXPECT_EQ(A.GetNextTimeStringEx(), "00:01:01");
}
