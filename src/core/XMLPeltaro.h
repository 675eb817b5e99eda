#pragma once
// The typed binding of "Configures.xml": the root element Peltaro with one accessor
// pair per option element, and its Alerm children, one per alarm, wherever they stand.

#include "XMLBinding.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace peltaro {

// One alarm. Index is offered but the program neither writes nor reads it.
class TXMLAlermType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;

    std::int32_t GetIndex() const { return ChildInt("Index"); }
    QString GetName() const { return ChildText("Name"); }
    std::int32_t GetRepeat() const { return ChildInt("Repeat"); }
    std::int32_t GetHour() const { return ChildInt("Hour"); }
    std::int32_t GetMinute() const { return ChildInt("Minute"); }
    QString GetWeek() const { return ChildText("Week"); }
    QString GetDay() const { return ChildText("Day"); }
    std::int32_t GetDate() const { return ChildInt("Date"); }
    bool GetSound() const { return ChildBool("Sound"); }
    std::int32_t GetSoundIndex() const { return ChildInt("SoundIndex"); }
    std::int32_t GetSoundVolume() const { return ChildInt("SoundVolume"); }
    bool GetText() const { return ChildBool("Text"); }
    QString GetTextString() const { return ChildText("TextString"); }
    bool GetExpired() const { return ChildBool("Expired"); }
    std::int64_t GetNextAlarm() const { return ChildInt64("NextAlarm"); }

    void SetIndex(std::int32_t Value) { SetChildInt("Index", Value); }
    void SetName(const QString &Value) { SetChildText("Name", Value); }
    void SetRepeat(std::int32_t Value) { SetChildInt("Repeat", Value); }
    void SetHour(std::int32_t Value) { SetChildInt("Hour", Value); }
    void SetMinute(std::int32_t Value) { SetChildInt("Minute", Value); }
    void SetWeek(const QString &Value) { SetChildText("Week", Value); }
    void SetDay(const QString &Value) { SetChildText("Day", Value); }
    void SetDate(std::int32_t Value) { SetChildInt("Date", Value); }
    void SetSound(bool Value) { SetChildBool("Sound", Value); }
    void SetSoundIndex(std::int32_t Value) { SetChildInt("SoundIndex", Value); }
    void SetSoundVolume(std::int32_t Value) { SetChildInt("SoundVolume", Value); }
    void SetText(bool Value) { SetChildBool("Text", Value); }
    void SetTextString(const QString &Value) { SetChildText("TextString", Value); }
    void SetExpired(bool Value) { SetChildBool("Expired", Value); }
    void SetNextAlarm(std::int64_t Value) { SetChildInt64("NextAlarm", Value); }
};

// The root's child elements named Alerm, in document order, among whatever else it holds.
class TXMLAlermTypeList {
public:
    TXMLAlermTypeList(std::shared_ptr<TXMLDocument> Document, pugi::xml_node Host);

    int Count() const { return FItems.Count(); }
    // A new empty Alerm as the root's last child.
    TXMLAlermType AddAlerm() { return TXMLAlermType(FItems.Document(), FItems.Append()); }
    // A new empty Alerm that becomes item Index (0..Count).
    TXMLAlermType InsertAlerm(int Index) { return TXMLAlermType(FItems.Document(), FItems.Insert(Index)); }
    // Raises std::out_of_range outside 0..Count-1.
    TXMLAlermType AlermItem(int Index) const { return TXMLAlermType(FItems.Document(), FItems.Item(Index)); }

private:
    TXMLChildList FItems;
};

class TXMLPeltaroType : public TXMLNode {
public:
    TXMLPeltaroType(std::shared_ptr<TXMLDocument> Document, pugi::xml_node Node);

    // The format's version; an absent one reads 0.
    std::int32_t Getversion() const { return AttributeInt("version"); }
    bool GetStartUp() const { return ChildBool("StartUp"); }
    bool GetTray() const { return ChildBool("Tray"); }
    std::int32_t GetBalloonHintCount() const { return ChildInt("BalloonHintCount"); }
    std::int32_t GetBalloonHintCount1() const { return ChildInt("BalloonHintCount1"); }
    bool GetPlayTick() const { return ChildBool("PlayTick"); }
    std::int32_t GetTickIndex() const { return ChildInt("TickIndex"); }
    std::int32_t GetTickVolume() const { return ChildInt("TickVolume"); }
    bool GetAlertSound() const { return ChildBool("AlertSound"); }
    std::int32_t GetAlertSoundIndex() const { return ChildInt("AlertSoundIndex"); }
    std::int32_t GetAlertSoundVolume() const { return ChildInt("AlertSoundVolume"); }
    bool GetAlertText() const { return ChildBool("AlertText"); }
    QString GetAlertTextString() const { return ChildText("AlertTextString"); }
    bool GetClockFrame() const { return ChildBool("ClockFrame"); }
    bool GetClockExpand() const { return ChildBool("ClockExpand"); }

    void Setversion(std::int32_t Value) { SetAttributeInt("version", Value); }
    void SetStartUp(bool Value) { SetChildBool("StartUp", Value); }
    void SetTray(bool Value) { SetChildBool("Tray", Value); }
    void SetBalloonHintCount(std::int32_t Value) { SetChildInt("BalloonHintCount", Value); }
    void SetBalloonHintCount1(std::int32_t Value) { SetChildInt("BalloonHintCount1", Value); }
    void SetPlayTick(bool Value) { SetChildBool("PlayTick", Value); }
    void SetTickIndex(std::int32_t Value) { SetChildInt("TickIndex", Value); }
    void SetTickVolume(std::int32_t Value) { SetChildInt("TickVolume", Value); }
    void SetAlertSound(bool Value) { SetChildBool("AlertSound", Value); }
    void SetAlertSoundIndex(std::int32_t Value) { SetChildInt("AlertSoundIndex", Value); }
    void SetAlertSoundVolume(std::int32_t Value) { SetChildInt("AlertSoundVolume", Value); }
    void SetAlertText(bool Value) { SetChildBool("AlertText", Value); }
    void SetAlertTextString(const QString &Value) { SetChildText("AlertTextString", Value); }
    void SetClockFrame(bool Value) { SetChildBool("ClockFrame", Value); }
    void SetClockExpand(bool Value) { SetChildBool("ClockExpand", Value); }

    // Copies of this binding share the one collection, as references to one node would.
    TXMLAlermTypeList &Alerm() const { return *FAlerm; }
    int AlermCount() const { return FAlerm->Count(); }
    TXMLAlermType AlermItem(int Index) const { return FAlerm->AlermItem(Index); }

private:
    std::shared_ptr<TXMLAlermTypeList> FAlerm;
};

// Parses FileName; raises EXMLDocError naming the file when it cannot be read, is not
// well-formed or its root element is not Peltaro.
TXMLPeltaroType LoadConfiguresDocument(const QString &FileName);
// An empty document with the declaration and the root element Peltaro.
TXMLPeltaroType NewConfiguresDocument();

} // namespace peltaro
