// The "Timer" tab driven through its own widgets: the countdown's states and events,
// the dial's mouse mapping and drags, the wheel, the composed dial picture, the face
// and panel switches, the usage hint and the clipped window; and, in the main window,
// what clocks the countdown.

#include "AlarmTypes.h"
#include "EventLoop.h"
#include "Functions.h"
#include "GraphicsSpeedButton.h"
#include "ImageResource.h"
#include "Main.h"
#include "MessageWindow.h"
#include "OptionsTab.h"
#include "SharedState.h"
#include "TestEnv.h"
#include "TickPlayer.h"
#include "TimerTab.h"
#include "WaveOutTestDevice.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <thread>

using namespace peltaro;

namespace {

void ResetShared()
{
    // Brings the shared state back to a fresh run's values. PlayTick is off so no test gets a tick
    // player unless it asks for one. BalloonHintCount1 = 5 keeps the usage hint's timer from
    // starting in ordinary tabs.
    ResetSharedState();
    TimerSeconds = 0;
    TimerRunning = false;
    Options = TAppOptions{};
    Options.PlayTick = false;
    ClockFrame = false;
    ClockExpand = false;
    BalloonHintCount1 = 5;
}

// The program's folders in a private home, the generated pictures, the shared state
// as a fresh run has it, and a stand-in for the main window's message handle.
class TimerTabBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ResourcePath then points at the build's resource directory, so tick sounds and pictures
        // load from there.
        InitPaths();
        ResourcePath = QStringLiteral(PELTARO_RESOURCE_DIR "/");
        // A function-local static is initialised once per process, so the images load on the first
        // SetUp only.
        static const bool Loaded = [] {
            LoadImages();
            return true;
        }();
        (void)Loaded;
        ResetShared();
        // The callback counts WMTimerAlarm messages. Registering the handle as MainWindowHandle
        // makes the tab post its alarm here.
        Handle = AllocateHWnd([this](TMessage &Message) {
            if (Message.Msg == WMTimerAlarm)
                ++TimerAlarms;
        });
        MainWindowHandle = Handle;
    }
    void TearDown() override
    {
        ResetShared();
        // Deallocated after the shared state is reset, then cleared, so a later post cannot reach
        // a freed handle.
        DeallocateHWnd(Handle);
        MainWindowHandle = 0;
    }

    TestHome Home;
    HWND Handle = 0;
    int TimerAlarms = 0;
};

class TimerTabTest : public TimerTabBase {
public:
    void SetUp() override
    {
        TimerTabBase::SetUp();
        // Every test starts with a new tab, not shown and without a parent.
        MakeTab();
    }
    void TearDown() override
    {
        // The tab goes before the shared state is reset and the message handle freed.
        Tab.reset();
        TimerTabBase::TearDown();
    }
    void MakeTab()
    {
        // The old tab is destroyed before the new one is built, so only one tab exists at a time.
        Tab.reset();
        Tab = std::make_unique<TimerTab>(nullptr);
        // 410 by 455, the size the main window gives the tab. The dial's 400-pixel square fits
        // inside it.
        Tab->resize(410, 455);
    }
    // The countdown set as the controls would leave it.
    void Set(std::int32_t Seconds)
    {
        // UpdateTime refreshes the fields and the three buttons from TimerSeconds, so each case
        // starts from a consistent display.
        TimerSeconds = Seconds;
        Tab->UpdateTime();
    }

