// The "Alarm Clock" tab: rows over AlarmList, New and Edit through the editor,
// rename in place, activation, the buttons following the selection, Delete, and the
// tick's refresh in the main window, also with an alert still waiting.

#include "AlarmUiFixture.h"

#include "AlarmListTab.h"
#include "GraphicsSpeedButton.h"
#include "Main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using namespace peltaro;
using namespace alarmui;

namespace {

class AlarmTab : public AlarmUi {
protected:
    void TearDown() override
    {
        Tab.reset();
        AlarmUi::TearDown();
    }

    void MakeTab()
    {
        Tab = std::make_unique<AlarmListTab>(nullptr);
        Tab->resize(410, 457);
        Tab->show();
        QApplication::setActiveWindow(Tab.get());
    }

    QString Cell(int Row, int Column) const
    {
        return Tab->Model()->index(Row, Column).data().toString();
    }
    int Rows() const { return Tab->Model()->rowCount(); }
    QPoint RowCenter(int Row) const
    {
        return Tab->ListView1->visualRect(Tab->Model()->index(Row, 0)).center();
    }
    void Select(int Row) { QTest::mouseClick(Tab->ListView1->viewport(), Qt::LeftButton, {}, RowCenter(Row)); }
    // A double click as a mouse makes it: press, release, the double click, release.
    void DoubleClick(QPoint At)
    {
        QWidget *Viewport = Tab->ListView1->viewport();
        QTest::mouseClick(Viewport, Qt::LeftButton, {}, At);
        QTest::mouseDClick(Viewport, Qt::LeftButton, {}, At);
        QTest::mouseRelease(Viewport, Qt::LeftButton, {}, At);
    }

    std::unique_ptr<AlarmListTab> Tab;
};

} // namespace

