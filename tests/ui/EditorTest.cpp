// The alarm editor: its controls, the width by mode, the OK rules, the coupling of
// the two alert kinds, what InitForm shows and what GetInfo writes, and the preview.

#include "AlarmUiFixture.h"

#include "GraphicsSpeedButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

using namespace peltaro;
using namespace alarmui;

namespace {

// Fixture giving each test one parentless editor, built on the fixture's shared state; the tests
// drive it through Choose, clicks and direct setters and read its controls back.
class Editor : public AlarmUi {
protected:
    void SetUp() override
    {
        AlarmUi::SetUp();
        // Built only after AlarmUi::SetUp, because the dialog fills its lists and date limit from
        // what that step sets. For example, cmbHour item 13 reads "h13", cmbSound ends with
        // "Rain", and the picker's first day is the frozen clock's 14 December 2026.
        Dialog = std::make_unique<TfrmEdit>(nullptr);
    }
    void TearDown() override
    {
        // The dialog goes first, while the shared state it was built on is still in place; freeing
        // it also ends any preview it still plays, as the last part of the closing test shows.
        Dialog.reset();
        AlarmUi::TearDown();
    }

    // Counts checked items in CheckListBox1, whichever list the mode filled it with: 7 days or 31
    // month days. Each comparison adds 0 or 1.
    int Ticked() const
    {
        int Count = 0;
        for (int I = 0; I < Dialog->CheckListBox1->count(); ++I)
            Count += Dialog->CheckListBox1->item(I)->checkState() == Qt::Checked;
        return Count;
    }
    // Sets the check state from code rather than by a click; the tests rely on the dialog reacting
    // to the item change itself, for example by enabling OK.
    void Tick(int Item, bool On)
    {
        Dialog->CheckListBox1->item(Item)->setCheckState(On ? Qt::Checked : Qt::Unchecked);
    }

