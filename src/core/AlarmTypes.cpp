#include "AlarmTypes.h"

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
    const std::int32_t Position = FCount;
    ++FCount;
    FList.resize(static_cast<std::size_t>(FCount));
    FList[static_cast<std::size_t>(Position)].reset(Item);
    Item->m_Index = Position;
    return Position;
}

void TPeltaroList::Delete(std::int32_t Index)
{
    FList.erase(FList.begin() + Index);
    --FCount;
    for (std::int32_t I = Index; I < FCount; ++I)
        FList[static_cast<std::size_t>(I)]->m_Index = I;
}

void TPeltaroList::Clear()
{
    for (auto &Item : FList)  // in list order
        Item.reset();
    FList.clear();
    FCount = 0;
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

} // namespace peltaro
