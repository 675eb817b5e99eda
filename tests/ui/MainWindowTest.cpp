// The main window: the tick, the alerts of alarms and of the countdown, the tray.
#include "AlarmPlayer.h"
#include "AlarmTypes.h"
#include "Application.h"
#include "DateTools.h"
#include "EventLoop.h"
#include "Functions.h"
#include "LoadSoundFile.h"
#include "ImageResource.h"
#include "Main.h"
#include "TimerTab.h"
#include "MessageWindow.h"
#include "SharedState.h"
#include "SystemTimeFixture.h"
#include "TestEnv.h"
#include "TickPlayer.h"
#include "WaveOutTestDevice.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace peltaro;

namespace {

// A record of one message box as the fixture's hook saw it, taken as the box opened, before
// anything run inside it could change the alarm player.
struct ShownBox {
    QString Text;
    UINT Flags = 0;
    bool SoundPlaying = false;  // an alarm sound played while the box was open
    int Depth = 0;              // 1 for a box over no other box
};

// Each test gets a fresh main window with its one-second timer stopped, a hook that records every
// box and answers it with IDOK, and shared state reset before and after, so no global left by one
// test reaches the next.
class MainWindow : public ::testing::Test {
protected:
    // The steps run in order: state reset, then paths, then ResourcePath set last, so the alarm
    // sounds are looked for in the build's resource folder whatever InitPaths left there.
    void SetUp() override
    {
        ResetSharedState();
        InitPaths();
        ResourcePath = QStringLiteral(PELTARO_RESOURCE_DIR "/");
        // The alerts' tests rely on the alarm sounds playing for seconds: a sound looked for
        // where there is none plays nothing and ends at the device's first block.
        for (const std::int32_t Sound : {0, 1})
            ASSERT_TRUE(QFileInfo::exists(SoundFileName(Sound))) << SoundFileName(Sound).toStdString();
        // The comma expression runs LoadImages the first time any test of this fixture starts and
        // never again; later tests use the images already loaded.
        static const bool Loaded = (LoadImages(), true);
        (void)Loaded;
        // Depth is raised before the box is recorded, so a box over no other gets 1 and a box
        // opened from WhileBoxOpen inside it gets 2. SoundPlaying reads ActiveAlarmPlayer at that
        // moment, so it tells whether a sound was playing while the box stood, not after it
        // closed.
        SetMsgBoxHook([this](const QString &Text, UINT Flags) {
            ++FDepth;
            Boxes.push_back({Text, Flags, ActiveAlarmPlayer != nullptr, FDepth});
            // The callable is copied before the member is cleared: assigning nullptr to the
            // std::function destroys its target, and the copy keeps the lambda alive while it
            // runs.
            if (WhileBoxOpen) {
                auto Action = WhileBoxOpen;
                WhileBoxOpen = nullptr;  // once: the boxes it opens are answered at once
                Action();
            }
            // Lowered only after Action returns, so every box Action opens is counted one level
            // deeper than this one.
            --FDepth;
            return IDOK;
        });
        // The window is built after the hook is in place, so any box its constructor shows is
        // recorded rather than shown for real.
        Form = std::make_unique<TfrmQuorinexPeltaro>();
        Form->Timer1->stop();  // each test ticks by hand unless it wants the real timer
    }

    // The window goes first, so none of its ticks or alerts can run once the hooks and overrides
    // below are cleared; then every override a test may set is put back.
    void TearDown() override
    {
        Form.reset();
        SetMsgBoxHook({});
        SetLocalTimeHook({});
        TrayAvailableOverride.reset();
        LaunchArgumentsOverride.reset();
        TimerSeconds = 0;
        TimerRunning = false;
        ResetSharedState();
    }

    // An alarm that is due at the next tick and every day at 07:30 after it.
    TPeltaro *AddDueAlarm(const QString &Name, bool Sound, bool Text)
    {
        // A daily alarm with sound 0, one of the two sounds SetUp checks. m_NextAlarm of 1 lies
        // before the clock time each test sets, so the next tick finds it due and gives it a new
        // m_NextAlarm; tests that want it not yet due set the int64 maximum instead. The pointer
        // is returned so a test can change fields after adding.
        auto *Alarm = new TPeltaro;
        Alarm->m_Name = Name;
        Alarm->m_Repeat = rmEveryDay;
        Alarm->m_Hour = 7;
        Alarm->m_Minute = 30;
        Alarm->m_Sound = Sound;
        Alarm->m_SoundIndex = 0;
        Alarm->m_SoundVolume = 50;
        Alarm->m_Text = Text;
        Alarm->m_TextString = Name + QStringLiteral(" text");
        Alarm->m_NextAlarm = 1;
        AlarmList.Add(Alarm);
        return Alarm;
    }