TEST_F(AlarmTab, RowsAreTheAlarmsWhoeverAddedThem)
{
    AddAlarm(QStringLiteral("Wake"), rmEveryDay, 10, 30);
    MakeTab();
    // Added to the list without going through the tab.
    AddAlarm(QStringLiteral("Behind"), rmEveryDay, 11, 0);
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Cell(1, 0), QStringLiteral("Behind"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("02:00:00"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("01:30:00"));
}

TEST_F(AlarmTab, FilledFromTheAlarmsAtCreation)
{
    AddAlarm(QStringLiteral("Wake"), rmEveryDay, 10, 30);
    TPeltaro *Gone = AddAlarm(QStringLiteral("Gone"), rmOnce, 9, 0);
    Gone->m_NextAlarm = SystemTimeToSeconds(Clock);
    Gone->OnTimer(Clock);  // fires and expires
    AddAlarm(QStringLiteral("Weekly"), rmWeekly, 8, 0);  // Mondays at 8: next Monday
    MakeTab();

    EXPECT_EQ(Tab->objectName(), QStringLiteral("TabSheet2"));
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("Wake"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("01:30:00"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("Expired."));
    EXPECT_EQ(Cell(2, 0), QStringLiteral("Weekly"));
    EXPECT_EQ(Cell(2, 1), QStringLiteral("6 days, 23:00:00"));

    EXPECT_EQ(Tab->ListView1->objectName(), QStringLiteral("ListView1"));
    EXPECT_EQ(Tab->ListView1->geometry(), QRect(3, 3, 396, 398));
    EXPECT_EQ(Tab->Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(Tab->Model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Next Alarm"));
    QHeaderView *Header = Tab->ListView1->header();
    EXPECT_EQ(Header->sectionSize(0), 120);
    EXPECT_EQ(Header->sectionSize(0) + Header->sectionSize(1), Tab->ListView1->viewport()->width())
        << "Next Alarm fills the rest";
    EXPECT_EQ(Tab->ListView1->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(Tab->ListView1->selectionBehavior(), QAbstractItemView::SelectRows);

    struct Button {
        TGraphicsSpeedButton *Control;
        const char *Name, *Does;
        QRect Rect;
        const QImage *Image;
        bool Enabled;
    };
    for (const Button &B : {Button{Tab->btnNew, "btnNew", "New", {3, 407, 40, 40}, ImageNew, true},
                            Button{Tab->btnEdit, "btnEdit", "Edit", {49, 407, 40, 40}, ImageEdit, false},
                            Button{Tab->btnDelete, "btnDelete", "Delete", {359, 407, 40, 40}, ImageDelete, false}}) {
        EXPECT_EQ(B.Control->objectName(), QLatin1String(B.Name));
        EXPECT_EQ(B.Control->accessibleName(), QLatin1String(B.Does));
        EXPECT_EQ(B.Control->geometry(), B.Rect) << B.Name;
        EXPECT_EQ(B.Control->isEnabled(), B.Enabled) << B.Name;
        if (B.Enabled) {
            EXPECT_EQ(B.Control->CurrentImage(), B.Image) << B.Name;
        }
    }
}

TEST_F(AlarmTab, ButtonsFollowTheSelection)
{
    AddAlarm(QStringLiteral("A"));
    AddAlarm(QStringLiteral("B"));
    MakeTab();
    Select(1);
    EXPECT_EQ(Tab->SelectedRow(), 1);
    EXPECT_TRUE(Tab->btnEdit->isEnabled());
    EXPECT_TRUE(Tab->btnDelete->isEnabled());
    Select(0);
    EXPECT_TRUE(Tab->btnEdit->isEnabled()) << "moving the selection keeps them on";
    Tab->ListView1->selectionModel()->clearSelection();
    EXPECT_EQ(Tab->SelectedRow(), -1);
    EXPECT_FALSE(Tab->btnEdit->isEnabled());
    EXPECT_FALSE(Tab->btnDelete->isEnabled());
}

TEST_F(AlarmTab, NewAppendsAnUnselectedRowAndCancelAddsNothing)
{
    AddAlarm(QStringLiteral("Alarm 0"));
    MakeTab();
    Select(0);

    OnModalEditor([](TfrmEdit &E) { QTest::mouseClick(E.Button2, Qt::LeftButton); });
    QTest::mouseClick(Tab->btnNew, Qt::LeftButton);
    EXPECT_TRUE(EditorFound);
    EXPECT_EQ(AlarmList.Count(), 1);
    EXPECT_EQ(Rows(), 1);

    QWidget *Owner = nullptr;
    OnModalEditor([&Owner](TfrmEdit &E) {
        Owner = E.parentWidget();
        EXPECT_EQ(E.edName->text(), QStringLiteral("Alarm 1"));
        Choose(E.cmbHour, 11);
        Choose(E.cmbMinute, 15);
        QTest::mouseClick(E.btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(Tab->btnNew, Qt::LeftButton);
    ASSERT_TRUE(EditorFound);
    EXPECT_EQ(Owner, Tab.get()) << "owned by the window the tab sits in";
    ASSERT_EQ(AlarmList.Count(), 2);
    ASSERT_EQ(Rows(), 2);
    const TPeltaro *Added = AlarmList[1];
    EXPECT_EQ(Added->m_Name, QStringLiteral("Alarm 1"));
    EXPECT_EQ(Added->m_Index, 1);
    EXPECT_EQ(Added->m_NextAlarm, SystemTimeToSeconds(MakeSystemTime(2026, 12, 14, 11, 15)))
        << "its next time computed on adding";
    EXPECT_EQ(Cell(1, 0), QStringLiteral("Alarm 1"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("02:15:00"));
    EXPECT_EQ(Tab->SelectedRow(), 0) << "the new row is not selected";
}

TEST_F(AlarmTab, EditWritesTheSameAlarmAndCancelChangesNothing)
{
    AddAlarm(QStringLiteral("First"));
    TPeltaro *Once = AddAlarm(QStringLiteral("Once"), rmOnce, 9, 0);
    Once->m_NextAlarm = SystemTimeToSeconds(Clock);
    Once->OnTimer(Clock);
    ASSERT_TRUE(Once->m_Expired);
    MakeTab();
    EXPECT_EQ(Cell(1, 1), QStringLiteral("Expired."));

    QTest::mouseClick(Tab->btnEdit, Qt::LeftButton);  // disabled: nothing opens
    Tab->btnEditClick();                                 // and no selected row: nothing opens
    EXPECT_TRUE(Boxes.empty());

    Select(1);
    const TPeltaro Before = *Once;
    OnModalEditor([](TfrmEdit &E) {
        E.edName->setText(QStringLiteral("Changed, then cancelled"));
        QTest::keyClick(&E, Qt::Key_Escape);
    });
    QTest::mouseClick(Tab->btnEdit, Qt::LeftButton);
    ASSERT_TRUE(EditorFound);
    EXPECT_EQ(Once->m_Name, Before.m_Name);
    EXPECT_TRUE(Once->m_Expired);
    EXPECT_EQ(Cell(1, 0), QStringLiteral("Once"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("Expired."));

    OnModalEditor([](TfrmEdit &E) {
        EXPECT_EQ(E.edName->text(), QStringLiteral("Once"));
        EXPECT_EQ(E.cmbHour->currentIndex(), 9);
        Choose(E.cmbHour, 12);
        E.edName->setText(QStringLiteral("Lunch"));
        QTest::mouseClick(E.btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(Tab->btnEdit, Qt::LeftButton);
    ASSERT_TRUE(EditorFound);
    EXPECT_EQ(AlarmList.Count(), 2);
    EXPECT_EQ(AlarmList[1], Once) << "the same alarm, changed in place";
    EXPECT_EQ(Once->m_Name, QStringLiteral("Lunch"));
    EXPECT_EQ(Once->m_Hour, 12);
    EXPECT_FALSE(Once->m_Expired);
    EXPECT_EQ(Cell(1, 0), QStringLiteral("Lunch"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("03:00:00"));
}

TEST_F(AlarmTab, ActivationOpensTheEditorForThatRowOnly)
{
    AddAlarm(QStringLiteral("Top"));
    AddAlarm(QStringLiteral("Bottom"));
    MakeTab();

    QString Shown;
    OnModalEditor([&Shown](TfrmEdit &E) {
        Shown = E.edName->text();
        E.reject();
    });
    DoubleClick(RowCenter(1));
    EXPECT_TRUE(EditorFound);
    EXPECT_EQ(Shown, QStringLiteral("Bottom"));

    Shown.clear();
    Select(0);
    OnModalEditor([&Shown](TfrmEdit &E) {
        Shown = E.edName->text();
        E.reject();
    });
    QTest::keyClick(Tab->ListView1, Qt::Key_Return);
    EXPECT_TRUE(EditorFound);
    EXPECT_EQ(Shown, QStringLiteral("Top"));

    // Below the last row: no activation, no editor.
    OnModalEditor([](TfrmEdit &E) { E.reject(); });
    const QPoint Empty(50, Tab->ListView1->viewport()->height() - 10);
    ASSERT_FALSE(Tab->ListView1->indexAt(Empty).isValid());
    DoubleClick(Empty);
    QCoreApplication::processEvents();
    EXPECT_FALSE(EditorFound);
}

TEST_F(AlarmTab, RenameInPlaceTakesAnyTextEvenEmpty)
{
    AddAlarm(QStringLiteral("Alarm 0"));
    AddAlarm(QStringLiteral("Other"));
    MakeTab();
    const QString NextBefore = Cell(0, 1);

    auto Rename = [this](int Row, const QString &Text, Qt::Key Finish) {
        Tab->ListView1->setCurrentIndex(Tab->Model()->index(Row, 0));
        QTest::keyClick(Tab->ListView1, Qt::Key_F2);
        QLineEdit *Line = nullptr;
        for (QLineEdit *Open : Tab->ListView1->viewport()->findChildren<QLineEdit *>())
            if (Open->isVisible())  // a closed editor lingers until it is deleted
                Line = Open;
        ASSERT_NE(Line, nullptr);
        Line->selectAll();
        if (Text.isEmpty())
            QTest::keyClick(Line, Qt::Key_Backspace);
        else
            QTest::keyClicks(Line, Text);
        QTest::keyClick(Line, Finish);
        QCoreApplication::processEvents();  // the delegate commits from the queue
    };
    Rename(1, QStringLiteral("Other"), Qt::Key_Return);  // the same as another's? names are not compared
    Rename(0, QStringLiteral("Ignored"), Qt::Key_Escape);
    EXPECT_EQ(AlarmList[0]->m_Name, QStringLiteral("Alarm 0")) << "a cancelled edit changes nothing";
    Rename(0, QString(), Qt::Key_Return);
    EXPECT_EQ(AlarmList[0]->m_Name, QString());
    EXPECT_EQ(Cell(0, 0), QString());
    EXPECT_EQ(Cell(0, 1), NextBefore);
    EXPECT_EQ(AlarmList.Count(), 2);

    // The editor shows the empty name; OK gives the alarm the first free default name.
    OnModalEditor([](TfrmEdit &E) {
        EXPECT_EQ(E.edName->text(), QString());
        Choose(E.cmbMinute, 1);
        QTest::mouseClick(E.btnOK, Qt::LeftButton);
    });
    Select(0);
    QTest::mouseClick(Tab->btnEdit, Qt::LeftButton);
    ASSERT_TRUE(EditorFound);
    EXPECT_EQ(AlarmList[0]->m_Name, QStringLiteral("Alarm 0"));
    EXPECT_EQ(Cell(0, 0), QStringLiteral("Alarm 0"));

    // A rename reported for a row that is no alarm's is ignored.
    QString Text = QStringLiteral("x");
    Tab->ListView1Edited(2, Text);
    Tab->ListView1Edited(-1, Text);
    EXPECT_EQ(AlarmList[1]->m_Name, QStringLiteral("Other"));
}

TEST_F(AlarmTab, AStoredNameLongerThanALineEditsDefaultLimitSurvivesBothEditorsWhole)
{
    // A hand-edited file may hold a name of any length; a line edit keeps 32,767 characters
    // unless told otherwise, and whatever it holds is written back with OK or Enter. The
    // name is past 65,535 characters, so that no other 16-bit limit goes unnoticed either.
    const QString Long = QStringLiteral("tea is ready ").repeated(5'400);
    ASSERT_GT(Long.size(), 65'535);
    AddAlarm(Long);
    MakeTab();
    Select(0);

    // The alarm editor, another field changed so that OK is enabled.
    OnModalEditor([](TfrmEdit &E) {
        Choose(E.cmbMinute, 7);
        QTest::mouseClick(E.btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(Tab->btnEdit, Qt::LeftButton);
    ASSERT_TRUE(EditorFound);
    EXPECT_EQ(AlarmList[0]->m_Minute, 7);
    EXPECT_EQ(AlarmList[0]->m_Name.size(), Long.size()) << "after the alarm editor";
    EXPECT_TRUE(AlarmList[0]->m_Name == Long);

    // The view's own editor, opened and left with Enter, the name untouched.
    AlarmList[0]->m_Name = Long;
    Tab->ListView1->setCurrentIndex(Tab->Model()->index(0, 0));
    QTest::keyClick(Tab->ListView1, Qt::Key_F2);
    QLineEdit *Line = nullptr;
    for (QLineEdit *Open : Tab->ListView1->viewport()->findChildren<QLineEdit *>())
        if (Open->isVisible())
            Line = Open;
    ASSERT_NE(Line, nullptr);
    QTest::keyClick(Line, Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits from the queue
    EXPECT_EQ(AlarmList[0]->m_Name.size(), Long.size()) << "after the editor in place";
    EXPECT_TRUE(AlarmList[0]->m_Name == Long);
}

TEST_F(AlarmTab, DeleteAsksFirstAndKeepsRowsOnTheirAlarms)
{
    AddAlarm(QStringLiteral("A"), rmEveryDay, 10);
    AddAlarm(QStringLiteral("B"), rmEveryDay, 11);
    TPeltaro *C = AddAlarm(QStringLiteral("C"), rmEveryDay, 12);
    MakeTab();
    Select(1);

    Answers = {IDNO};
    QTest::mouseClick(Tab->btnDelete, Qt::LeftButton);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("Delete the alarm \"B\"?"));
    EXPECT_EQ(Boxes[0].Flags, MB_ICONQUESTION | MB_YESNO);
    EXPECT_EQ(AlarmList.Count(), 3);
    EXPECT_EQ(Rows(), 3);

    Answers = {IDYES};
    QTest::mouseClick(Tab->btnDelete, Qt::LeftButton);
    ASSERT_EQ(AlarmList.Count(), 2);
    ASSERT_EQ(Rows(), 2);
    for (int Row = 0; Row < 2; ++Row) {
        EXPECT_EQ(AlarmList[Row]->m_Index, Row);
        EXPECT_EQ(Cell(Row, 0), AlarmList[Row]->m_Name);
    }
    EXPECT_EQ(AlarmList[1], C);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("03:00:00"));
    EXPECT_EQ(Tab->SelectedRow(), -1);
    EXPECT_FALSE(Tab->btnEdit->isEnabled());
    EXPECT_FALSE(Tab->btnDelete->isEnabled());

    // The Delete key does the same; with nothing selected it asks nothing.
    Boxes.clear();
    QTest::keyClick(Tab->ListView1, Qt::Key_Delete);
    EXPECT_TRUE(Boxes.empty());
    Select(0);
    Answers = {IDYES};
    QTest::keyClick(Tab->ListView1, Qt::Key_Delete);
    ASSERT_EQ(Boxes.size(), 1u);
    ASSERT_EQ(AlarmList.Count(), 1);
    EXPECT_EQ(AlarmList[0], C);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("C"));

    // The deletion reaches the settings file at the next save, as every change does.
    SaveConfigures();
    AlarmList.Clear();
    LoadConfigures();
    ASSERT_EQ(AlarmList.Count(), 1);
    EXPECT_EQ(AlarmList[0]->m_Name, QStringLiteral("C"));
}

TEST_F(AlarmTab, RefreshShowsEveryRowForTheGivenTime)
{
    for (int I = 0; I < 500; ++I)
        AddAlarm(QStringLiteral("Alarm %1").arg(I), rmEveryDay, 10 + I % 10, I % 60);
    MakeTab();
    SYSTEMTIME Later = Clock;
    Later.wMinute = 30;
    Tab->RefreshNextAlarm(Later);
    for (int Row : {0, 1, 250, 499})
        EXPECT_EQ(Cell(Row, 1), AlarmList[Row]->GetNextTimeString(Later)) << Row;
    Tab->RefreshNextAlarm(Clock);
    EXPECT_EQ(Cell(499, 1), AlarmList[499]->GetNextTimeString(Clock));
}

namespace {

// The tab inside the main window, whose tick asks the alarms and refreshes the list
// and whose message handler alerts.
class AlarmTabInMain : public AlarmUi {
protected:
    void SetUp() override
    {
        AlarmUi::SetUp();
        TrayAvailableOverride = false;
    }
    void TearDown() override
    {
        Form.reset();
        TrayAvailableOverride.reset();
        AlarmUi::TearDown();
    }
    void MakeForm()
    {
        Form = std::make_unique<TfrmQuorinexPeltaro>();
        Form->Timer1->stop();  // the test ticks by hand
        Tab = Form->AlarmClock;
        Form->PageControl1->setCurrentWidget(Tab);
        Form->show();
    }
    void SelectRow(int Row)
    {
        Tab->ListView1->selectionModel()->select(Tab->Model()->index(Row, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    std::vector<QString> BoxTexts() const
    {
        std::vector<QString> Texts;
        for (const ShownBox &B : Boxes)
            Texts.push_back(B.Text);
        return Texts;
    }

    std::unique_ptr<TfrmQuorinexPeltaro> Form;
    AlarmListTab *Tab = nullptr;
};

} // namespace

TEST_F(AlarmTabInMain, TickRefreshesTheListWithTheTimeTheAlarmsWereAskedWith)
{
    AddAlarm(QStringLiteral("Soon"), rmEveryDay, 9, 30);
    MakeForm();
    ASSERT_EQ(Form->TabSheet2, Tab);
    EXPECT_EQ(Tab->Model()->index(0, 1).data().toString(), QStringLiteral("00:30:00"));

    // Every reading after the first is an hour later: only a second reading could
    // make the alarm look due or its cell look expired.
    int Readings = 0;
    SetLocalTimeHook([&Readings](SYSTEMTIME &T) {
        T = Monday9();
        T.wSecond = 10;
        if (Readings++ > 0)
            T.wHour = 10;
    });
    Form->Timer1Timer();
    EXPECT_EQ(Readings, 1);
    EXPECT_FALSE(AlarmList[0]->m_Expired);
    EXPECT_EQ(Tab->Model()->index(0, 1).data().toString(), QStringLiteral("00:29:50"));
}

TEST_F(AlarmTabInMain, DeletingAnAlarmBetweenItsTickAndItsAlertAlertsNothing)
{
    TPeltaro *Due = AddAlarm(QStringLiteral("Due"), rmEveryDay, 9, 0);
    Due->m_NextAlarm = SystemTimeToSeconds(Clock);
    AddAlarm(QStringLiteral("Later"), rmEveryDay, 18, 0);
    MakeForm();

    Form->Timer1Timer();  // posts the alert of "Due"
    SelectRow(0);
    Answers = {IDYES};
    Tab->btnDeleteClick();
    ASSERT_EQ(AlarmList.Count(), 1);

    // A new alarm made before the waiting alert is handled, perhaps where the deleted one
    // lay: the editor's own loop handles the alert first, and it finds nothing to alert.
    OnModalEditor([](TfrmEdit &E) { QTest::mouseClick(E.btnOK, Qt::LeftButton); });
    Tab->btnNewClick();
    ASSERT_TRUE(EditorFound);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(AlarmList.Count(), 2);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("Delete the alarm \"Due\"?")}) << "no alert text";
    EXPECT_EQ(ActiveAlarmPlayer, nullptr);
    EXPECT_EQ(Output.OpenCalls(), 0) << "no alert sound";
}

TEST_F(AlarmTabInMain, DeletingAnAlarmWhileItsAlertBoxIsOpen)
{
    // Two alarms due in one tick. While the first one's box is open, that alarm is
    // deleted; the handler read its fields before the box and touches it no more, and
    // the second alarm's alert follows.
    TPeltaro *First = AddAlarm(QStringLiteral("First"), rmEveryDay, 9, 0);
    TPeltaro *Second = AddAlarm(QStringLiteral("Second"), rmEveryDay, 9, 0);
    First->m_NextAlarm = Second->m_NextAlarm = SystemTimeToSeconds(Clock);
    MakeForm();
    OnBox = [this](const QString &Text) {
        if (Text != QStringLiteral("First rings"))
            return;
        EXPECT_NE(ActiveAlarmPlayer, nullptr) << "its sound plays under its box";
        SelectRow(0);
        Answers.push_front(IDYES);  // the question's answer; the alert box took its own
        Tab->btnDeleteClick();
    };
    Form->Timer1Timer();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{QStringLiteral("First rings"), QStringLiteral("Delete the alarm \"First\"?"),
                                                QStringLiteral("Second rings")}));
    ASSERT_EQ(AlarmList.Count(), 1);
    EXPECT_EQ(AlarmList[0], Second);
    EXPECT_EQ(Output.OpenCalls(), 2) << "both sounds started";
    EXPECT_EQ(Tab->Model()->index(0, 0).data().toString(), QStringLiteral("Second"));
}