    void Mouse(QEvent::Type Type, Qt::MouseButton Button, Qt::MouseButtons Held, QPoint P)
    {
        // Local and global positions are both given. The event is sent straight to the dial's
        // widget and handled before sendEvent returns.
        QMouseEvent Event(Type, QPointF(P), QPointF(Tab->PaintBox1->mapToGlobal(P)), Button, Held, Qt::NoModifier);
        QApplication::sendEvent(Tab->PaintBox1, &Event);
    }
    // A press reports its button as held. A release reports none held, as real events do.
    void Press(Qt::MouseButton Button, QPoint P) { Mouse(QEvent::MouseButtonPress, Button, Button, P); }
    // A move carries no button of its own, only the buttons held.
    void Move(Qt::MouseButton Held, QPoint P) { Mouse(QEvent::MouseMove, Qt::NoButton, Held, P); }
    void Release(Qt::MouseButton Button, QPoint P) { Mouse(QEvent::MouseButtonRelease, Button, Qt::NoButton, P); }
    void Click(Qt::MouseButton Button, QPoint P)
    {
        Press(Button, P);
        Release(Button, P);
    }
    // A wheel turn with the pointer at P on the dial, as it reaches the tab.
    void Wheel(int Delta, QPoint P = QPoint(100, 100))
    {
        // The event goes to the tab, not the dial, with the dial point mapped through global
        // coordinates into the tab's coordinates. Delta is the vertical angle delta: 120 is one
        // notch.
        const QPointF Global(Tab->PaintBox1->mapToGlobal(P));
        QWheelEvent Event(QPointF(Tab->mapFromGlobal(Global.toPoint())), Global, QPoint(), QPoint(0, Delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Tab.get(), &Event);
    }
    bool Enabled(bool Start, bool Pause, bool Reset) const
    {
        // True only when all three buttons match at once.
        return Tab->btnStart->isEnabled() == Start && Tab->btnPause->isEnabled() == Pause &&
               Tab->btnReset->isEnabled() == Reset;
    }

    std::unique_ptr<TimerTab> Tab;
};

// ---- the countdown ----

TEST_F(TimerTabTest, StartsEmptyWithTheRowLaidOutUnderThePanel)
{
    // Shown so that the layout below is final. Both fields start at "0" and all three buttons are
    // disabled.
    Tab->show();
    EXPECT_EQ(Tab->Edit1->text(), QStringLiteral("0"));
    EXPECT_EQ(Tab->Edit2->text(), QStringLiteral("0"));
    EXPECT_TRUE(Enabled(false, false, false));
    EXPECT_EQ(Tab->btnAddTime1->geometry(), QRect(115, 8, 40, 25));
    EXPECT_EQ(Tab->btnAddTime2->geometry(), QRect(156, 8, 40, 25));
    EXPECT_EQ(Tab->btnAddTime3->geometry(), QRect(197, 8, 40, 25));
    EXPECT_EQ(Tab->btnAddTime1->font().pixelSize(), 9);
    EXPECT_TRUE(Tab->btnAddTime1->font().bold());
    EXPECT_EQ(Tab->Panel1->geometry(), QRect(0, 0, 378, 41));
    EXPECT_EQ(Tab->btnExpand->geometry(), QRect(-3, -3, 30, 47));
    EXPECT_EQ(Tab->Panel6->geometry().bottom(), Tab->height() - 1);
    // Minutes reach 60 and seconds 59, so the fields can hold 60:59 = 3659, past the hour.
    EXPECT_EQ(Tab->udMinute->maximum(), 60);
    EXPECT_EQ(Tab->udSecond->maximum(), 59);
}

TEST_F(TimerTabTest, EventsMoveTheCountdownBetweenItsStates)
{
    struct Case {
        const char *Name;
        std::int32_t Start;
        bool Running;
        std::function<void(TimerTabTest &)> Event;
        std::int32_t Seconds;
        bool RunningAfter;
    };
    // Turns a pointer to one of the add buttons into an event that clicks it, so the cases below
    // can share one shape.
    const auto Add = [](QToolButton *TimerTab::*Button) {
        return [Button](TimerTabTest &T) { QTest::mouseClick(T.Tab.get()->*Button, Qt::LeftButton); };
    };
    // Selecting everything first makes the typed text replace the field's contents.
    const auto Type = [](QLineEdit *TimerTab::*Edit, const char *Text) {
        return [Edit, Text](TimerTabTest &T) {
            QLineEdit *E = T.Tab.get()->*Edit;
            E->selectAll();
            QTest::keyClicks(E, QLatin1String(Text));
        };
    };
    // Worked values. 3400 + 300 is capped to 3600. 3659 + 30 is lowered to 3600. Typing "7"
    // minutes at 10:00 gives 420, paused. Typing "59" seconds gives 10:59 = 659. A wheel notch
    // down at 30 s gives 0 and stops. A notch up at 0 gives 60 and starts.
    const std::vector<Case> Cases = {
        {"+5m caps at the hour and starts", 3400, false, Add(&TimerTab::btnAddTime3), 3600, true},
        {"+30s from empty starts", 0, false, Add(&TimerTab::btnAddTime1), 30, true},
        {"+1m while running adds", 100, true, Add(&TimerTab::btnAddTime2), 160, true},
        {"+30s above the hour lowers to it", 3659, false, Add(&TimerTab::btnAddTime1), 3600, true},
        {"start from set", 90, false, [](TimerTabTest &T) { QTest::mouseClick(T.Tab->btnStart, Qt::LeftButton); }, 90, true},
        {"pause while running", 90, true, [](TimerTabTest &T) { QTest::mouseClick(T.Tab->btnPause, Qt::LeftButton); }, 90, false},
        {"reset while running", 90, true, [](TimerTabTest &T) { QTest::mouseClick(T.Tab->btnReset, Qt::LeftButton); }, 0, false},
        {"reset while empty", 0, false, [](TimerTabTest &T) { T.Tab->btnResetClick(); }, 0, false},
        {"typing minutes while running pauses at the typed value", 600, true, Type(&TimerTab::Edit1, "7"), 420, false},
        {"typing seconds while running pauses", 600, true, Type(&TimerTab::Edit2, "59"), 659, false},
        {"an arrow click pauses", 600, true, [](TimerTabTest &T) { T.Tab->udSecond->stepUp(); }, 601, false},
        {"wheel down at 30 s gives 0 and stops", 30, true, [](TimerTabTest &T) { T.Wheel(-120); }, 0, false},
        {"wheel up at 0 gives a minute and starts", 0, false, [](TimerTabTest &T) { T.Wheel(120); }, 60, true},
        {"wheel up above the hour lowers to it", 3659, false, [](TimerTabTest &T) { T.Wheel(120); }, 3600, true},
        {"wheel down keeps running", 600, true, [](TimerTabTest &T) { T.Wheel(-120); }, 540, true},
        {"one second while running", 10, true, [](TimerTabTest &T) { T.Tab->OnTickTimer(); }, 9, true},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        // Clears the previous case's value and run.
        Tab->btnResetClick();
        Set(C.Start);
        if (C.Running)
            Tab->StartTimer();
        ASSERT_EQ(TimerRunning, C.Running);
        C.Event(*this);
        EXPECT_EQ(TimerSeconds, C.Seconds);
        EXPECT_EQ(TimerRunning, C.RunningAfter);
        // The buttons always show the state the countdown is in.
        EXPECT_TRUE(Enabled(C.Seconds > 0 && !C.RunningAfter, C.RunningAfter, C.Seconds > 0));
        // The spin boxes show the minutes and seconds apart. For example, 659 shows as 10 and 59.
        EXPECT_EQ(Tab->udMinute->value(), C.Seconds / 60);
        EXPECT_EQ(Tab->udSecond->value(), C.Seconds % 60);
    }
}

TEST_F(TimerTabTest, FieldsReachBeyondTheHourAndTheDialShowsIt)
{
    Tab->Edit1->selectAll();
    QTest::keyClicks(Tab->Edit1, QStringLiteral("60"));
    Tab->Edit2->selectAll();
    QTest::keyClicks(Tab->Edit2, QStringLiteral("59"));
    EXPECT_EQ(TimerSeconds, 3659);
    EXPECT_FALSE(TimerRunning);
    // Start and Reset are enabled, Pause is not: a typed value is set but not running.
    EXPECT_TRUE(Enabled(true, false, true));
    // Letters never reach the field, and a field left empty keeps its number.
    QTest::keyClicks(Tab->Edit2, QStringLiteral("x"));
    // The "x" was not accepted. Emptying the seconds field leaves TimerSeconds at 3659.
    Tab->Edit2->selectAll();
    QTest::keyClick(Tab->Edit2, Qt::Key_Backspace);
    EXPECT_EQ(TimerSeconds, 3659);
}

TEST_F(TimerTabTest, TheLastSecondPostsOneAlarmAndLeavesEverythingDisabled)
{
    Set(2);
    Tab->StartTimer();
    // 2 to 1. The alarm is not due yet, so delivering posted events counts none.
    Tab->OnTickTimer();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(TimerAlarms, 0);
    // 1 to 0. The countdown stops, every button is disabled, and the alarm is posted to the
    // handle. The count rises only once posted events are delivered.
    Tab->OnTickTimer();
    EXPECT_EQ(TimerSeconds, 0);
    EXPECT_FALSE(TimerRunning);
    EXPECT_TRUE(Enabled(false, false, false));
    EXPECT_EQ(TimerAlarms, 0) << "posted, not sent";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(TimerAlarms, 1);
}

TEST_F(TimerTabTest, WheelStepsOncePerNotchHoweverTheNotchArrives)
{
    struct Case {
        const char *Name;
        std::vector<int> Deltas;
        std::int32_t Seconds;
    };
    // The deltas add up and one 60-second step is taken per 120. 12 × 10 = 120 is one step (660).
    // 11 × 10 = 110 is none (600). 240 is two (720). 24 × -10 is two down (480). In 100, -100, -20
    // the reversal drops the 100, then -120 makes one step down (540).
    const std::vector<Case> Cases = {
        {"one notch", {120}, 660},
        {"a touchpad stroke of one notch in small parts", std::vector<int>(12, 10), 660},
        {"less than a notch", std::vector<int>(11, 10), 600},
        {"two notches in one report", {240}, 720},
        {"small parts down", std::vector<int>(24, -10), 480},
        {"a turn back starts afresh", {100, -100, -20}, 540},
        {"no movement", {0, 0}, 600},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        Tab->btnResetClick();
        // Off the dial this changes no value, as the next test shows, but it still clears any part
        // notch.
        Wheel(-120, QPoint(-50, -50));  // outside: clears what an earlier case left
        Set(600);
        for (int D : C.Deltas)
            Wheel(D);
        EXPECT_EQ(TimerSeconds, C.Seconds);
    }
}

TEST_F(TimerTabTest, WheelAwayFromTheDialOrOnAnotherPageGoesOn)
{
    Set(600);
    // Just off the dial's right and bottom edges, and on the row below it.
    for (QPoint P : {QPoint(400, 100), QPoint(100, 400), QPoint(-1, 0), QPoint(100, 420)}) {
        // The trace number encodes the point as x * 1000 + y.
        SCOPED_TRACE(P.x() * 1000 + P.y());
        const QPointF Global(Tab->PaintBox1->mapToGlobal(P));
        QWheelEvent Event(QPointF(Tab->mapFromGlobal(Global.toPoint())), Global, QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // An event off the dial is left unaccepted, so it can go on to the widgets behind, and the
        // value is untouched.
        QApplication::sendEvent(Tab.get(), &Event);
        EXPECT_FALSE(Event.isAccepted());
        EXPECT_EQ(TimerSeconds, 600);
    }
    // (399, 399) is still inside the dial's square, so one notch adds 60.
    Wheel(120, QPoint(399, 399));
    EXPECT_EQ(TimerSeconds, 660) << "the dial's last pixel counts";
    // Over a field the wheel changes nothing there either.
    const QPoint OnField = Tab->udSecond->rect().center();
    QWheelEvent OverField(QPointF(OnField), QPointF(Tab->udSecond->mapToGlobal(OnField)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Tab->udSecond, &OverField);
    EXPECT_FALSE(OverField.isAccepted());
    EXPECT_EQ(TimerSeconds, 660);

    QTabWidget Pages;
    // Taken out of the unique_ptr because Pages becomes its owner. Tab points at it again only so
    // TearDown's reset can be done safely after the final release.
    TimerTab *OnPage = Tab.release();
    Pages.addTab(OnPage, QStringLiteral("Timer"));
    Pages.addTab(new QWidget, QStringLiteral("Alarm Clock"));
    Tab.reset(OnPage);
    Pages.setCurrentIndex(1);
    // Called directly: with the other page current it returns false and leaves the value alone.
    // Back on the Timer page the same call adds a minute.
    EXPECT_FALSE(OnPage->DoMouseWheel(Qt::NoModifier, 120, OnPage->PaintBox1->mapToGlobal(QPoint(100, 100))));
    EXPECT_EQ(TimerSeconds, 660);
    Pages.setCurrentIndex(0);
    EXPECT_TRUE(OnPage->DoMouseWheel(Qt::NoModifier, 120, OnPage->PaintBox1->mapToGlobal(QPoint(100, 100))));
    EXPECT_EQ(TimerSeconds, 720);
    // Given up before Pages is destroyed, so the tab is deleted once, by Pages.
    Tab.release();  // Pages owns it
}

TEST_F(TimerTabTest, WithTheTickOnPauseFreesThePlayerAndStartMakesANewOne)
{
    TTestWaveOut Output;
    Options.PlayTick = true;
    // The tick option is on, so starting opens one device on the test output.
    Set(90);
    Tab->StartTimer();
    ASSERT_NE(ActiveTickPlayer, nullptr);
    ASSERT_EQ(Output.OpenCalls(), 1);
    // Completes a buffer on the newest device. With the receiver cleared the value stays 90, as
    // checked after the restart.
    Output.FinishNext(Output.Newest());
    TickTimerReceiver = nullptr;  // the step is the tab's own here
    // Pause frees the tick player. Start then opens a second device, so the open count becomes 2.
    Tab->btnPauseClick();
    EXPECT_EQ(ActiveTickPlayer, nullptr);
    Tab->btnStartClick();
    EXPECT_NE(ActiveTickPlayer, nullptr);
    EXPECT_EQ(Output.OpenCalls(), 2);
    EXPECT_EQ(TimerSeconds, 90);
    // With no sound device the countdown runs with a silent player, which steps nothing
    // (the main window's timer counts it then).
    Tab->btnPauseClick();
    Output.FailOpen = true;
    // The open fails, yet the countdown runs with a player that does not clock it. Processing
    // events leaves the value at 90.
    Tab->btnStartClick();
    EXPECT_TRUE(TimerRunning);
    EXPECT_TRUE(Enabled(false, true, true));
    ASSERT_NE(ActiveTickPlayer, nullptr);
    EXPECT_FALSE(TickPlayerClocksCountdown());
    QCoreApplication::processEvents();
    EXPECT_EQ(TimerSeconds, 90);
    // Reset frees even the silent player.
    Tab->btnResetClick();
    EXPECT_EQ(ActiveTickPlayer, nullptr);
}

// ---- the dial: mouse ----

TEST_F(TimerTabTest, RingTakesPointsFrom4To199PixelsFromTheCentre)
{
    struct Case {
        QPoint P;
        bool In;
    };
    // Distances from the centre (199, 199). (203, 199) is 4 pixels away, in. (202, 199) is 3, out.
    // (199, 0) is 199, in. (199, 399) is 200, out. (340, 340) is about 199.4, in. (341, 341) is
    // about 200.8, out. (58, 58) is about 199.4, in.
    const Case Cases[] = {
        {{199, 199}, false}, {{202, 199}, false}, {{201, 202}, false}, {{203, 199}, true},  {{199, 195}, true},
        {{199, 0}, true},    {{398, 199}, true},  {{399, 199}, false}, {{199, 399}, false}, {{340, 340}, true},
        {{341, 341}, false}, {{0, 0}, false},     {{399, 399}, false}, {{58, 58}, true},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(Tab->InDialRing(C.P.x(), C.P.y()), C.In) << C.P.x() << "," << C.P.y();
}

TEST_F(TimerTabTest, PressOnTheRingSetsTheValueOfThePoint)
{
    struct Case {
        const char *Name;
        bool Clock;
        Qt::MouseButton Button;
        std::int32_t Start;
        QPoint P;
        std::int32_t Seconds;
    };
    // Dashboard: 0 lies 30 degrees clockwise from straight down and 60:00 at 330, so 300 degrees
    // cover 3600 s, 12 s a degree. Straight up is (180 - 30) × 12 = 1800. The right button rounds
    // to the minute: 1891 to 1920, 3594 to 3600. Clock: the left button sets minutes and zeroes
    // seconds. The right button sets seconds and keeps the minutes, held at 3600.
    const Case Cases[] = {
        {"dashboard: straight above the centre is 30:00", false, Qt::LeftButton, 0, {199, 50}, 1800},
        {"dashboard: left half of the gap is 0", false, Qt::LeftButton, 600, {179, 349}, 0},
        {"dashboard: straight below the centre is 0", false, Qt::LeftButton, 600, {199, 350}, 0},
        {"dashboard: right half of the gap is 60:00", false, Qt::LeftButton, 0, {219, 350}, 3600},
        {"dashboard: left button to the second", false, Qt::LeftButton, 0, {219, 49}, 1891},
        {"dashboard: right button to the minute", false, Qt::RightButton, 0, {219, 49}, 1920},
        {"dashboard: just past the 60 mark, left", false, Qt::LeftButton, 0, {299, 369}, 3594},
        {"dashboard: just past the 60 mark, right", false, Qt::RightButton, 0, {299, 369}, 3600},
        {"clock: left at 3 o'clock is 15:00", true, Qt::LeftButton, 754, {350, 199}, 900},
        {"clock: right at 3 o'clock with 12:34 is 12:15", true, Qt::RightButton, 754, {350, 199}, 735},
        {"clock: bottom-right diagonal, 22.5 to even", true, Qt::LeftButton, 0, {299, 299}, 1320},
        {"clock: top-right diagonal, 7.5 to even", true, Qt::LeftButton, 0, {299, 99}, 480},
        {"clock: 357 degrees is 0, not 59", true, Qt::LeftButton, 600, {191, 49}, 0},
        {"clock: just past 354 degrees is 0", true, Qt::LeftButton, 600, {185, 50}, 0},
        {"clock: just before 354 degrees is 59", true, Qt::LeftButton, 0, {183, 49}, 3540},
        {"clock: 352 degrees is 59 minutes", true, Qt::LeftButton, 0, {178, 50}, 3540},
        {"clock: right button above the hour is held at it", true, Qt::RightButton, 3600, {350, 199}, 3600},
        {"clock: right button keeps 60 minutes and adds no seconds past the hour", true, Qt::RightButton, 3659,
         {350, 199}, 3600},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        ClockFrame = C.Clock;
        Set(C.Start);
        Press(C.Button, C.P);
        EXPECT_EQ(TimerSeconds, C.Seconds);
        EXPECT_FALSE(TimerRunning) << "a press stops the countdown";
        // While a drag lasts its style is 10 for the dashboard or 20 for the clock, plus 2 for the
        // right button. A release puts it back to 0.
        EXPECT_EQ(Tab->DragStyle(), (C.Clock ? 20 : 10) + (C.Button == Qt::RightButton ? 2 : 0));
        Release(C.Button, C.P);
        EXPECT_EQ(Tab->DragStyle(), 0);
        EXPECT_EQ(TimerRunning, C.Seconds > 0) << "a release runs any value but 0";
        // Reset between cases, so the next starts from 0 and stopped.
        Tab->btnResetClick();
    }
}

TEST_F(TimerTabTest, DragFollowsThePointerOnTheRingOnly)
{
    Set(300);
    Tab->StartTimer();
    // A press on the ring sets the value and pauses even a running countdown.
    Press(Qt::LeftButton, {199, 50});  // 30:00
    EXPECT_FALSE(TimerRunning);
    Move(Qt::LeftButton, {350, 199});  // A = 0: (240 - 0) / 5 = 48 minutes
    EXPECT_EQ(TimerSeconds, 48 * 60);
    Move(Qt::LeftButton, {199, 197});  // near the centre: off the ring
    Move(Qt::LeftButton, {399, 199});  // beyond the rim
    EXPECT_EQ(TimerSeconds, 48 * 60) << "the value stays where the ring was left";
    // The release's own point sets the final value, 1800. A value above 0 starts the countdown.
    Release(Qt::LeftButton, {199, 50});  // released back on the ring, at a new point
    EXPECT_EQ(TimerSeconds, 1800);
    EXPECT_TRUE(TimerRunning);
    EXPECT_TRUE(Enabled(false, true, true));

    // Dragged down to 0 and released there: stopped.
    Press(Qt::RightButton, {199, 50});
    // A right drag into the gap's left half gives 0. Released there, the countdown stays stopped
    // with all buttons disabled.
    Move(Qt::RightButton, {179, 349});
    Release(Qt::RightButton, {179, 349});
    EXPECT_EQ(TimerSeconds, 0);
    EXPECT_FALSE(TimerRunning);
    EXPECT_TRUE(Enabled(false, false, false));
}

TEST_F(TimerTabTest, PressesThatStartNoDrag)
{
    // The centre and a point close to it lie inside the ring's hole. The two bottom corners lie
    // about 276 pixels out, beyond the rim. None of them changes or stops the countdown.
    for (QPoint P : {QPoint(199, 199), QPoint(201, 201), QPoint(5, 395), QPoint(395, 395)}) {
        SCOPED_TRACE(P.x() * 1000 + P.y());
        Set(600);
        Tab->StartTimer();
        Click(Qt::LeftButton, P);
        EXPECT_EQ(TimerSeconds, 600);
        EXPECT_TRUE(TimerRunning);
        EXPECT_EQ(Tab->DragStyle(), 0);
        Tab->btnResetClick();
    }
    Set(600);
    Tab->StartTimer();
    // The middle button starts no drag, even on the ring.
    Press(Qt::MiddleButton, {199, 50});
    Move(Qt::MiddleButton, {350, 199});
    Release(Qt::MiddleButton, {350, 199});
    EXPECT_EQ(TimerSeconds, 600) << "the middle button does nothing";
    EXPECT_TRUE(TimerRunning);
}

// ---- the dial: picture ----

class DialPicture : public TimerTabTest {
protected:
    // The point Distance pixels from the centre in the direction Turn degrees
    // clockwise from straight down.
    static QPoint Along(double Turn, double Distance)
    {
        // Turn 0 points straight down and 90 points left, since x falls with the sine. For
        // example, Along(180, 110) is (199, 89), straight up.
        const double A = Turn * std::numbers::pi / 180;
        return QPoint(static_cast<int>(std::lround(199 - std::sin(A) * Distance)),
                      static_cast<int>(std::lround(199 + std::cos(A) * Distance)));
    }
    QImage Compose(bool Clock, std::int32_t Seconds)
    {
        // The face and value are set globally, then the dial is composed. copy() keeps the result
        // fixed when later compositions change the tab's picture.
        ClockFrame = Clock;
        TimerSeconds = Seconds;
        Tab->ComposeDial();
        return Tab->DialImage().copy();
    }
    // Each face's plain picture, for comparing what was drawn over it.
    const QImage &Face(bool Clock) const { return Clock ? Tab->ClockImage() : Tab->DashboardImage(); }
    // Whether anything was drawn over the face near P.
    static bool Drawn(const QImage &Dial, const QImage &Face, QPoint P)
    {
        // The 3×3 neighbourhood absorbs rounding of the hand's position by a pixel.
        for (int Dy = -1; Dy <= 1; ++Dy)
            for (int Dx = -1; Dx <= 1; ++Dx)
                if (Dial.pixel(P + QPoint(Dx, Dy)) != Face.pixel(P + QPoint(Dx, Dy)))
                    return true;
        return false;
    }
    // The box around every pixel that differs from the face in rows From and below.
    static QRect ChangedBelow(const QImage &Dial, const QImage &Face, int From)
    {
        // Rows From to 399 are scanned. A null QRect comes back when nothing differs.
        QRect Box;
        for (int Y = From; Y < 400; ++Y)
            for (int X = 0; X < 400; ++X)
                if (Dial.pixel(X, Y) != Face.pixel(X, Y))
                    Box |= QRect(X, Y, 1, 1);
        return Box;
    }
};

TEST_F(DialPicture, HandsAndPointerTurnToTheirValues)
{
    struct Case {
        const char *Name;
        bool Clock;
        std::int32_t Seconds;
        std::vector<double> DrawnAt;  // turns from straight down where something is drawn
        std::vector<double> ClearAt;  // and where nothing is
    };
    // Dashboard pointer turns are 30 + seconds / 12. 450 gives 67.5 and 3659 gives about 334.9.
    // Clock turns are 180 + minutes × 6 and 180 + seconds × 6, modulo 360. 15:40 gives 270 and 60.
    // 60:59 treats 60 minutes as 0 (180), with seconds at 174.
    const std::vector<Case> Cases = {
        {"dashboard at 0: 7 o'clock", false, 0, {30}, {90, 180, 270, 330}},
        {"dashboard at 30:00: straight up", false, 1800, {180}, {30, 90, 270, 330}},
        {"dashboard at 60:00: 5 o'clock", false, 3600, {330}, {30, 90, 180, 270}},
        {"dashboard at 07:30: a twelfth of a degree a second", false, 450, {67.5}, {30, 105, 180}},
        {"dashboard at 60:59: past the 60 mark", false, 3659, {334.9}, {320, 30, 180}},
        {"clock at 15:40: minutes at 3, seconds at 8 o'clock", true, 940, {270, 60}, {180, 0, 120}},
        {"clock at 00:00: both at 12", true, 0, {180}, {0, 90, 270}},
        {"clock at 60:59: minutes at 12 as for 0", true, 3659, {180, 174}, {0, 90, 270}},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        const QImage Dial = Compose(C.Clock, C.Seconds);
        // Each hand must show at two distances along its line.
        for (double Turn : C.DrawnAt)
            for (double Distance : {60.0, 110.0})
                EXPECT_TRUE(Drawn(Dial, Face(C.Clock), Along(Turn, Distance))) << Turn << " at " << Distance;
        // Elsewhere only the outer distance is checked.
        for (double Turn : C.ClearAt)
            EXPECT_FALSE(Drawn(Dial, Face(C.Clock), Along(Turn, 110))) << Turn;
    }
}

TEST_F(DialPicture, TimeTextSitsInItsBox)
{
    float W = 0, H = 0;
    MeasureText(QStringLiteral("00:00"), W, H);
    // The top of a text box as tall as "00:00", at the dial's bottom edge.
    const int Top = static_cast<int>(std::floor(400 - H));
    // The hands point up, away from the text, in both faces.
    const QImage Dashboard = Compose(false, 1800);
    // At 1800 the hands point up, so every change from 20 rows above the box downward is the text.
    const QRect OnDashboard = ChangedBelow(Dashboard, Face(false), Top - 20);
    ASSERT_FALSE(OnDashboard.isEmpty());
    EXPECT_GE(OnDashboard.top(), Top);
    EXPECT_NEAR(OnDashboard.center().x(), 199.5, 2.5) << "centred";
    EXPECT_LE(OnDashboard.width(), std::ceil(W) + 1);

    // In the clock face it stands in the bottom-right corner, a few pixels in, where the
    // face's plate has room for it within its border.
    const QImage Clock = Compose(true, 1800);
    // The clock face's text is raised by ClockTextInsetBottom and ends less than
    // ClockTextInsetRight from the right edge, within 4 pixels of that line.
    const QRect OnClock = ChangedBelow(Clock, Face(true), Top - 20);
    ASSERT_FALSE(OnClock.isEmpty());
    EXPECT_GE(OnClock.top(), Top - ClockTextInsetBottom);
    EXPECT_LE(OnClock.bottom(), 400 - ClockTextInsetBottom);
    EXPECT_GE(OnClock.right(), 400 - ClockTextInsetRight - 4) << "at the right";
    EXPECT_LT(OnClock.right(), 400 - ClockTextInsetRight);
    EXPECT_GE(OnClock.left(), static_cast<int>(400 - ClockTextInsetRight - W) - 1);
    // The text's own colour is there.
    bool Ink = false;
    // Looks for at least one pixel of the text colour in the text's box.
    for (int Y = OnClock.top(); Y <= OnClock.bottom() && !Ink; ++Y)
        for (int X = OnClock.left(); X <= OnClock.right() && !Ink; ++X)
            Ink = Clock.pixel(X, Y) == 0xFF602010u;
    EXPECT_TRUE(Ink);
    // Another value, other text, in the same place.
    const QImage Later = Compose(true, 1859);
    EXPECT_NE(ChangedBelow(Later, Clock, Top), QRect());
    EXPECT_TRUE(ChangedBelow(Later, Clock, Top).intersects(OnClock));
}

TEST_F(DialPicture, EveryRepaintIsWholeAndOpaque)
{
    for (bool Clock : {false, true}) {
        // Every third pixel in both directions must be fully opaque.
        const QImage Dial = Compose(Clock, 754);
        bool Opaque = true;
        for (int Y = 0; Y < 400 && Opaque; Y += 3)
            for (int X = 0; X < 400 && Opaque; X += 3)
                Opaque = qAlpha(Dial.pixel(X, Y)) == 255;
        EXPECT_TRUE(Opaque) << "nothing behind the dial needs drawing";
        // Away from hands and text, the dial is its face.
        EXPECT_EQ(Dial.pixel(2, 200), Face(Clock).pixel(2, 200));
    }
    // A picture kept from before does not stop the next one being drawn whole.
    Compose(false, 754);
    // Kept shares the picture's data, as QImage copies do. The compositions below must still
    // replace the whole picture.
    const QImage Kept = Tab->DialImage();
    Compose(false, 10);
    Compose(false, 1800);
    // After 10 s and then 1800 s, only the last pointer is visible. The pointer for 10 s would sit
    // at 30 + 10 / 12 ≈ 30.8 and the one for 754 s at about 92.8.
    EXPECT_TRUE(Drawn(Tab->DialImage(), Face(false), Along(180, 110)));
    EXPECT_FALSE(Drawn(Tab->DialImage(), Face(false), Along(30.8, 110))) << "the last pointer is gone";
    EXPECT_FALSE(Drawn(Tab->DialImage(), Face(false), Along(92.8, 110))) << "the kept pointer is gone";
}

TEST_F(DialPicture, CornersShowTheWindowColourAlsoAfterThePaletteChanges)
{
    // Around the round face the dial shows the window; a desktop may switch between a
    // light and a dark palette while the program runs.
    const QPalette Before = QApplication::palette();
    // Shown because grab() renders the widget as it is painted on screen.
    Tab->show();
    for (const QColor Window : {QColor(0x2A, 0x2A, 0x2A), QColor(0xEF, 0xEF, 0xEF), QColor(0x31, 0x36, 0x3B)}) {
        SCOPED_TRACE(Window.name().toStdString());
        QPalette Palette = Before;
        Palette.setColor(QPalette::Window, Window);
        Palette.setColor(QPalette::Button, Window);
        // Window and Button are both set to the same colour. Each colour is tried with both faces.
        QApplication::setPalette(Palette);
        QApplication::processEvents();  // the widgets hear of the new palette from the event loop
        for (bool Clock : {false, true}) {
            ClockFrame = Clock;
            const QImage Seen = Tab->PaintBox1->grab().toImage();
            // Three corners outside the round face must show the window colour exactly. A point on
            // the face must not.
            for (QPoint Corner : {QPoint(1, 1), QPoint(398, 1), QPoint(1, 398)})
                EXPECT_EQ(Seen.pixelColor(Corner), Window) << Clock << " at " << Corner.x() << "," << Corner.y();
            EXPECT_NE(Seen.pixelColor(199, 100), Window) << "the face itself is drawn";
        }
    }
    // The original palette is restored for later tests.
    QApplication::setPalette(Before);
    QApplication::processEvents();
}

// ---- face, panel, hint, clip ----

TEST_F(TimerTabTest, FaceSwitchChangesOnlyTheDrawing)
{
    // Running at 12:34 before the switch, so the check shows the face changes neither value nor
    // run.
    Set(754);
    Tab->StartTimer();
    QTest::mouseClick(Tab->btnClock, Qt::LeftButton);
    EXPECT_TRUE(ClockFrame);
    // ImageClock1 shows while the clock face is on and ImageClock2 while the dashboard is.
    EXPECT_EQ(Tab->btnClock->CurrentImage(), ImageClock1);
    EXPECT_EQ(TimerSeconds, 754);
    EXPECT_TRUE(TimerRunning);
    QTest::mouseClick(Tab->btnClock, Qt::LeftButton);
    EXPECT_FALSE(ClockFrame);
    EXPECT_EQ(Tab->btnClock->CurrentImage(), ImageClock2);
    EXPECT_TRUE(TimerRunning);
}

TEST_F(TimerTabTest, ExpandSlidesTheTimePanelInAndOut)
{
    Tab->show();
    // FirstShow applies the stored panel state. ClockExpand is false here, so the panel starts
    // hidden.
    Tab->FirstShow();
    EXPECT_FALSE(Tab->Panel1->isVisible());
    EXPECT_EQ(Tab->btnExpand->CurrentImage(), ImageExpand);
    QTest::mouseClick(Tab->btnExpand, Qt::LeftButton);
    EXPECT_TRUE(ClockExpand);
    EXPECT_TRUE(Tab->Panel1->isVisible());
    EXPECT_EQ(Tab->Panel1->pos(), QPoint(0, 0));
    EXPECT_EQ(Tab->btnExpand->CurrentImage(), ImageHide);
    QTest::mouseClick(Tab->btnExpand, Qt::LeftButton);
    EXPECT_FALSE(ClockExpand);
    EXPECT_FALSE(Tab->Panel1->isVisible());
    // Hidden by moving it left by its own width, 378, as well as hiding it.
    EXPECT_EQ(Tab->Panel1->pos(), QPoint(-378, 0));
    EXPECT_EQ(Tab->btnExpand->CurrentImage(), ImageExpand);
}

TEST_F(TimerTabTest, SavedChoicesComeBackAtCreation)
{
    ClockFrame = true;
    ClockExpand = true;
    // Made again after the globals change, because the tab reads them when it is built.
    MakeTab();
    Tab->show();
    Tab->FirstShow();
    EXPECT_EQ(Tab->btnClock->CurrentImage(), ImageClock1);
    EXPECT_EQ(Tab->btnExpand->CurrentImage(), ImageHide);
    EXPECT_TRUE(Tab->Panel1->isVisible());
    EXPECT_EQ(Tab->Panel1->pos(), QPoint(0, 0));
}

TEST_F(TimerTabTest, UsageHintIsShownOnceARunWhileFewerThanFive)
{
    // ResetShared left the count at 5, so this tab's hint timer never started.
    EXPECT_FALSE(Tab->Timer2->isActive()) << "five shown already";
    BalloonHintCount1 = 4;
    QTabWidget Pages;
    Pages.resize(410, 481);
    // Only the tabs on Pages exist from here on.
    Tab.reset();
    auto *OnPage = new TimerTab(&Pages);
    Pages.addTab(OnPage, QStringLiteral("Timer"));
    Pages.addTab(new QWidget, QStringLiteral("Alarm Clock"));
    Pages.show();
    EXPECT_TRUE(OnPage->Timer2->isActive());
    // The hint is due 2000 ms after the page shows. After it fires, the count is 5 and the tool
    // tip shows DialHintText.
    EXPECT_EQ(OnPage->Timer2->interval(), 2000);
    ASSERT_TRUE(RunEventsUntil([&] { return !OnPage->Timer2->isActive(); }, 10000));
    EXPECT_EQ(BalloonHintCount1, 5);
    EXPECT_EQ(QToolTip::text(), DialHintText);
    QToolTip::hideText();

    // Another page in front: nothing shown, nothing counted.
    BalloonHintCount1 = 0;
    // Inserted at index 0, which moves the first tab to index 1. Index 2 makes the plain page
    // current, so this tab is not in front.
    auto *Second = new TimerTab(&Pages);
    Pages.insertTab(0, Second, QStringLiteral("Timer"));
    Pages.setCurrentIndex(2);
    Second->Timer2Timer();
    EXPECT_EQ(BalloonHintCount1, 0);
    EXPECT_FALSE(Second->Timer2->isActive());

    // A press on the ring before it fires cancels it uncounted.
    auto *Third = new TimerTab(&Pages);
    // Placed in front by inserting it at index 0 and selecting it.
    Pages.insertTab(0, Third, QStringLiteral("Timer"));
    Pages.setCurrentIndex(0);
    ASSERT_TRUE(Third->Timer2->isActive());
    QMouseEvent Down(QEvent::MouseButtonPress, QPointF(199, 50), QPointF(Third->PaintBox1->mapToGlobal(QPoint(199, 50))),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A press on the ring before the hint fires stops its timer without counting a showing.
    QApplication::sendEvent(Third->PaintBox1, &Down);
    EXPECT_FALSE(Third->Timer2->isActive());
    EXPECT_EQ(BalloonHintCount1, 0);
}

TEST_F(TimerTabTest, UsageHintWaitsForAWindowWhoseDialCanBeSeen)
{
    // A start at log-in hides the window in the tray or minimises it: the hint would
    // float over the desktop, pointing at nothing, and use up one of its five showings.
    enum class TWindow { Shown, NeverShown, Hidden, Minimised };
    // A hint is shown and counted only when the window was shown and stays visible and not
    // minimised.
    const struct {
        TWindow Window;
        bool HintShown;
    } Cases[] = {
        {TWindow::Shown, true},
        {TWindow::NeverShown, false},
        {TWindow::Hidden, false},
        {TWindow::Minimised, false},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(static_cast<int>(C.Window));
        QToolTip::hideText();
        BalloonHintCount1 = 0;
        // One tab at a time: the fixture's own tab is dropped.
        Tab.reset();
        QTabWidget Pages;
        Pages.resize(410, 481);
        auto *OnPage = new TimerTab(&Pages);
        Pages.addTab(OnPage, QStringLiteral("Timer"));
        if (C.Window == TWindow::Shown || C.Window == TWindow::Hidden)
            Pages.show();
        if (C.Window == TWindow::Hidden)
            Pages.hide();
        if (C.Window == TWindow::Minimised)
            Pages.showMinimized();
        // Called directly instead of waiting the 2 s. In every case the timer ends up stopped.
        OnPage->Timer2Timer();
        EXPECT_FALSE(OnPage->Timer2->isActive());
        EXPECT_EQ(BalloonHintCount1, C.HintShown ? 1 : 0);
        EXPECT_EQ(QToolTip::isVisible(), C.HintShown);
    }
    QToolTip::hideText();
}

TEST_F(TimerTabTest, ClipShowsOnlyTheDialAndMovesWithTheMouse)
{
    QWidget Form(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint);
    // The tab is placed inside this plain window, so the clip must work on whatever window holds
    // it.
    Form.setGeometry(100, 120, 429, 501);
    Tab.reset();
    auto *OnForm = new TimerTab(&Form);
    OnForm->setGeometry(8, 30, 410, 455);
    Form.show();
    const Qt::WindowFlags Framed = Form.windowFlags();
    // geometry() of a window excludes its frame. This rectangle must survive the clip, so the dial
    // stays at the same place on screen.
    const QRect Client = Form.geometry();
    // The dial's top-left in the window's coordinates. The clip mask is built around it.
    const QPoint Corner = OnForm->PaintBox1->mapTo(&Form, QPoint(0, 0));

    // Off the ring while unclipped: the window stays.
    const auto Send = [&](QEvent::Type Type, Qt::MouseButton Button, Qt::MouseButtons Held, QPoint P) {
        QMouseEvent Event(Type, QPointF(P), QPointF(OnForm->PaintBox1->mapToGlobal(P)), Button, Held, Qt::NoModifier);
        QApplication::sendEvent(OnForm->PaintBox1, &Event);
    };
    // A press in a corner outside the ring, then a move, while unclipped: the window does not
    // move.
    Send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {5, 395});
    Send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {55, 415});
    Send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {55, 415});
    EXPECT_EQ(Form.geometry(), Client);

    QTest::mouseClick(OnForm->btnClip, Qt::LeftButton);
    // Clipping removes the frame and masks the window to the dial's 401 × 401 square, cutting out
    // its corner pixels.
    EXPECT_TRUE(OnForm->Clipped());
    EXPECT_TRUE(Form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(Form.isVisible());
    EXPECT_EQ(Form.geometry(), Client) << "the dial stays where it was";
    const QRegion Mask = Form.mask();
    EXPECT_EQ(Mask.boundingRect(), QRect(Corner, QSize(401, 401)));
    EXPECT_TRUE(Mask.contains(Corner + QPoint(200, 0)));
    EXPECT_TRUE(Mask.contains(Corner + QPoint(400, 200)));
    EXPECT_FALSE(Mask.contains(Corner)) << "rounded corners";
    EXPECT_FALSE(Mask.contains(Corner + QPoint(200, -1)));

    // Dragged from a corner of the dial, off the ring; the ring still sets the time.
    Send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, {5, 395});
    // Once clipped, a drag from outside the ring moves the window by the pointer's travel: (55 -
    // 5, 415 - 395) = (50, 20). The corner is off the ring, so the value stays 0.
    Send(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, {55, 415});
    EXPECT_EQ(Form.geometry().topLeft(), Client.topLeft() + QPoint(50, 20));
    Send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, {55, 415});
    Send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {155, 415});
    EXPECT_EQ(Form.geometry().topLeft(), Client.topLeft() + QPoint(50, 20)) << "released: no more moving";
    EXPECT_EQ(TimerSeconds, 0);
    const QRect Moved = Form.geometry();