    void SetClock(const SYSTEMTIME &Time)
    {
        // Time is captured by value, so every reading of the local time gives that same instant
        // until the hook is replaced or cleared.
        SetLocalTimeHook([Time](SYSTEMTIME &Out) { Out = Time; });
    }

    // Shown, then minimised by the user: with the tray option and a tray, into the tray.
    void ShowThenMinimise()
    {
        // DeliverQueued after each step lets the queued show and state-change events be handled
        // before the next step or the test's checks.
        Form->show();
        DeliverQueued();
        Form->showMinimized();
        DeliverQueued();
    }

    // The texts in the order the boxes opened, so a test can compare the whole sequence at once.
    std::vector<QString> BoxTexts() const
    {
        std::vector<QString> Texts;
        for (const ShownBox &B : Boxes)
            Texts.push_back(B.Text);
        return Texts;
    }

    TestHome Home;
    // Held by pointer so a test can build a new window for each case with other options and
    // arguments.
    std::unique_ptr<TfrmQuorinexPeltaro> Form;
    std::vector<ShownBox> Boxes;
    // Run once, inside the first box the hook sees, then cleared.
    std::function<void()> WhileBoxOpen;

private:
    int FDepth = 0;
};

// The flags that both the alarm alert's box and the countdown alert's box are expected to carry,
// compared as a whole value.
constexpr UINT AlertFlags = 0x12040;

} // namespace

TEST_F(MainWindow, FrameHasItsSizeCaptionTabsAndNoMaximiseBox)
{
    EXPECT_EQ(Form->windowTitle(), "Quorinex Peltaro");
    EXPECT_EQ(Form->objectName(), "TfrmQuorinexPeltaro");
    EXPECT_EQ(Form->size(), QSize(429, 501));
    EXPECT_EQ(Form->minimumSize(), Form->maximumSize()) << "a fixed border";
    EXPECT_FALSE(Form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(Form->windowFlags() & Qt::WindowMinimizeButtonHint);
    ASSERT_EQ(Form->PageControl1->count(), 3);
    EXPECT_EQ(Form->PageControl1->tabText(0), "Timer");
    EXPECT_EQ(Form->PageControl1->tabText(1), "Alarm Clock");
    EXPECT_EQ(Form->PageControl1->tabText(2), "Options");
    EXPECT_EQ(Form->PageControl1->currentIndex(), 0);
    EXPECT_EQ(Form->PageControl1->geometry(), QRect(8, 8, 410, 481));
    EXPECT_EQ(Form->Timer1->interval(), 1000);
    // MainWindowHandle is where the alerts are posted, so it has to be this window's handle for
    // DeliverQueued to reach it.
    EXPECT_EQ(MainWindowHandle, Form->Handle());
    std::vector<QString> Items;
    for (const QAction *A : Form->pmTray->actions())
        Items.push_back(A->isSeparator() ? QStringLiteral("-") : A->text());
    EXPECT_EQ(Items, (std::vector<QString>{"Open ...", "Stop playing sound", "-", "Exit", "-", "Cancel"}));
    EXPECT_EQ(Form->pmTray->defaultAction(), Form->miTrayOpen);
    EXPECT_FALSE(Form->TrayIcon1->isVisible());
}

TEST_F(MainWindow, AlarmAlertPlaysShowsAndStopsAsItsAlarmSays)
{
    struct Case {
        bool Sound, Text;
        bool BoxShown, SoundDuringBox, SoundAfter;
    } Cases[] = {
        {true, true, true, true, false},    // the box's close stops the sound
        {true, false, false, false, true},  // a sound alone plays on to its end
        {false, true, true, false, false},
        {false, false, false, false, false},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(testing::Message() << "sound " << C.Sound << " text " << C.Text);
        Boxes.clear();
        // The fixture's window lives across all cases, so each case starts with no sound playing
        // and an empty alarm list.
        StopAlarmSound();
        AlarmList.Clear();
        TPeltaro *Alarm = AddDueAlarm(QStringLiteral("Wake"), C.Sound, C.Text);
        // 06:00 on that day lies after the alarm's m_NextAlarm of 1, so the tick calls Timer1Timer
        // directly and finds it due.
        SetClock(MakeSystemTime(2026, 12, 14, 6, 0, 0));
        Form->Timer1Timer();
        EXPECT_TRUE(Boxes.empty()) << "the alert waits for its posted message";
        EXPECT_EQ(ActiveAlarmPlayer, nullptr);
        EXPECT_NE(Alarm->m_NextAlarm, 1) << "rescheduled in the tick";
        // Delivers the alert the tick posted; the hook runs inside this call, so Boxes is filled
        // by the time it returns.
        DeliverQueued();
        ASSERT_EQ(Boxes.size(), C.BoxShown ? 1u : 0u);
        if (C.BoxShown) {
            EXPECT_EQ(Boxes[0].Text, "Wake text");
            EXPECT_EQ(Boxes[0].Flags, AlertFlags);
            EXPECT_EQ(Boxes[0].SoundPlaying, C.SoundDuringBox);
        }
        EXPECT_EQ(ActiveAlarmPlayer != nullptr, C.SoundAfter);
    }
}

TEST_F(MainWindow, ATextAlertStopsWhateverSoundPlays)
{
    // The box of a text-only alert still sees this sound as playing, because it opens before the
    // sound is stopped; the player is gone once the box closes.
    PlayAlarmSound(1, 100, nullptr);  // a preview, say
    AddDueAlarm(QStringLiteral("Quiet"), false, true);
    SetClock(MakeSystemTime(2026, 12, 14, 6, 0, 0));
    Form->Timer1Timer();
    DeliverQueued();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].SoundPlaying);
    EXPECT_EQ(ActiveAlarmPlayer, nullptr);
}

