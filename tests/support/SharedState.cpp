/*
 * Puts the run's shared globals back to a fresh start: both players stopped, no alarms, default
 * options, and the sound list refilled with its two built-in names.
 */
#include "SharedState.h"

#include "AlarmPlayer.h"
#include "AlarmTypes.h"
#include "TickPlayer.h"

void ResetSharedState()
{
    using namespace peltaro;
    StopAlarmSound();
    StopTickPlayer();
    TickTimerReceiver = nullptr;
    Options = TAppOptions{};
    BalloonHintCount = 0;
    BalloonHintCount1 = 0;
    ClockFrame = false;
    ClockExpand = false;
    AlarmList.Clear();
    SoundList.Clear();
    SoundList.Add(QStringLiteral("Default(1)"));
    SoundList.Add(QStringLiteral("Default(2)"));
    DayNames = {};
    HourNames = {};
}