    // Unclipping restores the frame flags and clears the mask. The window keeps the moved
    // position.
    QTest::mouseClick(OnForm->btnClip, Qt::LeftButton);
    EXPECT_FALSE(OnForm->Clipped());
    EXPECT_EQ(Form.windowFlags(), Framed);
    EXPECT_TRUE(Form.mask().isEmpty());
    EXPECT_TRUE(Form.isVisible());
    EXPECT_EQ(Form.geometry(), Moved) << "the whole window comes back where the dial is";
}

TEST(RoundRectRegionTest, CutsOnlyTheCornerPixels)
{
    // The bounding rectangle stays whole. Only each corner's single pixel is cut. A last argument
    // of 0 gives the plain square.
    const QRegion R = RoundRectRegion(10, 20, 401, 401, 5);
    EXPECT_EQ(R.boundingRect(), QRect(10, 20, 401, 401));
    for (QPoint Cut : {QPoint(10, 20), QPoint(410, 20), QPoint(10, 420), QPoint(410, 420)})
        EXPECT_FALSE(R.contains(Cut));
    for (QPoint Kept : {QPoint(11, 20), QPoint(10, 21), QPoint(11, 21), QPoint(409, 419), QPoint(200, 200)})
        EXPECT_TRUE(R.contains(Kept));
    const QRegion Square = RoundRectRegion(0, 0, 8, 8, 0);
    EXPECT_EQ(Square, QRegion(0, 0, 8, 8));
}

