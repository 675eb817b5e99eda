// The two XML files of the data folder and the loading of the shared data at start-up.
#include "AlarmTypes.h"
#include "Functions.h"
#include "XMLPeltaro.h"
#include "XMLSoundList.h"

#include <QFileInfo>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <memory>
#include <vector>

namespace peltaro {

namespace {

// DataPath already ends in a slash, as InitPaths sets it, so the file name is appended directly;
// before InitPaths runs, DataPath is empty and the name stays relative.
QString ConfiguresFile() { return DataPath + QStringLiteral("Configures.xml"); }
QString SoundListFile() { return DataPath + QStringLiteral("SoundList.xml"); }

// The locale's short time format reduced to its hour and day-period fields: each
// minute, second, millisecond or zone field goes together with the separator that
// leads to it ("h:mm:ss AP" becomes "h AP", "HH:mm" becomes "HH").
QString HourOnlyFormat(const QString &Format)
{
    // One run of the format: a quoted literal, a run of one repeated field letter, or plain
    // separator text.
    struct TPiece {
        QString Raw;
        QChar Field;  // null for literal text
    };
    const QStringView FieldLetters = u"hHmszaApPt";
    std::vector<TPiece> Pieces;
    for (qsizetype I = 0; I < Format.size();) {
        const QChar C = Format[I];
        qsizetype J = I + 1;
        // A quoted literal runs to its closing quote; a doubled quote inside it is an escaped
        // quote and does not end it.
        if (C == QLatin1Char('\'')) {
            while (J < Format.size()) {
                if (Format[J] == QLatin1Char('\'')) {
                    if (J + 1 < Format.size() && Format[J + 1] == QLatin1Char('\'')) {
                        J += 2;
                        continue;
                    }
                    ++J;
                    break;
                }
                ++J;
            }
            Pieces.push_back({Format.mid(I, J - I), QChar()});
        } else if (FieldLetters.contains(C)) {
            // Repeats of one letter form one field ("HH", "mm"); "AP" becomes two pieces, "A" and
            // "P", which stay side by side.
            while (J < Format.size() && Format[J] == C)
                ++J;
            Pieces.push_back({Format.mid(I, J - I), C});
        } else {
            while (J < Format.size() && Format[J] != QLatin1Char('\'') && !FieldLetters.contains(Format[J]))
                ++J;
            Pieces.push_back({Format.mid(I, J - I), QChar()});
        }
        I = J;
    }

    std::vector<TPiece> Kept;
    bool DropLiterals = false;  // after a dropped field that no kept field precedes
    // Trace of "h:mm:ss AP": "h" and ":" are kept; "mm" pops that ":"; the next ":" is kept and
    // "ss" pops it; " ", "A" and "P" are kept, giving "h AP".
    for (const TPiece &P : Pieces) {
        if (P.Field.isNull()) {
            if (!DropLiterals)
                Kept.push_back(P);
            continue;
        }
        // Minute, second, millisecond and zone fields are dropped. If a kept field comes before
        // them, the separators just kept are removed. If not, the separators after them are
        // skipped until the next kept field, so "mm:HH" gives "HH".
        if (QStringView(u"mszt").contains(P.Field)) {
            const bool FieldBefore =
                std::any_of(Kept.begin(), Kept.end(), [](const TPiece &K) { return !K.Field.isNull(); });
            if (FieldBefore) {
                while (!Kept.empty() && Kept.back().Field.isNull())
                    Kept.pop_back();
            } else {
                DropLiterals = true;
            }
            continue;
        }
        DropLiterals = false;
        Kept.push_back(P);
    }
    QString Result;
    for (const TPiece &P : Kept)
        Result += P.Raw;
    return Result;
}

} // namespace

QString LocaleHourName(const QLocale &Locale, int Hour)
{
    // The hour is formatted at minute zero; trimmed() removes any blank left at either end by a
    // dropped field's separator.
    return Locale.toString(QTime(Hour, 0), HourOnlyFormat(Locale.timeFormat(QLocale::ShortFormat))).trimmed();
}

void StrToBoolArray(const QString &Text, bool *Flags, int Count)
{
    // Characters past the end of Text give false, and any character other than '1' gives false, so
    // "101" with Count 7 gives true, false, true and then four false.
    for (int I = 0; I < Count; ++I)
        Flags[I] = I < Text.size() && Text[I] == QLatin1Char('1');
}

QString BoolArrayToStr(const bool *Flags, int Count)
{
    // The string is always exactly Count characters long, one '0' or '1' per flag, which
    // StrToBoolArray reads back.
    QString Text(Count, QLatin1Char('0'));
    for (int I = 0; I < Count; ++I)
        if (Flags[I])
            Text[I] = QLatin1Char('1');
    return Text;
}

void LoadConfigures()
{
    const QString FileName = ConfiguresFile();
    // Without the file, Options and the globals keep their defaults and no alarm is added.
    if (!QFileInfo::exists(FileName))
        return;
    const TXMLPeltaroType Root = LoadConfiguresDocument(FileName);
    // A file of another format version is left for the next save to replace.
    if (Root.Getversion() != 1)
        return;

    Options.StartUp = Root.GetStartUp();
    Options.Tray = Root.GetTray();
    BalloonHintCount = Root.GetBalloonHintCount();
    BalloonHintCount1 = Root.GetBalloonHintCount1();
    Options.PlayTick = Root.GetPlayTick();
    Options.TickIndex = Root.GetTickIndex();
    Options.TickVolume = Root.GetTickVolume();
    Options.AlertSound = Root.GetAlertSound();
    Options.AlertSoundIndex = Root.GetAlertSoundIndex();
    Options.AlertSoundVolume = Root.GetAlertSoundVolume();
    Options.AlertText = Root.GetAlertText();
    Options.AlertTextString = Root.GetAlertTextString();
    ClockFrame = Root.GetClockFrame();
    ClockExpand = Root.GetClockExpand();

    const int Count = Root.AlermCount();
    for (int I = 0; I < Count; ++I) {
        const TXMLAlermType Item = Root.AlermItem(I);
        auto Alarm = std::make_unique<TPeltaro>();
        Alarm->m_Index = I;
        Alarm->m_Name = Item.GetName();
        Alarm->m_Repeat = Item.GetRepeat();
        Alarm->m_Hour = Item.GetHour();
        Alarm->m_Minute = Item.GetMinute();
        // Week and day flags are stored as strings of '0' and '1', one character per index of
        // m_Week or m_Day.
        StrToBoolArray(Item.GetWeek(), Alarm->m_Week.data(), static_cast<int>(Alarm->m_Week.size()));
        StrToBoolArray(Item.GetDay(), Alarm->m_Day.data(), static_cast<int>(Alarm->m_Day.size()));
        // The date is stored as the packed 32-bit word of TAlarmDate, passed through a signed int;
        // SetValue unpacks year, month and day again.
        Alarm->m_Date.SetValue(static_cast<std::uint32_t>(Item.GetDate()));
        Alarm->m_Sound = Item.GetSound();
        Alarm->m_SoundIndex = Item.GetSoundIndex();
        Alarm->m_SoundVolume = Item.GetSoundVolume();
        Alarm->m_Text = Item.GetText();
        Alarm->m_TextString = Item.GetTextString();
        Alarm->m_NextAlarm = Item.GetNextAlarm();
        Alarm->m_Expired = Item.GetExpired();
        // release() hands ownership to AlarmList; Add also sets m_Index to the list position.
        AlarmList.Add(Alarm.release());
    }
}

void SaveConfigures()
{
    TXMLPeltaroType Root = NewConfiguresDocument();
    // Version 1 is the only version LoadConfigures accepts.
    Root.Setversion(1);
    Root.SetStartUp(Options.StartUp);
    Root.SetTray(Options.Tray);
    Root.SetBalloonHintCount(BalloonHintCount);
    Root.SetBalloonHintCount1(BalloonHintCount1);
    Root.SetPlayTick(Options.PlayTick);
    Root.SetTickIndex(Options.TickIndex);
    Root.SetTickVolume(Options.TickVolume);
    Root.SetAlertSound(Options.AlertSound);
    Root.SetAlertSoundIndex(Options.AlertSoundIndex);
    Root.SetAlertSoundVolume(Options.AlertSoundVolume);
    Root.SetAlertText(Options.AlertText);
    Root.SetAlertTextString(Options.AlertTextString);
    Root.SetClockFrame(ClockFrame);
    Root.SetClockExpand(ClockExpand);
    Root.OwnerDocument()->SetEncoding("UTF-8");

    // A long alarm list goes to the file while it is built and is never held whole:
    // each finished stretch of elements is written and leaves the memory.
    constexpr std::int32_t Stretch = 64;
    TXMLFileWriter Writer(Root.OwnerDocument(), ConfiguresFile());
    for (std::int32_t I = 0; I < AlarmList.Count(); ++I) {
        const TPeltaro &Alarm = *AlarmList[I];
        TXMLAlermType Item = Root.Alerm().AddAlerm();
        Item.SetName(Alarm.m_Name);
        Item.SetRepeat(Alarm.m_Repeat);
        Item.SetHour(Alarm.m_Hour);
        Item.SetMinute(Alarm.m_Minute);
        Item.SetWeek(BoolArrayToStr(Alarm.m_Week.data(), static_cast<int>(Alarm.m_Week.size())));
        Item.SetDay(BoolArrayToStr(Alarm.m_Day.data(), static_cast<int>(Alarm.m_Day.size())));
        Item.SetDate(static_cast<std::int32_t>(Alarm.m_Date.Value()));
        Item.SetSound(Alarm.m_Sound);
        Item.SetSoundIndex(Alarm.m_SoundIndex);
        Item.SetSoundVolume(Alarm.m_SoundVolume);
        Item.SetText(Alarm.m_Text);
        Item.SetTextString(Alarm.m_TextString);
        Item.SetNextAlarm(Alarm.m_NextAlarm);
        Item.SetExpired(Alarm.m_Expired);
        // Writes after every 64th alarm (I = 63, 127, ...); with 130 alarms, two stretches are
        // written here and the last two alarms are left to Commit.
        if (I % Stretch == Stretch - 1)
            Writer.WriteChildren();
    }
    Writer.Commit();
}

void LoadSoundList()
{
    const QString FileName = SoundListFile();
    if (!QFileInfo::exists(FileName))
        return;
    const TXMLAlermSoundsType Sounds = LoadSoundListDocument(FileName);
    // Names are appended after whatever SoundList already holds; LoadData puts the two built-in
    // names there first, so imported sounds start at index 2.
    for (int I = 0; I < Sounds.Count(); ++I)
        SoundList.Add(Sounds.GetSound(I));
}

void SaveSoundList()
{
    TXMLAlermSoundsType Sounds = NewSoundListDocument();
    // The two built-in sounds are never stored.
    for (int I = 2; I < SoundList.Count(); ++I)
        Sounds.AddSound(SoundList[I]);
    Sounds.OwnerDocument()->SetEncoding("UTF-8");
    Sounds.OwnerDocument()->SaveToFile(SoundListFile());
}

void LoadData()
{
    const QLocale Locale = QLocale::system();
    // HourNames is indexed by hour 0..23 and follows the system locale's 12- or 24-hour form.
    for (int H = 0; H < 24; ++H)
        HourNames[static_cast<std::size_t>(H)] = LocaleHourName(Locale, H);
    for (int I = 0; I < 7; ++I)  // Qt counts Monday as day 1, the order DayNames keeps
        DayNames[static_cast<std::size_t>(I)] = Locale.standaloneDayName(I + 1, QLocale::LongFormat);

    // The sound names are complete before any alarm or option that points into them is read.
    SoundList.Clear();
    SoundList.Add(QStringLiteral("Default(%1)").arg(1));
    SoundList.Add(QStringLiteral("Default(%1)").arg(2));
    LoadSoundList();

    // Cleared so that loaded alarms do not append to earlier ones, and each alarm's position
    // equals its place in the file.
    AlarmList.Clear();
    LoadConfigures();
}

} // namespace peltaro
