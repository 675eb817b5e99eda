#pragma once
// The "Alarm Clock" tab: the alarms as a two-column list with the time left to each,
// and the buttons that add, edit and delete them. Row i of the list is alarm i of
// AlarmList, always; a row holds no reference to its alarm.

#include "SystemTime.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QTreeView;

namespace peltaro {

class TGraphicsSpeedButton;
class TPeltaro;

// The list's rows over AlarmList: row i is alarm i, and the rows are as many as the
// alarms, whoever added them. The "Next Alarm" texts are made when a row is painted,
// for the last refresh's time, so that a refresh costs the same whatever the number
// of alarms and only the rows in sight are ever formatted.
class TAlarmListModel : public QAbstractTableModel {
public:
    // Each alarm already in AlarmList shows its time left from now until the first refresh.
    explicit TAlarmListModel(QObject *Parent);

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;

    // Appends Alarm to AlarmList and its row, whose "Next Alarm" cell shows NextText.
    void AppendAlarm(TPeltaro *Alarm, const QString &NextText);
    // Deletes alarm Row from AlarmList together with its row.
    void DeleteAlarm(int Row);
    // After an edit: the row shows the alarm's name again and NextText until the next refresh.
    void AlarmChanged(int Row, const QString &NextText);
    // Every row's "Next Alarm" cell now shows its alarm's time left at Now.
    void Refresh(const SYSTEMTIME &Now);

    // Called with the row and the accepted text of an in-place rename.
    std::function<void(int Row, QString &Text)> OnEdited;

private:
    QString NextText(int Row) const;

    // Row's "Next Alarm" cell shows NextText until the next refresh.
    void Write(int Row, const QString &NextText);

    // A cell written since the last refresh shows its written text; the others are
    // made from FNow (before the first refresh, from the clock). A refresh only moves
    // FGeneration on. Kept beside the rows by the model's own changes; a row added
    // behind its back has no written text.
    struct TWritten {
        QString Text;
        std::uint64_t Generation = UINT64_MAX;  // never
    };
    std::vector<TWritten> FWritten;
    std::uint64_t FGeneration = 0;
    SYSTEMTIME FNow{};
};

class AlarmListTab : public QWidget {
public:
    // Fills the list from AlarmList.
    explicit AlarmListTab(QWidget *Parent);
    ~AlarmListTab() override;
    AlarmListTab(const AlarmListTab &) = delete;
    AlarmListTab &operator=(const AlarmListTab &) = delete;

    QTreeView *ListView1 = nullptr;
    TGraphicsSpeedButton *btnNew = nullptr;
    TGraphicsSpeedButton *btnEdit = nullptr;
    TGraphicsSpeedButton *btnDelete = nullptr;
    TAlarmListModel *Model() const { return FModel; }

    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();
    void ListView1Edited(int Item, QString &S);
    void ListView1SelectItem(int Item, bool Selected);

    // The tick's refresh, with the time the alarms were asked with.
    void RefreshNextAlarm(const SYSTEMTIME &Now);

    // The selected row, or -1.
    int SelectedRow() const;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TAlarmListModel *FModel = nullptr;
};

} // namespace peltaro