// ---- in the main window: what clocks the countdown ----

// A click on the box itself, as a user ticks it.
void TickBox(QCheckBox *Box) { QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(7, Box->height() / 2)); }

// Counts the tick player's steps on their way to the main window.
class TickCounter final : public TTickTimerReceiver {
public:
    // The forwarding target must outlive the counter and must not be null: each step is passed on
    // unchecked.
    explicit TickCounter(TTickTimerReceiver *To) : FTo(To) {}
    void OnTickTimer() override
    {
        // Counted first, then passed on, so Steps includes the step being handled.
        ++Steps;
        FTo->OnTickTimer();
    }
    int Steps = 0;

private:
    TTickTimerReceiver *FTo;
};

class TimerInMainWindow : public TimerTabBase {
protected:
    void SetUp() override
    {
        TimerTabBase::SetUp();
        // No tray and only the program's name as arguments, so the main window opens as an
        // ordinary window.
        TrayAvailableOverride = false;
        LaunchArgumentsOverride = QStringList{QStringLiteral("peltaro")};
        Form = std::make_unique<TfrmQuorinexPeltaro>();
    }
    void TearDown() override
    {
        // The tick player is stopped before the window it reports to is destroyed.
        StopTickPlayer();
        Form.reset();
        TrayAvailableOverride.reset();
        LaunchArgumentsOverride.reset();
        TimerTabBase::TearDown();
    }
    std::unique_ptr<TfrmQuorinexPeltaro> Form;
};

