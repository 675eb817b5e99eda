#pragma once
// A SYSTEMTIME from its fields, for tests of the clock and the schedule.

#include "SystemTime.h"

inline peltaro::SYSTEMTIME MakeSystemTime(int Y, int Mo, int D, int H = 0, int Mi = 0, int S = 0, int Ms = 0,
                                          int Dow = 0)
{
    peltaro::SYSTEMTIME T{};
    T.wYear = static_cast<peltaro::WORD>(Y);
    T.wMonth = static_cast<peltaro::WORD>(Mo);
    T.wDay = static_cast<peltaro::WORD>(D);
    T.wHour = static_cast<peltaro::WORD>(H);
    T.wMinute = static_cast<peltaro::WORD>(Mi);
    T.wSecond = static_cast<peltaro::WORD>(S);
    T.wMilliseconds = static_cast<peltaro::WORD>(Ms);
    T.wDayOfWeek = static_cast<peltaro::WORD>(Dow);
    return T;
}