    // The controls the Tab key visits from the name on, as many as Count.
    std::vector<QWidget *> TabWalk(std::size_t Count)
    {
        // Shown and made active, since a hidden or inactive window has no focus widget for Tab to
        // move from.
        Dialog->show();
        QApplication::setActiveWindow(Dialog.get());
        Dialog->edName->setFocus();
        std::vector<QWidget *> Visited;
        for (std::size_t I = 0; I < Count; ++I) {
            // The first visit records the name box, because the walk starts there.
            QWidget *W = QApplication::focusWidget();
            // Climbs to a direct child of the dialog; if focus has left the dialog, W ends as
            // nullptr and that is recorded, so the comparison fails visibly.
            while (W != nullptr && W->parentWidget() != Dialog.get())
                W = W->parentWidget();  // the edit inside a date picker stands for the picker
            Visited.push_back(W);
            // The key goes to the widget that really holds focus, such as the picker's inner edit,
            // not to the climbed-to control.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Hidden again so that the next mode's Choose starts from the state the test created.
        Dialog->hide();
        return Visited;
    }

    // Owned here and freed in TearDown, so a test that fails midway still releases it.
    std::unique_ptr<TfrmEdit> Dialog;
};

// An alarm whose three day fields all hold something, so that a write to the wrong
// one shows.
TPeltaro StoredAlarm(int Repeat)
{
    TPeltaro A;
    A.m_Name = QStringLiteral("Stored");
    A.m_Repeat = Repeat;
    A.m_Hour = 7;
    A.m_Minute = 45;
    // Ticks Tuesday and Thursday, indexes 1 and 3, with DayNames starting on Monday.
    A.m_Week = {false, true, false, true, false, false, false};
    // The 5th and the 31st of the month, the first and the last of these two at indexes 4 and 30.
    A.m_Day[4] = A.m_Day[30] = true;
    // 9 March 2027 lies after the frozen clock's day, so the picker can show it as stored.
    A.m_Date.Year = 2027;
    A.m_Date.Month = 3;
    A.m_Date.Day = 9;
    A.m_Sound = true;
    A.m_SoundIndex = 2;
    A.m_SoundVolume = 35;
    A.m_Text = true;
    A.m_TextString = QStringLiteral("line one\nline two");
    // Non-default values here let GetInfo's tests show that these three fields pass through
    // untouched.
    A.m_NextAlarm = 1234;
    A.m_Index = 17;
    A.m_Expired = true;
    return A;
}

} // namespace

TEST_F(Editor, CreatedWithTheControlsInPlace)
{
    EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("Quorinex Peltaro"));
    // 359 is the narrow width; the right-hand column starts at x 359, just outside it.
    EXPECT_EQ(Dialog->width(), 359);
    EXPECT_EQ(Dialog->height(), 370);
    struct Place {
        QWidget *Control;
        const char *Name;
        QRect Rect;
    };
    // Rectangles are in the dialog's own coordinates; the list and the picker share a place
    // because only one of them shows at a time.
    const Place Places[] = {
        {Dialog->edName, "edName", {16, 30, 312, 21}},         {Dialog->cmbRepeat, "cmbRepeat", {16, 84, 145, 21}},
        {Dialog->cmbHour, "cmbHour", {184, 84, 64, 21}},       {Dialog->cmbMinute, "cmbMinute", {264, 84, 64, 21}},
        {Dialog->cbxSound, "cbxSound", {16, 128, 150, 17}},    {Dialog->cmbSound, "cmbSound", {32, 151, 263, 21}},
        {Dialog->btnBrowse, "btnBrowse", {301, 149, 27, 25}},  {Dialog->tbVolume, "tbVolume", {80, 178, 193, 21}},
        {Dialog->btnPlaySound, "btnPlaySound", {301, 180, 26, 26}}, {Dialog->cbxText, "cbxText", {16, 217, 150, 17}},
        {Dialog->Memo1, "Memo1", {32, 240, 296, 81}},          {Dialog->CheckListBox1, "CheckListBox1", {359, 30, 150, 283}},
        {Dialog->DateTimePicker1, "DateTimePicker1", {359, 30, 150, 21}},
        {Dialog->btnOK, "btnOK", {16, 337, 75, 25}},           {Dialog->Button2, "Button2", {97, 337, 75, 25}},
    };
    for (const Place &P : Places) {
        EXPECT_EQ(P.Control->objectName(), QLatin1String(P.Name));
        EXPECT_EQ(P.Control->geometry(), P.Rect) << P.Name;
    }
    // Each tuple holds a label, its caption and its top-left point.
    for (auto [Label, Caption, Left, Top] : {std::tuple{Dialog->Label4, "Name", 16, 8}, {Dialog->Label1, "Repeat:", 16, 65},
                                             {Dialog->Label2, "Time", 184, 65}, {Dialog->Label3, ":", 254, 87},
                                             {Dialog->Label5, "Volume", 32, 186}}) {
        EXPECT_EQ(Label->text(), QLatin1String(Caption));
        EXPECT_EQ(Label->pos(), QPoint(Left, Top)) << Caption;
    }
    EXPECT_EQ(Dialog->cbxSound->text(), QStringLiteral("Play sound to alert"));
    EXPECT_EQ(Dialog->cbxText->text(), QStringLiteral("Text alert"));
    EXPECT_EQ(Dialog->btnBrowse->text(), QStringLiteral("..."));
    EXPECT_EQ(Dialog->btnOK->text(), QStringLiteral("OK"));
    EXPECT_TRUE(Dialog->btnOK->isDefault());
    EXPECT_EQ(Dialog->Button2->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(Dialog->btnPlaySound->accessibleName(), QStringLiteral("Play sound"));
    EXPECT_EQ(Dialog->btnPlaySound->CurrentImage(), ImageSoundPlay);

    // The five modes stand in RepeatNames order, so a mode value is its index in cmbRepeat; every
    // Choose(cmbRepeat, Mode) below relies on this.
    ASSERT_EQ(Dialog->cmbRepeat->count(), 5);
    for (int I = 0; I < 5; ++I)
        EXPECT_EQ(Dialog->cmbRepeat->itemText(I), RepeatNames[static_cast<std::size_t>(I)]);
    ASSERT_EQ(Dialog->cmbHour->count(), 24);
    EXPECT_EQ(Dialog->cmbHour->itemText(13), QStringLiteral("h13"));
    // All 24 hours, and below all 60 minutes, open without scrolling.
    EXPECT_EQ(Dialog->cmbHour->maxVisibleItems(), 24);
    ASSERT_EQ(Dialog->cmbMinute->count(), 60);
    EXPECT_EQ(Dialog->cmbMinute->itemText(5), QStringLiteral("5"));
    EXPECT_EQ(Dialog->cmbMinute->maxVisibleItems(), 60);
    // The fixture added only "Rain" to SoundList, and it sits at index 2, so two entries come
    // before the sound list's own.
    ASSERT_EQ(Dialog->cmbSound->count(), 3);
    EXPECT_EQ(Dialog->cmbSound->itemText(2), QStringLiteral("Rain"));
    for (QComboBox *Box : {Dialog->cmbRepeat, Dialog->cmbHour, Dialog->cmbMinute, Dialog->cmbSound}) {
        EXPECT_FALSE(Box->isEditable());
        EXPECT_EQ(Box->currentIndex(), 0);
    }
    EXPECT_EQ(Dialog->tbVolume->minimum(), 5);
    EXPECT_EQ(Dialog->tbVolume->maximum(), 100);
    EXPECT_EQ(Dialog->tbVolume->value(), 100);
    EXPECT_EQ(Dialog->Memo1->toPlainText(), QStringLiteral("Alarm time is reached."));
    EXPECT_TRUE(Dialog->btnOK->isEnabled());
    EXPECT_TRUE(Dialog->CheckListBox1->isHidden());
    EXPECT_TRUE(Dialog->DateTimePicker1->isHidden());

    // Tab order from the name down to Cancel, through the right-hand column that shows.
    // (Tab walks the date picker's fields before it leaves it, so the walk stops there.)
    for (const int Mode : {rmWeekly, rmSpecifiedDate}) {
        // Choose shows the hidden dialog before opening the list.
        Choose(Dialog->cmbRepeat, Mode);
        // One tick enables OK; a disabled button takes no focus, so without it the walk would skip
        // OK.
        if (Mode == rmWeekly)
            Tick(0, true);
        std::vector<QWidget *> Order = {Dialog->edName,   Dialog->cmbRepeat, Dialog->cmbHour,   Dialog->cmbMinute,
                                        Dialog->cbxSound, Dialog->cmbSound,  Dialog->btnBrowse, Dialog->tbVolume,
                                        Dialog->cbxText,  Dialog->Memo1};
        // In weekly mode the walk ends at Cancel; in date mode it ends at the picker, whose fields
        // keep Tab inside it.
        if (Mode == rmWeekly)
            Order.insert(Order.end(), {Dialog->CheckListBox1, Dialog->btnOK, Dialog->Button2});
        else
            Order.push_back(Dialog->DateTimePicker1);
        EXPECT_EQ(TabWalk(Order.size()), Order) << Mode;
    }
}

TEST_F(Editor, NewAlarmConfirmedAtOnceHoldsTheDefaults)
{
    // "Alarm 0" and "Alarm 2" are taken, so the first free name is the gap, "Alarm 1".
    AddAlarm(QStringLiteral("Alarm 0"));
    AddAlarm(QStringLiteral("Alarm 2"));
    Dialog->InitForm();
    EXPECT_EQ(Dialog->edName->text(), QStringLiteral("Alarm 1"));
    EXPECT_TRUE(Dialog->btnOK->isEnabled());

    // A fresh TPeltaro shows exactly what GetInfo writes from an untouched form.
    TPeltaro A;
    Dialog->GetInfo(A);
    EXPECT_EQ(A.m_Name, QStringLiteral("Alarm 1"));
    EXPECT_EQ(A.m_Repeat, rmOnce);
    EXPECT_EQ(A.m_Hour, 0);
    EXPECT_EQ(A.m_Minute, 0);
    EXPECT_TRUE(A.m_Sound);
    EXPECT_EQ(A.m_SoundIndex, 0);
    EXPECT_EQ(A.m_SoundVolume, 100);
    EXPECT_TRUE(A.m_Text);
    EXPECT_EQ(A.m_TextString, QStringLiteral("Alarm time is reached."));
    // GetInfo leaves the next time and the index at their defaults of 0.
    EXPECT_EQ(A.m_NextAlarm, 0);
    EXPECT_EQ(A.m_Index, 0);
}

TEST_F(Editor, WidthAndRightColumnFollowTheMode)
{
    // Placed first so each case can check that widening keeps the left edge.
    Dialog->move(40, 50);
    struct Case {
        int Mode;
        int Width;
        bool List;
        int Items;
        bool Picker;
        bool Ok;
    };
    // Weekly and month modes start with no tick, so OK is off; once, every-day and date modes need
    // nothing more. The wide width 517 is 359 plus the 150-wide column plus a margin of 8.
    const Case Cases[] = {
        {rmWeekly, 517, true, 7, false, false},  {rmOnce, 359, false, 0, false, true},
        {rmMonth, 517, true, 31, false, false},  {rmEveryDay, 359, false, 0, false, true},
        {rmSpecifiedDate, 517, false, 0, true, true},
    };
    for (const Case &C : Cases) {
        Choose(Dialog->cmbRepeat, C.Mode);
        EXPECT_EQ(Dialog->width(), C.Width) << C.Mode;
        EXPECT_EQ(Dialog->pos(), QPoint(40, 50)) << "the left edge stays";
        EXPECT_EQ(!Dialog->CheckListBox1->isHidden(), C.List) << C.Mode;
        EXPECT_EQ(Dialog->CheckListBox1->count(), C.Items) << C.Mode;
        EXPECT_EQ(!Dialog->DateTimePicker1->isHidden(), C.Picker) << C.Mode;
        EXPECT_EQ(Dialog->btnOK->isEnabled(), C.Ok) << C.Mode;
    }
    Choose(Dialog->cmbRepeat, rmWeekly);
    for (int I = 0; I < 7; ++I)
        EXPECT_EQ(Dialog->CheckListBox1->item(I)->text(), DayNames[static_cast<std::size_t>(I)]);
    Choose(Dialog->cmbRepeat, rmMonth);
    for (int I = 0; I < 31; ++I)
        EXPECT_EQ(Dialog->CheckListBox1->item(I)->text(), QString::number(I + 1));
}

TEST_F(Editor, WideningNearTheScreensEdgeKeepsTheDialogOnTheScreen)
{
    Dialog->show();
    // The available area leaves out panels the desktop reserves.
    const QRect Area = Dialog->screen()->availableGeometry();
    // Narrow, the dialog fits against the right edge; wide, it would run past it.
    Dialog->move(Area.right() + 1 - Dialog->frameGeometry().width() - 20, Area.top() + 40);
    const QPoint Narrow = Dialog->pos();
    for (const int Mode : {rmWeekly, rmMonth, rmSpecifiedDate}) {
        // Each wide mode starts from the same narrow mode and place.
        Choose(Dialog->cmbRepeat, rmOnce);
        Dialog->move(Narrow);
        Choose(Dialog->cmbRepeat, Mode);
        EXPECT_EQ(Dialog->width(), 517) << Mode;
        EXPECT_TRUE(Area.contains(Dialog->frameGeometry())) << Mode;
        // Equal right edges mean the dialog moved left only as far as needed.
        EXPECT_EQ(Dialog->frameGeometry().right(), Area.right()) << "moved left as far as needed, mode " << Mode;
        EXPECT_EQ(Dialog->pos().y(), Narrow.y()) << "not moved up without need, mode " << Mode;
    }
    // Narrowing again leaves it where it is.
    const QPoint Wide = Dialog->pos();
    // Going back to a narrow mode keeps the shifted place.
    Choose(Dialog->cmbRepeat, rmEveryDay);
    EXPECT_EQ(Dialog->pos(), Wide);
}

TEST_F(Editor, EveryChangeOfModeClearsTheTicks)
{
    Choose(Dialog->cmbRepeat, rmWeekly);
    // Monday and Sunday are ticked.
    Tick(0, true);
    Tick(6, true);
    // The month list replaces the day list, and none of its 31 items is ticked.
    Choose(Dialog->cmbRepeat, rmMonth);
    EXPECT_EQ(Ticked(), 0);
    Tick(3, true);
    // Going back rebuilds the seven days without the earlier ticks, so OK goes off for lack of a
    // tick.
    Choose(Dialog->cmbRepeat, rmWeekly);
    EXPECT_EQ(Dialog->CheckListBox1->count(), 7);
    EXPECT_EQ(Ticked(), 0);
    EXPECT_FALSE(Dialog->btnOK->isEnabled());
}

TEST_F(Editor, PickingTheShownChoiceAgainChangesNothing)
{
    // A mouse pick and a keyboard pick reach the combo box's handlers by different routes, so each
    // route is checked.
    for (const Pick How : {Pick::Mouse, Pick::Enter}) {
        SCOPED_TRACE(How == Pick::Mouse ? "mouse" : "Enter");
        // A new weekly alarm with two days ticked: the shown mode picked again keeps them.
        TfrmEdit D(nullptr);
        Choose(D.cmbRepeat, rmWeekly, How);
        D.CheckListBox1->item(1)->setCheckState(Qt::Checked);
        D.CheckListBox1->item(4)->setCheckState(Qt::Checked);
        ASSERT_TRUE(D.btnOK->isEnabled());
        // Were a re-pick of the shown mode taken as a change, the list would be rebuilt and the
        // two ticks lost.
        Choose(D.cmbRepeat, rmWeekly, How);
        ASSERT_EQ(D.CheckListBox1->count(), 7);
        EXPECT_EQ(D.CheckListBox1->item(1)->checkState(), Qt::Checked);
        EXPECT_EQ(D.CheckListBox1->item(4)->checkState(), Qt::Checked);
        EXPECT_TRUE(D.btnOK->isEnabled());

        // An existing alarm: the shown hour, minute, sound or mode picked again is no change.
        const TPeltaro Stored = StoredAlarm(rmMonth);
        TfrmEdit E(nullptr);
        E.InitForm(Stored);
        // Each box is picked at the index it already shows.
        for (auto [Box, Index] : {std::pair{E.cmbHour, Stored.m_Hour}, {E.cmbMinute, Stored.m_Minute},
                                  {E.cmbSound, Stored.m_SoundIndex}, {E.cmbRepeat, Stored.m_Repeat}}) {
            Choose(Box, Index, How);
            EXPECT_FALSE(E.btnOK->isEnabled()) << Box->objectName().toStdString();
        }
        // The 5th is still ticked, so re-picking month rebuilt nothing.
        EXPECT_EQ(E.CheckListBox1->item(4)->checkState(), Qt::Checked);
        // Another hour is a change.
        Choose(E.cmbHour, Stored.m_Hour + 1, How);
        EXPECT_TRUE(E.btnOK->isEnabled());
    }
}

TEST_F(Editor, OkNeedsATickInWeeklyAndMonthModes)
{
    // Last is the list's final item: Sunday, at 6, or the 31st, at 30.
    for (const auto &[Mode, Last] : {std::pair{rmWeekly, 6}, {rmMonth, 30}}) {
        Choose(Dialog->cmbRepeat, Mode);
        EXPECT_FALSE(Dialog->btnOK->isEnabled()) << Mode;
        Tick(Last, true);
        EXPECT_TRUE(Dialog->btnOK->isEnabled()) << Mode;
        // Ticking the first item and then unticking the last leaves exactly one tick.
        Tick(0, true);
        Tick(Last, false);
        EXPECT_TRUE(Dialog->btnOK->isEnabled()) << Mode;
        Tick(0, false);
        EXPECT_FALSE(Dialog->btnOK->isEnabled()) << "the last tick removed, mode " << Mode;
    }
}

TEST_F(Editor, ExistingAlarmNeedsAChangeBeforeOk)
{
    // Opened unchanged, OK is disabled in every mode, also where the alarm is valid
    // as it stands and OK would be enabled by the rules of a change.
    for (int Mode = rmOnce; Mode <= rmSpecifiedDate; ++Mode) {
        TfrmEdit D(nullptr);
        D.InitForm(StoredAlarm(Mode));
        EXPECT_FALSE(D.btnOK->isEnabled()) << Mode;
    }
    const TPeltaro Stored = StoredAlarm(rmEveryDay);
    Dialog->InitForm(Stored);
    EXPECT_FALSE(Dialog->btnOK->isEnabled());
    Dialog->show();
    Dialog->activateWindow();
    Dialog->edName->setFocus();
    // Return presses the default button, and with OK disabled nothing is accepted, so result()
    // keeps 0.
    QTest::keyClick(Dialog->edName, Qt::Key_Return);
    EXPECT_TRUE(Dialog->isVisible()) << "Enter with OK disabled closes nothing";
    EXPECT_EQ(Dialog->result(), 0);

    // Each kind of change enables OK; undoing a change leaves it enabled. (A weekly
    // alarm, so that a tick can be changed too; it is valid with its stored ticks.)
    const TPeltaro Weekly = StoredAlarm(rmWeekly);
    const std::function<void()> Changes[] = {
        [&] { Dialog->edName->setText(QStringLiteral("Other")); },
        [&] { Choose(Dialog->cmbHour, 3); },
        [&] { Choose(Dialog->cmbMinute, 3); },
        [&] { Choose(Dialog->cmbSound, 0); },
        [&] { Dialog->tbVolume->setValue(60); },
        [&] { Dialog->Memo1->setPlainText(QStringLiteral("x")); },
        [&] { Tick(5, true); },
        [&] { Dialog->cbxText->setChecked(false); },
    };
    for (std::size_t I = 0; I < std::size(Changes); ++I) {
        Dialog->InitForm(Weekly);
        ASSERT_FALSE(Dialog->btnOK->isEnabled());
        Changes[I]();
        EXPECT_TRUE(Dialog->btnOK->isEnabled()) << "change " << I;
    }
    // Typing the stored name back still leaves OK on: any edit counts, even one that is undone.
    Dialog->InitForm(Stored);
    Dialog->edName->setText(QStringLiteral("Other"));
    Dialog->edName->setText(Stored.m_Name);
    EXPECT_TRUE(Dialog->btnOK->isEnabled());
    // With OK enabled, Return in the name box accepts the dialog.
    QTest::keyClick(Dialog->edName, Qt::Key_Return);
    EXPECT_EQ(Dialog->result(), QDialog::Accepted);
}

TEST_F(Editor, DatePickerChangedByTheUserEnablesOk)
{
    const TPeltaro Stored = StoredAlarm(rmSpecifiedDate);
    Dialog->InitForm(Stored);
    ASSERT_FALSE(Dialog->btnOK->isEnabled());
    // A date one day after the stored one, set through the picker's own setter.
    Dialog->DateTimePicker1->setDate(QDate(2027, 3, 10));
    EXPECT_TRUE(Dialog->btnOK->isEnabled());
}

TEST_F(Editor, TheTwoAlertKindsKeepOneOn)
{
    struct Case {
        const char *What;
        bool Sound, Text;     // before
        bool Untick;          // which box the user unticks: true the sound, false the text
        bool SoundAfter, TextAfter;
    };
    const Case Cases[] = {
        {"sound off while text on", true, true, true, false, true},
        {"text off while sound on", true, true, false, true, false},
        {"the only sound off", true, false, true, false, true},
        {"the only text off", false, true, false, true, false},
    };
    for (const Case &C : Cases) {
        TfrmEdit D(nullptr);
        D.cbxSound->setChecked(C.Sound);
        D.cbxText->setChecked(C.Text);
        ASSERT_EQ(D.cbxSound->isChecked(), C.Sound) << C.What;
        ASSERT_EQ(D.cbxText->isChecked(), C.Text) << C.What;
        // The point (5, 8) lies near the left of the 150 by 17 box, where a click toggles it.
        QTest::mouseClick(C.Untick ? D.cbxSound : D.cbxText, Qt::LeftButton, {}, QPoint(5, 8));
        EXPECT_EQ(D.cbxSound->isChecked(), C.SoundAfter) << C.What;
        EXPECT_EQ(D.cbxText->isChecked(), C.TextAfter) << C.What;
        // The sound box enables or disables the sound list, browse button and slider together,
        // while the play button stays on in every case.
        for (QWidget *W : {static_cast<QWidget *>(D.cmbSound), static_cast<QWidget *>(D.btnBrowse),
                           static_cast<QWidget *>(D.tbVolume)})
            EXPECT_EQ(W->isEnabled(), C.SoundAfter) << C.What << " " << W->objectName().toStdString();
        EXPECT_EQ(D.Memo1->isEnabled(), C.TextAfter) << C.What;
        EXPECT_TRUE(D.btnPlaySound->isEnabled()) << C.What;
    }
}

TEST_F(Editor, StoredAlarmWithNeitherKindOpensWithTheSoundOn)
{
    TPeltaro Stored = StoredAlarm(rmOnce);
    // Neither kind is stored, a state the check boxes themselves never allow.
    Stored.m_Sound = false;
    Stored.m_Text = false;
    Dialog->InitForm(Stored);
    EXPECT_TRUE(Dialog->cbxSound->isChecked());
    EXPECT_FALSE(Dialog->cbxText->isChecked());
    EXPECT_TRUE(Dialog->cmbSound->isEnabled());
    EXPECT_FALSE(Dialog->Memo1->isEnabled());
    // Turning the sound on when opening is not a user's change, so OK stays off.
    EXPECT_FALSE(Dialog->btnOK->isEnabled());
}

TEST_F(Editor, InitFormShowsTheAlarmAndGetInfoWritesOnlyTheModesDayField)
{
    // Each stored alarm holds all three day fields, so GetInfo must choose one by the mode.
    for (int Mode = rmOnce; Mode <= rmSpecifiedDate; ++Mode) {
        const TPeltaro Stored = StoredAlarm(Mode);
        TfrmEdit D(nullptr);
        D.InitForm(Stored);
        EXPECT_EQ(D.cmbRepeat->currentIndex(), Mode);
        EXPECT_EQ(D.edName->text(), Stored.m_Name);
        EXPECT_EQ(D.cmbHour->currentIndex(), 7);
        EXPECT_EQ(D.cmbMinute->currentIndex(), 45);
        EXPECT_EQ(D.cmbSound->currentIndex(), 2);
        EXPECT_EQ(D.tbVolume->value(), 35);
        EXPECT_EQ(D.Memo1->toPlainText(), Stored.m_TextString);
        if (Mode == rmWeekly) {
            EXPECT_EQ(D.CheckListBox1->item(1)->checkState(), Qt::Checked);
        }
        if (Mode == rmSpecifiedDate) {
            EXPECT_EQ(D.DateTimePicker1->date(), QDate(2027, 3, 9));
        }

        // The user sets the mode's own day field afresh.
        if (Mode == rmWeekly) {
            D.CheckListBox1->item(1)->setCheckState(Qt::Unchecked);
            D.CheckListBox1->item(6)->setCheckState(Qt::Checked);
        } else if (Mode == rmMonth) {
            D.CheckListBox1->item(4)->setCheckState(Qt::Unchecked);
            D.CheckListBox1->item(0)->setCheckState(Qt::Checked);
        } else if (Mode == rmSpecifiedDate) {
            D.DateTimePicker1->setDate(QDate(2028, 1, 2));
        }
        Choose(D.cmbHour, 23);
        D.tbVolume->setValue(80);

        // A starts as a copy, so any field GetInfo leaves alone still equals the stored one.
        TPeltaro A = Stored;
        D.GetInfo(A);
        EXPECT_EQ(A.m_Hour, 23);
        EXPECT_EQ(A.m_SoundVolume, 80);
        EXPECT_EQ(A.m_Repeat, Mode);
        EXPECT_EQ(A.m_TextString, Stored.m_TextString) << "line breaks kept";
        // Each field differs from the stored one exactly when the mode owns it.
        EXPECT_EQ(A.m_Week == Stored.m_Week, Mode != rmWeekly) << Mode;
        EXPECT_EQ(A.m_Day == Stored.m_Day, Mode != rmMonth) << Mode;
        EXPECT_EQ(A.m_Date.Value() == Stored.m_Date.Value(), Mode != rmSpecifiedDate) << Mode;
        if (Mode == rmWeekly) {
            // Tuesday is unticked, Thursday kept and Sunday added: indexes 3 and 6.
            EXPECT_EQ(A.m_Week, (std::array<bool, 7>{false, false, false, true, false, false, true}));
        }
        if (Mode == rmMonth) {
            // The 1st is added, the 5th removed and the 31st kept.
            EXPECT_TRUE(A.m_Day[0]);
            EXPECT_FALSE(A.m_Day[4]);
            EXPECT_TRUE(A.m_Day[30]);
        }
        if (Mode == rmSpecifiedDate) {
            // The expected value puts the year in the low 16 bits, the month at bit 16 and the day
            // at bit 24: 2028, then 1, then 2.
            EXPECT_EQ(A.m_Date.Value(), 2028u | 1u << 16 | 2u << 24);
        }
        EXPECT_EQ(A.m_NextAlarm, 1234) << "left to the caller";
        EXPECT_EQ(A.m_Index, 17);
        EXPECT_TRUE(A.m_Expired);
    }
}

TEST_F(Editor, GetInfoAfterAModeChangeWritesTheNewModesField)
{
    const TPeltaro Stored = StoredAlarm(rmWeekly);
    Dialog->InitForm(Stored);
    Choose(Dialog->cmbRepeat, rmMonth);
    // Ticks the 10th, index 9, in the month list built empty by the mode change.
    Tick(9, true);
    TPeltaro A = Stored;
    Dialog->GetInfo(A);
    EXPECT_EQ(A.m_Repeat, rmMonth);
    // The week field is not the new mode's, so it keeps the stored ticks.
    EXPECT_EQ(A.m_Week, Stored.m_Week);
    EXPECT_TRUE(A.m_Day[9]);
    EXPECT_FALSE(A.m_Day[4]) << "the month's ticks are the list's, not the stored ones";
}

TEST_F(Editor, StoredValuesOutsideTheListsLeaveThemWithoutSelection)
{
    // Every stored value lies outside its control: mode 9 past the five modes, hour 24, minute -1,
    // sound 3 past the three items, and volume 250 over the maximum of 100.
    TPeltaro Stored = StoredAlarm(9);
    Stored.m_Hour = 24;
    Stored.m_Minute = -1;
    Stored.m_SoundIndex = 3;
    Stored.m_SoundVolume = 250;
    Dialog->InitForm(Stored);
    // No mode matches, so the dialog stays narrow with no right-hand column.
    EXPECT_EQ(Dialog->width(), 359);
    EXPECT_TRUE(Dialog->CheckListBox1->isHidden());
    EXPECT_TRUE(Dialog->DateTimePicker1->isHidden());
    TPeltaro A = Stored;
    Dialog->GetInfo(A);
    // Combo boxes without a selection read back as -1, and the slider caps the volume at 100.
    EXPECT_EQ(A.m_Repeat, -1);
    EXPECT_EQ(A.m_Hour, -1);
    EXPECT_EQ(A.m_Minute, -1);
    EXPECT_EQ(A.m_SoundIndex, -1);
    EXPECT_EQ(A.m_SoundVolume, 100);
    EXPECT_EQ(A.m_Week, Stored.m_Week);

    // A volume below the minimum comes back as the minimum of 5.
    Stored.m_SoundVolume = 1;
    Dialog->InitForm(Stored);
    Dialog->GetInfo(A);
    EXPECT_EQ(A.m_SoundVolume, 5);
}

TEST_F(Editor, DatePickerOffersNoDayBeforeToday)
{
    EXPECT_EQ(Dialog->DateTimePicker1->minimumDate(), QDate(2026, 12, 14));
    EXPECT_EQ(Dialog->DateTimePicker1->date(), QDate(2026, 12, 14));
    struct Case {
        std::uint16_t Year;
        std::uint8_t Month, Day;
        QDate Shown;
    };
    // Dates before today, impossible dates, unset dates and years past 9999 all show today; 31
    // December 9999 shows as stored.
    const Case Cases[] = {
        {2026, 12, 13, QDate(2026, 12, 14)},  // yesterday
        {2027, 2, 30, QDate(2026, 12, 14)},   // no calendar date
        {0, 0, 0, QDate(2026, 12, 14)},       // never set
        {10000, 1, 1, QDate(2026, 12, 14)},   // after the picker's last day
        {65535, 12, 31, QDate(2026, 12, 14)},
        {9999, 12, 31, QDate(9999, 12, 31)},  // its last day
        {2026, 12, 14, QDate(2026, 12, 14)},
        {2031, 7, 1, QDate(2031, 7, 1)},
    };
    for (const Case &C : Cases) {
        TfrmEdit D(nullptr);
        TPeltaro Stored = StoredAlarm(rmSpecifiedDate);
        Stored.m_Date.Year = C.Year;
        Stored.m_Date.Month = C.Month;
        Stored.m_Date.Day = C.Day;
        D.InitForm(Stored);
        EXPECT_EQ(D.DateTimePicker1->date(), C.Shown) << C.Year << "-" << int(C.Month) << "-" << int(C.Day);
        TPeltaro A = Stored;
        D.GetInfo(A);
        // GetInfo writes the shown date back, so an unusable stored date becomes today's.
        EXPECT_EQ(A.m_Date.Year, C.Shown.year());
        EXPECT_EQ(A.m_Date.Month, C.Shown.month());
        EXPECT_EQ(A.m_Date.Day, C.Shown.day());
    }
    // A date before the minimum is raised to the minimum.
    Dialog->DateTimePicker1->setDate(QDate(2026, 1, 1));
    EXPECT_EQ(Dialog->DateTimePicker1->date(), QDate(2026, 12, 14));
}

TEST_F(Editor, EmptyNameBecomesTheFirstFreeNameWhenRead)
{
    // The edited alarm is in the list as "Alarm 0"; "Alarm 1" is taken by another alarm.
    TPeltaro *Edited = AddAlarm(QStringLiteral("Alarm 0"));
    AddAlarm(QStringLiteral("Alarm 1"));
    Dialog->InitForm(*Edited);
    Dialog->edName->clear();
    // The edited alarm's own name is not counted as taken, so the first free name is its own,
    // "Alarm 0".
    Dialog->GetInfo(*Edited);
    EXPECT_EQ(Edited->m_Name, QStringLiteral("Alarm 0")) << "the edited alarm already bears the empty name";

    // Blanks are not an empty name, so they are kept as typed.
    Dialog->edName->setText(QStringLiteral("   "));
    Dialog->GetInfo(*Edited);
    EXPECT_EQ(Edited->m_Name, QStringLiteral("   "));

    // Fresh is not in the list; with Edited now named "   ", no alarm in the list holds "Alarm 0".
    TPeltaro Fresh;
    Dialog->edName->clear();
    Dialog->GetInfo(Fresh);
    EXPECT_EQ(Fresh.m_Name, QStringLiteral("Alarm 0")) << "the blanks freed that name";
}

TEST_F(Editor, PreviewPlaysFollowsTheSliderAndStops)
{
    Choose(Dialog->cmbSound, 1);
    Dialog->tbVolume->setValue(50);
    // The play button starts a preview of sound 1 at volume 50.
    QTest::mouseClick(Dialog->btnPlaySound, Qt::LeftButton);
    ASSERT_NE(ActiveAlarmPlayer, nullptr);
    EXPECT_TRUE(Dialog->PlayingPreview());
    EXPECT_EQ(Dialog->btnPlaySound->CurrentImage(), ImageSoundStop);
    // Newest is the last device the test output opened, the preview's.
    const HWAVEOUT Device = Output.Newest();
    ASSERT_NE(Device, 0u);
    const DWORD Half = Output.Volume(Device);
    EXPECT_NE(Half, 0xFFFFFFFFu);
    // The first queued buffer's length is checked again after another sound is chosen, to show the
    // sound data was kept.
    const std::size_t Bytes = Output.Queue(Device).at(0)->dwBufferLength;

    // Moving the slider changes the volume of the playing device.
    Dialog->tbVolume->setValue(90);
    EXPECT_NE(Output.Volume(Device), Half) << "the playing preview's volume changes at once";
    // Choosing another sound neither reopens the device nor requeues different data.
    Choose(Dialog->cmbSound, 2);
    EXPECT_EQ(Output.Newest(), Device) << "another sound chosen: the preview goes on";
    EXPECT_EQ(Output.OpenCalls(), 1);
    EXPECT_EQ(Output.Queue(Device).at(0)->dwBufferLength, Bytes);

    // A second click on the play button stops the preview.
    QTest::mouseClick(Dialog->btnPlaySound, Qt::LeftButton);
    EXPECT_EQ(ActiveAlarmPlayer, nullptr);
    EXPECT_FALSE(Dialog->PlayingPreview());
    EXPECT_EQ(Dialog->btnPlaySound->CurrentImage(), ImageSoundPlay);

    // Played to its end: the button shows the play picture again.
    QTest::mouseClick(Dialog->btnPlaySound, Qt::LeftButton);
    ASSERT_TRUE(Dialog->PlayingPreview());
    // Finishing the queued buffer posts the end of play; sendPostedEvents delivers it so the
    // editor can react.
    Output.FinishNext(Output.Newest());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ActiveAlarmPlayer, nullptr);
    EXPECT_FALSE(Dialog->PlayingPreview());
    EXPECT_EQ(Dialog->btnPlaySound->CurrentImage(), ImageSoundPlay);
}