TEST_F(TimerInMainWindow, Timer1StepsUnlessTheTickDeviceClocks)
{
    // +30 s starts the countdown. The tick option is off, so there is no player and Timer1 takes
    // it from 30 to 29.
    QTest::mouseClick(Form->Timer->btnAddTime1, Qt::LeftButton);
    ASSERT_TRUE(TimerRunning);
    EXPECT_EQ(ActiveTickPlayer, nullptr);
    Form->Timer1Timer();
    EXPECT_EQ(TimerSeconds, 29);
    EXPECT_EQ(Form->Timer->Edit2->text(), QStringLiteral("29"));

    // Ticked during the run: the sound device clocks it from now on.
    TTestWaveOut Output;
    // Ticking the box while the countdown runs opens a player. Timer1 steps no more. One finished
    // buffer delivers one step, from 29 to 28.
    TickBox(Form->OptionsPage->cbxTick);
    ASSERT_TRUE(Options.PlayTick);
    ASSERT_NE(ActiveTickPlayer, nullptr);
    Form->Timer1Timer();
    Form->Timer1Timer();
    EXPECT_EQ(TimerSeconds, 29) << "the sound device clocks it now";
    Output.FinishNext(Output.Newest());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(TimerSeconds, 28);

    // A device that does not open: Timer1 counts, as with the tick off.
    Output.FailOpen = true;
    // Restarted while the device fails to open: a silent player exists, but Timer1 counts (27).
    Form->Timer->btnPauseClick();
    Form->Timer->btnStartClick();
    ASSERT_NE(ActiveTickPlayer, nullptr);
    Form->Timer1Timer();
    EXPECT_EQ(TimerSeconds, 27);
    // The tick turned on during such a run, and off again: every tick still counts once.
    TickBox(Form->OptionsPage->cbxTick);
    // Toggling the tick off and on again with no device: each Timer1 call still counts exactly one
    // second, 26 and then 25.
    ASSERT_FALSE(Options.PlayTick);
    Form->Timer1Timer();
    EXPECT_EQ(TimerSeconds, 26);
    TickBox(Form->OptionsPage->cbxTick);
    ASSERT_TRUE(Options.PlayTick);
    ASSERT_NE(ActiveTickPlayer, nullptr);
    Form->Timer1Timer();
    EXPECT_EQ(TimerSeconds, 25);
    // The device back: the ticks clock it again.
    Output.FailOpen = false;
    // Off and on with the device working opens a real player, so Timer1 steps no longer and the
    // value stays 25.
    TickBox(Form->OptionsPage->cbxTick);
    TickBox(Form->OptionsPage->cbxTick);
    Form->Timer1Timer();
    EXPECT_EQ(TimerSeconds, 25);
    Form->Timer->btnResetClick();  // the player goes before its output does
}

