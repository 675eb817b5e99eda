/*
 * Shows the alarms as a flat two-column table model behind a tree view and three buttons. The
 * tab's handlers read the selected row, run the editor dialog or a question, and change AlarmList
 * only through the model's AppendAlarm, DeleteAlarm and AlarmChanged, which announce each row
 * change to the view. A name typed in place reaches the model's setData, which hands it back to
 * the tab through OnEdited. RefreshNextAlarm only moves the model's generation on, so each "Next
 * Alarm" cell is formatted from the new time when it is next painted.
 */
#include "AlarmListTab.h"

#include "AlarmTypes.h"
#include "Controls.h"
#include "Editor.h"
#include "Functions.h"
#include "GraphicsSpeedButton.h"
#include "ImageResource.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <memory>

namespace peltaro {

namespace {

// These numbers serve both as the model's column indexes and as the header's section numbers.
enum TColumn { colName = 0, colNextAlarm = 1 };

// The view's own editor for a name in place, keeping a long stored name whole.
class TNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QWidget *Editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
        // Only a line editor gets the lifted length limit; any other editor the base delegate
        // makes is returned as it is.
        if (auto *Line = qobject_cast<QLineEdit *>(Editor))
            KeepWholeText(Line);
        return Editor;
    }
};

} // namespace

TAlarmListModel::TAlarmListModel(QObject *Parent) : QAbstractTableModel(Parent) {}

// A valid parent would be a cell asking for children; the list is flat, so only the root has rows.
int TAlarmListModel::rowCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : AlarmList.Count(); }

int TAlarmListModel::columnCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : 2; }

QString TAlarmListModel::NextText(int Row) const
{
    const auto R = static_cast<std::size_t>(Row);
    // A written text counts only in the generation it was stored in. With FGeneration at 3,
    // AlarmChanged on row 2 stores {text, 3} and that text shows; after the next Refresh
    // FGeneration is 4, and the row is formatted from FNow instead.
    if (R < FWritten.size() && FWritten[R].Generation == FGeneration)
        return FWritten[R].Text;
    // Before the first refresh there is no tick's time yet.
    return FGeneration == 0 ? AlarmList[Row]->GetNextTimeStringEx() : AlarmList[Row]->GetNextTimeString(FNow);
}

QVariant TAlarmListModel::data(const QModelIndex &Index, int Role) const
{
    // The row check covers an index the view still holds for a row that is gone.
    if (!Index.isValid() || Index.row() >= AlarmList.Count() || (Role != Qt::DisplayRole && Role != Qt::EditRole))
        return {};
    if (Index.column() == colNextAlarm)
        return NextText(Index.row());
    return AlarmList[Index.row()]->m_Name;
}

QVariant TAlarmListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
        return {};
    return Section == colName ? QStringLiteral("Name") : QStringLiteral("Next Alarm");
}

Qt::ItemFlags TAlarmListModel::flags(const QModelIndex &Index) const
{
    Qt::ItemFlags Flags = QAbstractTableModel::flags(Index);
    // Only the name cell can be edited; the time column stays read-only.
    if (Index.isValid() && Index.column() == colName)
        Flags |= Qt::ItemIsEditable;
    return Flags;
}

bool TAlarmListModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (!Index.isValid() || Index.column() != colName || Role != Qt::EditRole)
        return false;
    QString Text = Value.toString();
    if (OnEdited)
        OnEdited(Index.row(), Text);
    emit dataChanged(Index, Index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

void TAlarmListModel::AppendAlarm(TPeltaro *Alarm, const QString &NextText)
{
    const std::int32_t Row = AlarmList.Count();
    // The list changes between the begin and end calls, so the view never sees a row count that
    // differs from rowCount.
    beginInsertRows(QModelIndex(), Row, Row);
    AlarmList.Add(Alarm);
    Write(Row, NextText);
    endInsertRows();
}

void TAlarmListModel::DeleteAlarm(int Row)
{
    beginRemoveRows(QModelIndex(), Row, Row);
    AlarmList.Delete(Row);
    // Erasing keeps the written texts in line with the rows that move up: deleting row 1 of 3
    // moves row 2's entry to index 1.
    if (static_cast<std::size_t>(Row) < FWritten.size())
        FWritten.erase(FWritten.begin() + Row);
    endRemoveRows();
}

void TAlarmListModel::AlarmChanged(int Row, const QString &NextText)
{
    Write(Row, NextText);
    // Both columns are announced because the editor may have changed the name as well as the time.
    emit dataChanged(index(Row, colName), index(Row, colNextAlarm), {Qt::DisplayRole, Qt::EditRole});
}

void TAlarmListModel::Write(int Row, const QString &NextText)
{
    const auto R = static_cast<std::size_t>(Row);
    // Slots skipped by the resize keep the default generation, which never matches, so their rows
    // are formatted when painted.
    if (R >= FWritten.size())
        FWritten.resize(R + 1);
    FWritten[R] = {NextText, FGeneration};
}

void TAlarmListModel::Refresh(const SYSTEMTIME &Now)
{
    FNow = Now;
    ++FGeneration;
    // With no rows, index(0, ...) would be invalid, so no signal is sent; otherwise one signal
    // covers the whole time column.
    if (AlarmList.Count() > 0)
        emit dataChanged(index(0, colNextAlarm), index(AlarmList.Count() - 1, colNextAlarm), {Qt::DisplayRole});
}

AlarmListTab::AlarmListTab(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("TabSheet2"));

    FModel = new TAlarmListModel(this);
    // A rename accepted by setData comes back here to change the alarm's name.
    FModel->OnEdited = [this](int Row, QString &Text) { ListView1Edited(Row, Text); };

    ListView1 = new QTreeView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(3, 3, 396, 398);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);  // lets the view find the rows in sight without asking every row
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts with a click on an already selected row or with the platform's edit key;
    // flags limit it to the name cell.
    ListView1->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    ListView1->setModel(FModel);
    ListView1->setItemDelegate(new TNameDelegate(ListView1));
    // With the name column at 120 pixels, the stretched last section gives "Next Alarm" the rest
    // of the view's width.
    ListView1->header()->setStretchLastSection(true);
    ListView1->header()->setSectionsMovable(false);
    ListView1->header()->resizeSection(colName, 120);
    // The filter catches the Delete key on the view; see eventFilter.
    ListView1->installEventFilter(this);

    btnNew = NewImageButton(this, "btnNew", QStringLiteral("New"), QRect(3, 407, 40, 40), ImageNew);
    btnEdit = NewImageButton(this, "btnEdit", QStringLiteral("Edit"), QRect(49, 407, 40, 40), ImageEdit);
    // Edit and Delete stay disabled until the selectionChanged handler below reports a selected
    // row.
    btnEdit->setEnabled(false);
    btnDelete = NewImageButton(this, "btnDelete", QStringLiteral("Delete"), QRect(359, 407, 40, 40), ImageDelete);
    btnDelete->setEnabled(false);

    connect(btnNew, &QToolButton::clicked, this, &AlarmListTab::btnNewClick);
    connect(btnEdit, &QToolButton::clicked, this, &AlarmListTab::btnEditClick);
    connect(btnDelete, &QToolButton::clicked, this, &AlarmListTab::btnDeleteClick);
    // A double click on a row or Enter; never for the empty space below the rows.
    connect(ListView1, &QAbstractItemView::activated, this, [this] { btnEditClick(); });
    // A selected row has one index per column, so only the name column's index is used, calling
    // ListView1SelectItem once per row. Deselections run first, so when the selection moves from
    // one row to another in a single change, the buttons end up enabled.
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &Selected, const QItemSelection &Deselected) {
                for (const QModelIndex &Index : Deselected.indexes())
                    if (Index.column() == colName)
                        ListView1SelectItem(Index.row(), false);
                for (const QModelIndex &Index : Selected.indexes())
                    if (Index.column() == colName)
                        ListView1SelectItem(Index.row(), true);
            });
}