TEST_F(MainWindow, TwoAlarmsDueInOneTickOpenTheSecondBoxOverTheFirst)
{
    AddDueAlarm(QStringLiteral("First"), true, true);
    AddDueAlarm(QStringLiteral("Second"), true, true);
    SetClock(MakeSystemTime(2026, 12, 14, 6, 0, 0));
    const TAlarmPlayer *FirstSound = nullptr;
    bool SoundAfterSecondBox = true;
    // Runs inside the first box: FirstSound records the first alarm's player, and
    // SoundAfterSecondBox is read after the second box, opened in this same DeliverQueued, has
    // already closed.
    WhileBoxOpen = [&] {
        FirstSound = ActiveAlarmPlayer;
        DeliverQueued();  // the second alarm's message arrives while the first box is open
        SoundAfterSecondBox = ActiveAlarmPlayer != nullptr;
    };
    Form->Timer1Timer();
    DeliverQueued();
    ASSERT_EQ(BoxTexts(), (std::vector<QString>{"First text", "Second text"}));
    EXPECT_EQ(Boxes[0].Depth, 1);
    EXPECT_EQ(Boxes[1].Depth, 2) << "the second box opens over the first";
    EXPECT_NE(FirstSound, nullptr);
    EXPECT_TRUE(Boxes[1].SoundPlaying) << "the second alarm's sound replaced the first's";
    EXPECT_FALSE(SoundAfterSecondBox) << "closing the second box stops the sound";
    EXPECT_EQ(ActiveAlarmPlayer, nullptr);
}

TEST_F(MainWindow, AnAlarmFallsDueAndAlertsWhileABoxIsOpen)
{
    // The real one-second timer keeps ticking in the box's nested loop.
    AddDueAlarm(QStringLiteral("Now"), false, true);
    TPeltaro *Later = AddDueAlarm(QStringLiteral("Later"), false, true);
    // The int64 maximum lies after any clock time, so this alarm is skipped by the first tick and
    // only the first alarm's alert is queued.
    Later->m_NextAlarm = std::numeric_limits<std::int64_t>::max();  // not yet due
    SetClock(MakeSystemTime(2026, 12, 14, 6, 0, 0));
    Form->Timer1Timer();
    // Inside the first box the second alarm is made due and the real timer started; RunEventsUntil
    // turns the nested loop for up to 5 s, and because the hook answers the second box at once,
    // Boxes reaches 2 within that loop.
    WhileBoxOpen = [&] {
        Later->m_NextAlarm = 1;  // falls due now
        Form->Timer1->start();
        RunEventsUntil([&] { return Boxes.size() == 2; }, 5000);
        Form->Timer1->stop();
    };
    DeliverQueued();
    ASSERT_EQ(BoxTexts(), (std::vector<QString>{"Now text", "Later text"}));
    EXPECT_EQ(Boxes[1].Depth, 2);
}