TEST_F(TimerInMainWindow, WithNoSoundDeviceACountdownFromTheFieldsEndsAndAlertsOnTime)
{
    // The tick on, as by default, and no output that opens.
    TTestWaveOut Output;
    // Every open fails. Sound alerts are off, so the alert is the text box the hook counts.
    Output.FailOpen = true;
    Options = TAppOptions{};
    ASSERT_TRUE(Options.PlayTick);
    ASSERT_TRUE(Options.AlertText);
    Options.AlertSound = false;
    int Boxes = 0;
    SetMsgBoxHook([&](const QString &, UINT) {
        ++Boxes;
        return IDOK;
    });
    Form->show();
    DeliverQueued();
    Form->Timer->Edit2->selectAll();
    QTest::keyClicks(Form->Timer->Edit2, QStringLiteral("2"));
    ASSERT_EQ(TimerSeconds, 2);
    QTest::mouseClick(Form->Timer->btnStart, Qt::LeftButton);
    ASSERT_TRUE(TimerRunning);
    ASSERT_NE(ActiveTickPlayer, nullptr);
    // Timer1's first tick comes within a second of the start, then one each second.
    EXPECT_TRUE(RunEventsUntil([&] { return Boxes > 0; }, 6000)) << "still at " << TimerSeconds;
    // Exactly one box. The value is 0, the countdown stopped and the silent player freed.
    EXPECT_EQ(Boxes, 1);
    EXPECT_EQ(TimerSeconds, 0);
    EXPECT_FALSE(TimerRunning);
    EXPECT_EQ(ActiveTickPlayer, nullptr);
    SetMsgBoxHook(nullptr);
}