TEST_F(Editor, ClosingStopsThePreviewButNotASoundThatReplacedIt)
{
    const std::function<void(TfrmEdit &)> Closings[] = {
        [](TfrmEdit &D) { QTest::mouseClick(D.btnOK, Qt::LeftButton); },
        [](TfrmEdit &D) { QTest::mouseClick(D.Button2, Qt::LeftButton); },
        [](TfrmEdit &D) { QTest::keyClick(&D, Qt::Key_Escape); },
        [](TfrmEdit &D) { D.close(); },
    };
    // Every way of closing is tried on a fresh, shown dialog with its preview running.
    for (std::size_t I = 0; I < std::size(Closings); ++I) {
        TfrmEdit D(nullptr);
        D.show();
        QTest::mouseClick(D.btnPlaySound, Qt::LeftButton);
        ASSERT_NE(ActiveAlarmPlayer, nullptr);
        Closings[I](D);
        EXPECT_FALSE(D.isVisible()) << I;
        EXPECT_EQ(ActiveAlarmPlayer, nullptr) << "closing " << I << " stops the preview";
        EXPECT_FALSE(D.PlayingPreview());
    }

    // An alert's sound that replaced the preview plays on after the dialog closes.
    TfrmEdit D(nullptr);
    D.show();
    QTest::mouseClick(D.btnPlaySound, Qt::LeftButton);
    // An alert's sound takes the player's place, yet the editor still reports its preview as
    // playing.
    PlayAlarmSound(1, 100, nullptr);
    TAlarmPlayer *Alert = ActiveAlarmPlayer;
    EXPECT_TRUE(D.PlayingPreview());
    // Closing the dialog leaves the alert's player in place.
    D.reject();
    EXPECT_EQ(ActiveAlarmPlayer, Alert);
    // Stopped by hand so that the sound does not carry into the next part.
    StopAlarmSound();

    // Freed without being closed: its preview does not outlive it.
    {
        TfrmEdit Gone(nullptr);
        QTest::mouseClick(Gone.btnPlaySound, Qt::LeftButton);
        ASSERT_NE(ActiveAlarmPlayer, nullptr);
    }
    EXPECT_EQ(ActiveAlarmPlayer, nullptr);
}

TEST_F(Editor, ReplacedPreviewKeepsTheStopPictureAndTheNextClickStopsTheSound)
{
    QTest::mouseClick(Dialog->btnPlaySound, Qt::LeftButton);
    // The alert, on sound 2, replaces the preview on a new device.
    PlayAlarmSound(2, 100, nullptr);  // an alert while the editor is open
    const HWAVEOUT Alert = Output.Newest();
    // The slider reaches the alert's device as well.
    Dialog->tbVolume->setValue(20);
    EXPECT_NE(Output.Volume(Alert), 0xFFFFFFFFu) << "the slider reaches whatever sound plays";
    EXPECT_EQ(Dialog->btnPlaySound->CurrentImage(), ImageSoundStop);
    // The next click stops whatever sound plays and brings back the play picture.
    QTest::mouseClick(Dialog->btnPlaySound, Qt::LeftButton);
    EXPECT_EQ(ActiveAlarmPlayer, nullptr);
    EXPECT_EQ(Dialog->btnPlaySound->CurrentImage(), ImageSoundPlay);
}
