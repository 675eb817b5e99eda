#pragma once
// Alarms, the alarm list and the data the whole run shares: options, sound names,
// localized day and hour names. Also the reading and writing of the two XML files.

#include "DateTools.h"
#include "StringList.h"
#include "SystemTime.h"
#include "WinTypes.h"

#include <QString>

class QLocale;

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace peltaro {

// Raised by the schedule for a repeat mode it does not know.
class EAlarmError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Main-window message announcing a due alarm; wParam carries the TPeltaro.
constexpr UINT WMAlarm = WM_USER + 2;
// The main window's handle; OnTimer posts WMAlarm here. 0 until the window exists.
extern HWND MainWindowHandle;

// A date stored as one 32-bit word: Year in bits 0-15, Month in 16-23, Day in 24-31.
struct TAlarmDate {
    std::uint16_t Year = 0;
    std::uint8_t Month = 0;
    std::uint8_t Day = 0;

    std::uint32_t Value() const
    {
        return Year | static_cast<std::uint32_t>(Month) << 16 | static_cast<std::uint32_t>(Day) << 24;
    }
    void SetValue(std::uint32_t V)
    {
        Year = static_cast<std::uint16_t>(V & 0xFFFF);
        Month = static_cast<std::uint8_t>(V >> 16 & 0xFF);
        Day = static_cast<std::uint8_t>(V >> 24 & 0xFF);
    }
};

enum TRepeatMode : std::int32_t { rmOnce = 0, rmEveryDay = 1, rmWeekly = 2, rmMonth = 3, rmSpecifiedDate = 4 };
extern const std::array<QString, 5> RepeatNames;

class TPeltaro {
public:
    std::int32_t m_Index = 0;
    QString m_Name;
    std::int32_t m_Repeat = 0;
    std::int32_t m_Hour = 0;
    std::int32_t m_Minute = 0;
    std::array<bool, 7> m_Week{};   // 0 = Monday .. 6 = Sunday
    std::array<bool, 31> m_Day{};   // index i = day i + 1
    TAlarmDate m_Date;
    bool m_Sound = false;
    std::int32_t m_SoundIndex = 0;
    std::int32_t m_SoundVolume = 0;
    bool m_Text = false;
    QString m_TextString;
    std::int64_t m_NextAlarm = 0;
    bool m_Expired = false;

    QString GetNextTimeString(const SYSTEMTIME &LocalTime) const;
    QString GetNextTimeStringEx() const;
    void OnTimer(const SYSTEMTIME &LocalTime);
    void ResetValues();
};

class TPeltaroList {
public:
    // Takes ownership; returns the new position, which also becomes Item->m_Index.
    std::int32_t Add(TPeltaro *Item);
    void Delete(std::int32_t Index);
    // Where Item stands in the list now, or -1 when it is not (or no longer) in it. Item
    // is only compared, never followed, so a pointer to a freed alarm is fine.
    std::int32_t IndexOf(const TPeltaro *Item) const;
    std::int32_t Count() const { return static_cast<std::int32_t>(FList.size()); }
    TPeltaro *operator[](std::int32_t Index) const { return Get(Index); }
    void Clear();
    ~TPeltaroList() { Clear(); }

protected:
    TPeltaro *Get(std::int32_t Index) const { return FList[static_cast<std::size_t>(Index)].get(); }

private:
    std::vector<std::unique_ptr<TPeltaro>> FList;
};

extern TPeltaroList AlarmList;

QString IntToStr2(std::int32_t Value);
QString NewAlarmName();

struct TAppOptions {
    bool StartUp = true;
    bool Tray = true;
    bool PlayTick = true;
    std::int32_t TickIndex = 0;
    std::int32_t TickVolume = 100;
    bool AlertSound = true;
    std::int32_t AlertSoundIndex = 0;
    std::int32_t AlertSoundVolume = 100;
    bool AlertText = true;
    QString AlertTextString = QStringLiteral("Timer alarm");
};

extern TAppOptions Options;
extern std::int32_t BalloonHintCount;
extern std::int32_t BalloonHintCount1;
extern bool ClockFrame;
extern bool ClockExpand;

extern std::array<QString, 24> HourNames;
extern std::array<QString, 7> DayNames;  // Monday first

// The text of Hour (0..23) without minutes or seconds, in Locale's own 12- or 24-hour
// form ("3 PM", "15"); HourNames holds these for the system locale.
QString LocaleHourName(const QLocale &Locale, int Hour);

// Sound names: 0 and 1 are the built-in sounds, imported ones follow.
extern TStringList SoundList;

// The two XML files in DataPath and the start-up loading.
void StrToBoolArray(const QString &Text, bool *Flags, int Count);
QString BoolArrayToStr(const bool *Flags, int Count);
void LoadConfigures();
void SaveConfigures();
void LoadSoundList();
void SaveSoundList();
void LoadData();

} // namespace peltaro