TEST_F(TimerInMainWindow, TheLastStepAlertsThroughTheMainWindow)
{
    Options.AlertSound = false;
    Options.AlertText = true;
    int Boxes = 0;
    // The hook sees the countdown already at 0, and the text is the option's alert string.
    SetMsgBoxHook([&](const QString &Text, UINT) {
        ++Boxes;
        EXPECT_EQ(Text, Options.AlertTextString);
        EXPECT_EQ(TimerSeconds, 0) << "the step is over when the alert comes";
        return IDOK;
    });
    TimerSeconds = 1;
    Form->Timer->UpdateTime();
    Form->Timer->StartTimer();
    // The last second posts the alert. The box only appears when posted events are delivered.
    Form->Timer1Timer();
    EXPECT_EQ(Boxes, 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Boxes, 1);
    // A further call at 0 with the countdown stopped posts no second alert.
    Form->Timer1Timer();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Boxes, 1);
    SetMsgBoxHook(nullptr);
}

TEST_F(TimerInMainWindow, TheSoundDeviceAloneClocksItWithTheTickOn)
{
    // SDL's dummy output plays in real time; Timer1 ticks all along.
    Options.PlayTick = true;
    // Forwards every step to the window after counting it. Installed as the receiver only after
    // the player exists.
    TickCounter Counter(Form.get());
    int Timer1Ticks = 0;
    QObject::connect(Form->Timer1, &QTimer::timeout, [&] { ++Timer1Ticks; });
    TimerSeconds = 600;
    Form->Timer->UpdateTime();
    Form->Timer->StartTimer();
    ASSERT_NE(ActiveTickPlayer, nullptr);
    TickTimerReceiver = &Counter;
    ASSERT_TRUE(RunEventsUntil([&] { return Counter.Steps >= 3 && Timer1Ticks >= 3; }, 20000));
    // Timer1 fired at least three times, yet the seconds counted equal the player's steps, so
    // Timer1 stepped nothing.
    EXPECT_EQ(600 - TimerSeconds, Counter.Steps) << "Timer1 stepped too";
    // The window is the receiver again before the counter goes out of scope.
    TickTimerReceiver = Form.get();
}