AlarmListTab::~AlarmListTab() = default;

int AlarmListTab::SelectedRow() const
{
    const QModelIndexList Rows = ListView1->selectionModel()->selectedRows(colName);
    return Rows.isEmpty() ? -1 : Rows.first().row();
}

void AlarmListTab::btnNewClick()
{
    TfrmEdit Editor(window());
    Editor.InitForm();
    if (Editor.exec() != QDialog::Accepted)
        return;
    // The unique_ptr frees the alarm if reading the editor or resetting it throws; release hands
    // it on only once its text is ready.
    auto Alarm = std::make_unique<TPeltaro>();
    Editor.GetInfo(*Alarm);
    Alarm->ResetValues();
    // The text is made before the row is added, so the new row shows its time left at once rather
    // than at the next refresh.
    const QString NextText = Alarm->GetNextTimeStringEx();
    FModel->AppendAlarm(Alarm.release(), NextText);
}

void AlarmListTab::btnEditClick()
{
    const int Row = SelectedRow();
    if (Row < 0 || Row >= AlarmList.Count())
        return;
    TPeltaro *Alarm = AlarmList[Row];
    TfrmEdit Editor(window());
    Editor.InitForm(*Alarm);
    if (Editor.exec() != QDialog::Accepted)
        return;
    // Nothing deletes an alarm behind a modal editor today; should that change, the
    // alarm is looked for again rather than written after it was freed.
    const int Index = AlarmList.IndexOf(Alarm);
    if (Index < 0)
        return;
    Editor.GetInfo(*Alarm);
    Alarm->ResetValues();
    FModel->AlarmChanged(Index, Alarm->GetNextTimeStringEx());
}

void AlarmListTab::btnDeleteClick()
{
    const int Row = SelectedRow();
    if (Row < 0 || Row >= AlarmList.Count())
        return;
    const TPeltaro *Alarm = AlarmList[Row];
    const QString Question = QStringLiteral("Delete the alarm \"%1\"?").arg(Alarm->m_Name);
    if (MsgBox(MainWindowHandle, Question, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    // The question's loop runs ticks and alerts; the alarm is taken by identity, not by row.
    const int Index = AlarmList.IndexOf(Alarm);
    if (Index < 0)
        return;
    // A WMAlarm of this alarm may still wait in the queue: its handler looks the alarm
    // up in AlarmList and ignores one that is gone, so freeing it here is safe.
    FModel->DeleteAlarm(Index);
    // The buttons are then set from whatever selection is left, so they do not act on a row that
    // took the deleted one's place.
    ListView1->selectionModel()->clearSelection();
    const bool Selected = SelectedRow() >= 0;
    btnEdit->setEnabled(Selected);
    btnDelete->setEnabled(Selected);
}

void AlarmListTab::ListView1Edited(int Item, QString &S)
{
    if (Item >= 0 && Item < AlarmList.Count())
        AlarmList[Item]->m_Name = S;
}

void AlarmListTab::ListView1SelectItem(int Item, bool Selected)
{
    (void)Item;
    // Item is not needed: with at most one selected row, both buttons follow whether a row is
    // selected.
    btnEdit->setEnabled(Selected);
    btnDelete->setEnabled(Selected);
}

void AlarmListTab::RefreshNextAlarm(const SYSTEMTIME &Now) { FModel->Refresh(Now); }

bool AlarmListTab::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ListView1 && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Delete) {
        btnDeleteClick();
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

} // namespace peltaro