TEST_F(MainWindow, AHugeAlertTextFitsTheScreenAndTheTicksGoOnWhileItIsOpen)
{
    // A hand-edited alarm holds a megabyte of text; its box is a real one.
    SetMsgBoxHook({});
    TPeltaro *Huge = AddDueAlarm(QStringLiteral("Huge"), false, true);
    // 13 characters repeated 80,000 times gives 1,040,000 characters.
    Huge->m_TextString = QStringLiteral("tea is ready ").repeated(80'000);
    TPeltaro *Later = AddDueAlarm(QStringLiteral("Later"), false, true);
    Later->m_NextAlarm = std::numeric_limits<std::int64_t>::max();  // not yet due
    SetClock(MakeSystemTime(2026, 12, 14, 6, 0, 0));
    Form->Timer1Timer();

    // Watches from inside the boxes' loops: once the big box stands, the other alarm
    // falls due, the running one-second timer alerts it in a box over the big one, and
    // both are answered.
    QMessageBox *First = nullptr;
    QString SecondText;
    int Stage = 0;
    // A 20 ms timer keeps firing inside each box's modal loop, so it can see which box is active
    // and click it, moving Stage 0 to 3.
    QTimer Watch;
    Watch.setInterval(20);
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Between boxes, or before the first one opens, there is nothing to act on.
        if (Box == nullptr)
            return;
        if (Stage == 0) {
            First = Box;
            EXPECT_TRUE(Box->screen()->availableGeometry().contains(Box->frameGeometry()));
            Later->m_NextAlarm = 1;
            Form->Timer1->start();
            Stage = 1;
        } else if (Stage == 1 && Box != First) {
            SecondText = Box->text();
            Box->button(QMessageBox::Ok)->click();
            Stage = 2;
        } else if (Stage == 2 && Box == First) {
            Form->Timer1->stop();
            Box->button(QMessageBox::Ok)->click();
            Stage = 3;
        }
    });
    Watch.start();
    DeliverQueued();  // the big box's alert; it returns once the box is answered
    // Stage 3 proves the big box opened, the second box came over it, and both were answered in
    // that order.
    EXPECT_EQ(Stage, 3);
    EXPECT_EQ(SecondText, QStringLiteral("Later text"));
}

TEST_F(MainWindow, CountdownAlertFollowsTheOptions)
{
    struct Case {
        bool Sound, Text;
        bool BoxShown, SoundAfter;
    } Cases[] = {
        {true, true, true, false},
        {true, false, false, true},
        {false, true, true, false},
        {false, false, false, false},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(testing::Message() << "sound " << C.Sound << " text " << C.Text);
        Boxes.clear();
        StopAlarmSound();
        Options.AlertSound = C.Sound;
        Options.AlertText = C.Text;
        Options.AlertTextString = QStringLiteral("Time is up");
        // The countdown's alert is posted directly, with no tick, so only the options decide what
        // it shows and plays.
        PostMessage(MainWindowHandle, WMTimerAlarm, 0, 0);
        DeliverQueued();
        ASSERT_EQ(Boxes.size(), C.BoxShown ? 1u : 0u);
        if (C.BoxShown) {
            EXPECT_EQ(Boxes[0].Text, "Time is up");
            EXPECT_EQ(Boxes[0].Flags, AlertFlags);
            // The box sees a sound exactly when the options ask for one, since the sound starts
            // before the box opens.
            EXPECT_EQ(Boxes[0].SoundPlaying, C.Sound);
        }
        EXPECT_EQ(ActiveAlarmPlayer != nullptr, C.SoundAfter);
    }
}

