#include "AlarmTypes.h"

#include "MessageWindow.h"

namespace peltaro {

HWND MainWindowHandle = 0;

const std::array<QString, 5> RepeatNames = {
    QStringLiteral("Once"), QStringLiteral("Every day"), QStringLiteral("Weekly"), QStringLiteral("Month"),
    QStringLiteral("Specified date"),
};

TPeltaroList AlarmList;
TAppOptions Options;
std::int32_t BalloonHintCount = 0;
std::int32_t BalloonHintCount1 = 0;
bool ClockFrame = false;
bool ClockExpand = false;
std::array<QString, 24> HourNames;
std::array<QString, 7> DayNames;
TStringList SoundList;

std::int32_t TPeltaroList::Add(TPeltaro *Item)
{
    const std::int32_t Position = Count();
    FList.emplace_back(Item);
    Item->m_Index = Position;
    return Position;
}

void TPeltaroList::Delete(std::int32_t Index)
{
    FList.erase(FList.begin() + Index);
    for (std::int32_t I = Index; I < Count(); ++I)
        FList[static_cast<std::size_t>(I)]->m_Index = I;
}

std::int32_t TPeltaroList::IndexOf(const TPeltaro *Item) const
{
    for (std::int32_t I = 0; I < Count(); ++I)
        if (Get(I) == Item)
            return I;
    return -1;
}

void TPeltaroList::Clear()
{
    for (auto &Item : FList)  // in list order
        Item.reset();
    FList.clear();
}

QString IntToStr2(std::int32_t Value)
{
    return Value >= 10 ? QString::number(Value) : QStringLiteral("0") + QString::number(Value);
}

QString NewAlarmName()
{
    QString Name;
    for (int I = 0; I < 1000; ++I) {
        Name = QStringLiteral("Alarm %1").arg(I);
        bool Taken = false;
        for (std::int32_t J = 0; J < AlarmList.Count() && !Taken; ++J)
            Taken = AlarmList[J]->m_Name == Name;
        if (!Taken)
            return Name;
    }
    return Name;  // all taken: the last one, as the editor expects
}

namespace {

// Today's reading with its weekday taken from the date itself.
SYSTEMTIME Today(const SYSTEMTIME &LocalTime)
{
    SYSTEMTIME Day{};
    Day.wYear = LocalTime.wYear;
    Day.wMonth = LocalTime.wMonth;
    Day.wDay = LocalTime.wDay;
    FILETIME Time = 0;
    if (SystemTimeToFileTime(Day, Time))
        FileTimeToSystemTime(Time, Day);
    return Day;
}

bool IsKnownRepeat(std::int32_t Repeat) { return static_cast<std::uint32_t>(Repeat) <= rmSpecifiedDate; }

[[noreturn]] void RaiseRepeatError() { throw EAlarmError("Error Message"); }

// The alarm's time of day in minutes after midnight. An hour or minute outside its
// range, which only a hand-edited settings file holds, counts as that many minutes
// taken modulo one day: hour -1 is 23:00, hour 25 is 01:00, minute 90 is 01:30. So
// every alarm falls on a real time of day, and a day search after a firing always
// leads past the tick that fired it: the alarm fires once per due day, never at every
// tick (hour -1 weighted onto tomorrow's date would be 23:00 today again) and never
// skips a day (hour 25 weighted onto tomorrow would be the day after).
std::int64_t MinuteOfDay(const TPeltaro &Alarm)
{
    constexpr std::int64_t MinutesPerDay = 24 * 60;
    const std::int64_t Minutes = std::int64_t{Alarm.m_Hour} * 60 + Alarm.m_Minute;
    return (Minutes % MinutesPerDay + MinutesPerDay) % MinutesPerDay;
}

// The alarm's time of day on a date.
std::int64_t AlarmTimeOn(const TPeltaro &Alarm, std::int64_t Year, std::int64_t Month, std::int64_t Day)
{
    return DateToSeconds(Year, Month, Day, 0, MinuteOfDay(Alarm), 0);
}

// Steps day by day from Day for at most Steps days and stops early on the first day
// IsTicked accepts (the last day is taken all the same). Returns false when not even
// one step could be made: Day is the calendar's last (or not a date at all), and the
// alarm keeps Day's time.
template <typename Ticked>
bool SearchDay(TPeltaro &Alarm, const SYSTEMTIME &Day, int Steps, Ticked IsTicked)
{
    SYSTEMTIME Work{};
    Work.wYear = Day.wYear;
    Work.wMonth = Day.wMonth;
    Work.wDay = Day.wDay;
    bool Moved = false;
    for (int Step = 0; Step < Steps; ++Step) {
        SYSTEMTIME Next;
        if (!IncSystemTime(Work, Next, 86'400))
            break;  // the end of the calendar: keep the last day reached
        Work = Next;
        Moved = true;
        if (IsTicked(Work))
            break;
    }
    Alarm.m_Date.Year = Work.wYear;
    Alarm.m_Date.Month = static_cast<std::uint8_t>(Work.wMonth);
    Alarm.m_Date.Day = static_cast<std::uint8_t>(Work.wDay);
    Alarm.m_NextAlarm = AlarmTimeOn(Alarm, Work.wYear, Work.wMonth, Work.wDay);
    return Moved;
}

bool WeekdayTicked(const TPeltaro &Alarm, const SYSTEMTIME &Day)
{
    return Alarm.m_Week[(Day.wDayOfWeek + 6u) % 7u];
}

bool MonthDayTicked(const TPeltaro &Alarm, const SYSTEMTIME &Day)
{
    return Day.wDay >= 1 && Day.wDay <= 31 && Alarm.m_Day[Day.wDay - 1u];
}

// After a firing, or when today no longer qualifies: the next day by the alarm's mode.
// False when there is no later day to move to.
bool ScheduleAfter(TPeltaro &Alarm, const SYSTEMTIME &Day)
{
    switch (Alarm.m_Repeat) {
    case rmOnce:
    case rmEveryDay:
        return SearchDay(Alarm, Day, 1, [](const SYSTEMTIME &) { return true; });
    case rmWeekly:
        return SearchDay(Alarm, Day, 7, [&](const SYSTEMTIME &D) { return WeekdayTicked(Alarm, D); });
    case rmMonth: {
        // A ticked day of the month comes within 62 days (the 31st after 31 August is 61
        // days on). With no day ticked at all the alarm falls due every 31 days.
        bool AnyTicked = false;
        for (bool Ticked : Alarm.m_Day)
            AnyTicked = AnyTicked || Ticked;
        return SearchDay(Alarm, Day, AnyTicked ? 62 : 31,
                         [&](const SYSTEMTIME &D) { return MonthDayTicked(Alarm, D); });
    }
    default:
        return false;
    }
}

} // namespace

void TPeltaro::ResetValues()
{
    m_Expired = false;
    SYSTEMTIME LocalTime;
    GetLocalTime(LocalTime);
    const std::int64_t Now = SystemTimeToSeconds(LocalTime);
    const SYSTEMTIME Day = Today(LocalTime);
    if (!IsKnownRepeat(m_Repeat))
        RaiseRepeatError();

    const std::int64_t TodayAt = AlarmTimeOn(*this, Day.wYear, Day.wMonth, Day.wDay);
    if (m_Repeat == rmSpecifiedDate) {
        m_NextAlarm = AlarmTimeOn(*this, m_Date.Year, m_Date.Month, m_Date.Day);
        return;
    }
    m_NextAlarm = TodayAt;
    bool KeepToday = false;
    switch (m_Repeat) {
    case rmOnce:
        KeepToday = TodayAt > Now;
        if (KeepToday) {
            m_Date.Year = Day.wYear;
            m_Date.Month = static_cast<std::uint8_t>(Day.wMonth);
            m_Date.Day = static_cast<std::uint8_t>(Day.wDay);
        }
        break;
    case rmEveryDay:
        KeepToday = TodayAt >= Now;
        break;
    case rmWeekly:
        KeepToday = TodayAt >= Now && WeekdayTicked(*this, Day);
        break;
    case rmMonth:
        KeepToday = TodayAt >= Now && MonthDayTicked(*this, Day);
        break;
    }
    if (!KeepToday)
        ScheduleAfter(*this, Day);
}

void TPeltaro::OnTimer(const SYSTEMTIME &LocalTime)
{
    if (m_Expired)
        return;
    if (SystemTimeToSeconds(LocalTime) < m_NextAlarm)
        return;
    PostMessage(MainWindowHandle, WMAlarm, reinterpret_cast<WPARAM>(this), 0);
    if (!IsKnownRepeat(m_Repeat))
        RaiseRepeatError();
    // On the calendar's last day there is no later day: rather than stay due and fire at
    // every tick, the alarm expires.
    if (m_Repeat == rmOnce || m_Repeat == rmSpecifiedDate || !ScheduleAfter(*this, Today(LocalTime)))
        m_Expired = true;
}

QString TPeltaro::GetNextTimeString(const SYSTEMTIME &LocalTime) const
{
    const std::int64_t Now = SystemTimeToSeconds(LocalTime);
    if (m_NextAlarm <= Now)
        return QStringLiteral("Expired.");
    // Every row of the list is refreshed every second, so the text is put
    // together by hand rather than through the general formatter.
    // The time that really passes: the alarm is due by the wall clock, so a change to or
    // from daylight saving time in between lengthens or shortens the wait.
    // Unsigned: the difference is positive and fits, however far apart the two ends lie.
    const std::uint64_t Left = static_cast<std::uint64_t>(m_NextAlarm) - static_cast<std::uint64_t>(Now) +
                               static_cast<std::uint64_t>(ZoneShift(Now, m_NextAlarm));
    const std::uint64_t Days = Left / 86'400;
    const std::uint64_t Rest = Left % 86'400;
    char Text[48];
    char *P = Text;
    if (Days == 1) {
        for (const char *S = "1 day, "; *S; ++S)
            *P++ = *S;
    } else if (Days > 1) {
        char Digits[20];
        int N = 0;
        for (std::uint64_t D = Days; D > 0; D /= 10)
            Digits[N++] = static_cast<char>('0' + D % 10);
        while (N > 0)
            *P++ = Digits[--N];
        for (const char *S = " days, "; *S; ++S)
            *P++ = *S;
    }
    const std::uint64_t Parts[3] = {Rest / 3'600, Rest / 60 % 60, Rest % 60};
    for (int I = 0; I < 3; ++I) {
        if (I > 0)
            *P++ = ':';
        *P++ = static_cast<char>('0' + Parts[I] / 10);  // each part is below 60, as IntToStr2 would pad it
        *P++ = static_cast<char>('0' + Parts[I] % 10);
    }
    return QString::fromLatin1(Text, static_cast<qsizetype>(P - Text));
}

QString TPeltaro::GetNextTimeStringEx() const
{
    SYSTEMTIME LocalTime;
    GetLocalTime(LocalTime);
    return GetNextTimeString(LocalTime);
}

} // namespace peltaro