TEST_F(TimerInMainWindow, Timer1AloneClocksItWithTheTickOff)
{
    int Timer1Ticks = 0;
    QObject::connect(Form->Timer1, &QTimer::timeout, [&] { ++Timer1Ticks; });
    TimerSeconds = 600;
    Form->Timer->UpdateTime();
    Form->Timer->StartTimer();
    // With the tick off there is no player, and every Timer1 firing takes off one second.
    ASSERT_TRUE(RunEventsUntil([&] { return Timer1Ticks >= 2; }, 10000));
    EXPECT_EQ(ActiveTickPlayer, nullptr);
    EXPECT_EQ(600 - TimerSeconds, Timer1Ticks);
}

TEST_F(TimerInMainWindow, FirstShowFocusesTheDialAndRestoresThePanel)
{
    for (bool Expand : {false, true}) {
        SCOPED_TRACE(Expand);
        // The old window goes first. The new one reads ClockExpand when it is built.
        Form.reset();
        ClockExpand = Expand;
        Form = std::make_unique<TfrmQuorinexPeltaro>();
        Form->show();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // After the first show the dial has the focus. Panel1 sits at (0, 0) in both cases, and
        // only its visibility follows ClockExpand.
        EXPECT_EQ(Form->focusWidget(), Form->Timer->palClock);
        EXPECT_EQ(Form->Timer->Panel1->isVisible(), Expand);
        EXPECT_EQ(Form->Timer->Panel1->pos(), QPoint(0, 0));
    }
}

} // namespace