TEST_F(MainWindow, TheCountdownsEndIsAlertedBeforeAnAlarmOfTheSameTick)
{
    Options.PlayTick = false;
    Options.AlertSound = false;
    Options.AlertText = true;
    Options.AlertTextString = QStringLiteral("Countdown");
    // One second left and running: this tick takes the countdown to 0, and with PlayTick off the
    // tick itself counts it, so both alerts are queued in one tick and the countdown's comes
    // first.
    TimerSeconds = 1;
    TimerRunning = true;
    AddDueAlarm(QStringLiteral("Alarm"), false, true);
    SetClock(MakeSystemTime(2026, 12, 14, 6, 0, 0));
    Form->Timer1Timer();
    DeliverQueued();
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{"Countdown", "Alarm text"}));
    EXPECT_EQ(TimerSeconds, 0);
    EXPECT_FALSE(TimerRunning);
}

TEST_F(MainWindow, TheTickStepsTheCountdownUnlessTheTickSoundPlays)
{
    // FailOpen makes the test device refuse to open, standing for a machine with no sound output.
    TTestWaveOut Output;
    struct Case {
        bool PlayTick, DeviceOpens, Running;
        int Seconds, After;
    } Cases[] = {
        {false, true, true, 5, 4},
        {true, true, true, 5, 5},    // the device clocks it
        {true, false, true, 5, 4},   // no device: the tick counts it
        {false, true, false, 5, 5},
        {true, false, false, 5, 5},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(testing::Message() << "tick " << C.PlayTick << " device " << C.DeviceOpens << " running "
                                        << C.Running);
        Options.PlayTick = C.PlayTick;
        // For example, PlayTick on, device opens, running, 5 seconds: the device counts the
        // seconds, so the tick leaves 5; with no device the tick counts down to 4.
        Output.FailOpen = !C.DeviceOpens;
        // As the countdown's start leaves it: a tick player exists exactly while it runs with the tick on.
        if (C.PlayTick && C.Running)
            StartTickPlayer();
        TimerRunning = C.Running;
        TimerSeconds = C.Seconds;
        Form->Timer1Timer();
        EXPECT_EQ(TimerSeconds, C.After);
        // The tick player is stopped after each case so none carries into the next.
        StopTickPlayer();
    }
    TimerRunning = false;
}

TEST_F(MainWindow, TheTickReadsTheClockOnceForAllAlarms)
{
    // A clock that moves on a second at every reading. Alarms due at one instant then
    // fall due in one tick together, or none of them does.
    const SYSTEMTIME Start = MakeSystemTime(2026, 12, 14, 6, 0, 0);
    int Reads = 0;
    // Each reading advances the seconds by one: the first read gives 06:00:00, the second
    // 06:00:01. Reads counts them.
    SetLocalTimeHook([&](SYSTEMTIME &Out) {
        Out = Start;
        Out.wSecond = static_cast<WORD>(Reads++);
    });
    std::vector<TPeltaro *> Alarms;
    for (const char *Name : {"One", "Two", "Three"}) {
        Alarms.push_back(AddDueAlarm(QString::fromLatin1(Name), false, true));
        // All three are due one second after Start.
        Alarms.back()->m_NextAlarm = SystemTimeToSeconds(Start) + 1;
    }
    Form->Timer1Timer();
    // A single reading for the tick: had it read once per alarm, the second alarm would see
    // 06:00:01 and fall due while the first did not.
    EXPECT_EQ(Reads, 1);
    const std::int64_t Due = SystemTimeToSeconds(Start) + 1;
    for (const TPeltaro *Alarm : Alarms)
        EXPECT_EQ(Alarm->m_NextAlarm, Due) << "not due at 06:00:00: " << Alarm->m_Name.toStdString();
    // The second tick reads 06:00:01, so all three fall due together and queue their alerts in
    // list order.
    Form->Timer1Timer();
    for (const TPeltaro *Alarm : Alarms)
        EXPECT_NE(Alarm->m_NextAlarm, Due) << "due at 06:00:01: " << Alarm->m_Name.toStdString();
    DeliverQueued();
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{"One text", "Two text", "Three text"}));
}

TEST_F(MainWindow, AnAlarmDeletedBeforeItsAlertIsNotAlerted)
{
    AddDueAlarm(QStringLiteral("Gone"), true, true);
    AddDueAlarm(QStringLiteral("Kept"), false, true);
    SetClock(MakeSystemTime(2026, 12, 14, 6, 0, 0));
    Form->Timer1Timer();
    // Removed after the tick queued its alert but before delivery, so the alert finds no alarm and
    // neither shows a box nor plays Gone's sound.
    AlarmList.Delete(0);
    DeliverQueued();
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{"Kept text"}));
    EXPECT_EQ(ActiveAlarmPlayer, nullptr);
}

TEST_F(MainWindow, AnErrorInTheTickIsShownAndLaterAlarmsWaitForTheNextTick)
{
    // A repeat of 9 makes this alarm's tick fail, as the checks below show: RunReportingErrors
    // returns false and one error box is shown.
    AddDueAlarm(QStringLiteral("Broken"), false, true)->m_Repeat = 9;
    TPeltaro *After = AddDueAlarm(QStringLiteral("After"), false, true);
    SetClock(MakeSystemTime(2026, 12, 14, 6, 0, 0));
    EXPECT_FALSE(RunReportingErrors([&] {
        Form->Timer1Timer();
        return true;
    }));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Error Message");
    EXPECT_EQ(Boxes[0].Flags & MB_ICONMASK, MB_ICONERROR);
    // Still 1, so the tick ended at the failing alarm without reaching this one.
    EXPECT_EQ(After->m_NextAlarm, 1) << "not asked in that tick";
}

TEST_F(MainWindow, MinimisingHidesInTheTrayWhenTheOptionAndATrayAreThere)
{
    struct Case {
        bool TrayOption, TrayThere;
        bool Hidden;
    } Cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const Case &C : Cases) {
        SCOPED_TRACE(testing::Message() << "option " << C.TrayOption << " tray " << C.TrayThere);
        // A new window for each case, so a window hidden in an earlier case does not carry over.
        Form = std::make_unique<TfrmQuorinexPeltaro>();
        Form->Timer1->stop();
        Options.Tray = C.TrayOption;
        TrayAvailableOverride = C.TrayThere;
        // Each hide into the tray shows one balloon and adds one to the count: 3 becomes 4 only in
        // the hidden case.
        BalloonHintCount = 3;
        ShowThenMinimise();
        EXPECT_TRUE(Form->isMinimized());
        EXPECT_EQ(Form->isVisible(), !C.Hidden);
        EXPECT_EQ(Form->TrayIcon1->isVisible(), C.Hidden);
        EXPECT_EQ(BalloonHintCount, C.Hidden ? 4 : 3);
        if (C.Hidden) {
            Form->TrayIcon1Click();
            EXPECT_TRUE(Form->isVisible());
            EXPECT_FALSE(Form->isMinimized());
            EXPECT_FALSE(Form->TrayIcon1->isVisible());
        }
    }
}

TEST_F(MainWindow, TheBalloonIsShownTenTimesInAllAndNotAfterItWasClicked)
{
    TrayAvailableOverride = true;
    // At 9 the first hide shows the tenth balloon and the count reaches 10; the second hide, at
    // 10, shows none.
    BalloonHintCount = 9;
    ShowThenMinimise();
    EXPECT_EQ(BalloonHintCount, 10);
    Form->TrayIcon1Click();
    Form->showMinimized();
    DeliverQueued();
    EXPECT_EQ(BalloonHintCount, 10);
    EXPECT_FALSE(Form->isVisible());

    // A click on the balloon stops later balloons and brings the window back as a click
    // on the icon does.
    BalloonHintCount = 2;
    // Another window is made active so the checks below show that the balloon's click, not an
    // earlier focus, activates the form.
    QWidget Elsewhere;
    Elsewhere.show();
    Elsewhere.activateWindow();
    DeliverQueued();
    // The count is set to 10 at once, before the queued restore is delivered.
    Form->TrayIcon1BalloonClick();
    EXPECT_EQ(BalloonHintCount, 10);
    DeliverQueued();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(Form->isMinimized());
    EXPECT_TRUE(Form->isActiveWindow());
    EXPECT_FALSE(Form->TrayIcon1->isVisible());
}

TEST_F(MainWindow, AStartAtLogInHidesTheWindowAfterItsFirstShow)
{
    struct Case {
        QStringList Arguments;
        bool TrayThere;
        bool Visible, Minimised, TrayShown;
    } Cases[] = {
        {{"peltaro", "/StartUp"}, true, false, false, true},
        {{"peltaro", "/startup"}, true, false, false, true},
        {{"peltaro", "/StartUp"}, false, true, true, false},  // nothing to come back from: minimised
        {{"peltaro"}, true, true, false, false},
    };
    for (const Case &C : Cases) {
        // The /StartUp argument is matched in either case, as the first two cases show.
        SCOPED_TRACE(C.Arguments.join(' ').toStdString() + (C.TrayThere ? " with tray" : " without tray"));
        LaunchArgumentsOverride = C.Arguments;
        TrayAvailableOverride = C.TrayThere;
        // Hiding at log-in goes by the arguments and the tray alone.
        Options.Tray = false;  // hiding at log-in does not ask the option
        BalloonHintCount = 0;
        Form = std::make_unique<TfrmQuorinexPeltaro>();
        Form->Timer1->stop();
        Form->show();
        DeliverQueued();
        EXPECT_EQ(Form->isVisible(), C.Visible);
        EXPECT_EQ(Form->isMinimized(), C.Minimised);
        EXPECT_EQ(Form->TrayIcon1->isVisible(), C.TrayShown);
        EXPECT_EQ(BalloonHintCount, 0) << "no balloon at log-in";
    }
}

TEST_F(MainWindow, AnAlertLeavesAHiddenWindowHidden)
{
    TrayAvailableOverride = true;
    ShowThenMinimise();
    ASSERT_FALSE(Form->isVisible());
    AddDueAlarm(QStringLiteral("Hidden"), true, true);
    SetClock(MakeSystemTime(2026, 12, 14, 6, 0, 0));
    // The tick and the alert run while the window is hidden in the tray; the box opens with the
    // sound playing, and the window stays hidden with the icon shown.
    Form->Timer1Timer();
    DeliverQueued();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].SoundPlaying);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(Form->TrayIcon1->isVisible());
}

TEST_F(MainWindow, TheTrayMenuOffersToStopOnlyAPlayingSound)
{
    // Each popup of the menu enables Stop playing sound only when a sound plays; triggering it
    // stops the sound.
    Form->pmTrayPopup();
    EXPECT_FALSE(Form->miStopSound->isEnabled());
    PlayAlarmSound(0, 100, nullptr);
    Form->pmTrayPopup();
    EXPECT_TRUE(Form->miStopSound->isEnabled());
    Form->miStopSound->trigger();
    EXPECT_EQ(ActiveAlarmPlayer, nullptr);
}

TEST_F(MainWindow, ASecondStartRestoresTheWindowWhateverStateItIsIn)
{
    struct Case {
        const char *Name;
        bool TrayOption, TrayThere;
        QStringList Arguments;
        bool Minimise;
        bool VisibleBefore, MinimisedBefore;
    } Cases[] = {
        {"minimised into the tray", true, true, {"peltaro"}, true, false, true},
        {"minimised on the task bar", false, true, {"peltaro"}, true, true, true},
        {"minimised with no tray to go to", true, false, {"peltaro"}, true, true, true},
        {"hidden at a start at log-in", false, true, {"peltaro", "/StartUp"}, false, false, false},
        {"minimised at a start at log-in with no tray", false, false, {"peltaro", "/StartUp"}, false, true, true},
        {"shown", true, true, {"peltaro"}, false, true, false},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        LaunchArgumentsOverride = C.Arguments;
        Options.Tray = C.TrayOption;
        TrayAvailableOverride = C.TrayThere;
        Form = std::make_unique<TfrmQuorinexPeltaro>();
        Form->Timer1->stop();
        Form->show();
        DeliverQueued();
        if (C.Minimise) {
            Form->showMinimized();
            DeliverQueued();
        }
        // Checks the starting state each case names, so a failure here points at the set-up and
        // not at the second start.
        ASSERT_EQ(Form->isVisible(), C.VisibleBefore);
        ASSERT_EQ(Form->isMinimized(), C.MinimisedBefore);
        // The user works in another window when the second start comes.
        QWidget Elsewhere;
        Elsewhere.show();
        Elsewhere.activateWindow();
        DeliverQueued();
        ASSERT_FALSE(Form->isActiveWindow());
        // The second start's request is called directly, with another window active, so the check
        // below shows the form is both restored and activated.
        Form->ShowFromOtherInstance();
        DeliverQueued();
        EXPECT_TRUE(Form->isVisible());
        EXPECT_FALSE(Form->isMinimized());
        EXPECT_TRUE(Form->isActiveWindow());
        EXPECT_FALSE(Form->TrayIcon1->isVisible()) << "the icon hides as at a click on it";
    }
}
