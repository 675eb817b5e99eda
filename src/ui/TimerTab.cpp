#include "TimerTab.h"

#include "AlarmTypes.h"
#include "Functions.h"
#include "GraphicsSpeedButton.h"
#include "ImageResource.h"
#include "Main.h"
#include "MessageWindow.h"
#include "TickPlayer.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace peltaro {

std::int32_t TimerSeconds = 0;
bool TimerRunning = false;

const QString DialHintText =
    QStringLiteral("Drag the pointer to set the timer,\nthe left and right mouse button have different functions.");

namespace {

constexpr int WheelNotch = 120;
constexpr int HintShowMs = 10000;

// The surface the dial is drawn on: every paint covers the whole of it in one draw.
class TPaintBox final : public QWidget {
public:
    TPaintBox(TimerTab *Tab, QWidget *Parent) : QWidget(Parent), FTab(Tab)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override { FTab->PaintBox1Paint(); }
    void mousePressEvent(QMouseEvent *Event) override
    {
        const QPoint P = Event->position().toPoint();
        FTab->PaintBoxMouseDown(Event->button(), Event->modifiers(), P.x(), P.y(),
                                Event->globalPosition().toPoint());
    }
    void mouseMoveEvent(QMouseEvent *Event) override
    {
        const QPoint P = Event->position().toPoint();
        FTab->PaintBoxMouseMove(Event->modifiers(), P.x(), P.y(), Event->globalPosition().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent *Event) override
    {
        const QPoint P = Event->position().toPoint();
        FTab->PaintBoxMouseUp(Event->button(), Event->modifiers(), P.x(), P.y(), Event->globalPosition().toPoint());
    }

private:
    TimerTab *FTab;
};

// A number field with its arrows. Only digits can be typed; a step of the arrows
// (or of the arrow keys) is reported after the value has changed.
class TUpDownEdit final : public QSpinBox {
public:
    TUpDownEdit(QWidget *Parent, const QString &EditName) : QSpinBox(Parent)
    {
        lineEdit()->setObjectName(EditName);
        lineEdit()->setMaxLength(2);
    }
    QLineEdit *Edit() const { return lineEdit(); }
    void stepBy(int Steps) override
    {
        QSpinBox::stepBy(Steps);
        if (OnClick)
            OnClick();
    }
    std::function<void()> OnClick;

protected:
    // The wheel is the dial's: over a field it changes nothing and goes on to the tab.
    void wheelEvent(QWheelEvent *Event) override { Event->ignore(); }
    QValidator::State validate(QString &Input, int &Pos) const override
    {
        for (const QChar C : Input)
            if (!C.isDigit())
                return QValidator::Invalid;
        return QSpinBox::validate(Input, Pos);
    }
};

QFrame *NewPanel(QWidget *Parent, const char *Name, QFrame::Shadow Bevel)
{
    auto *Panel = new QFrame(Parent);
    Panel->setObjectName(QLatin1String(Name));
    Panel->setFrameShape(Bevel == QFrame::Plain ? QFrame::NoFrame : QFrame::Panel);
    Panel->setFrameShadow(Bevel);
    Panel->setLineWidth(1);
    Panel->setAutoFillBackground(true);
    return Panel;
}

} // namespace

TimerTab::TimerTab(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("TabSheet1"));

    palClock = new QWidget(this);
    palClock->setObjectName(QStringLiteral("palClock"));
    palClock->setGeometry(2, 2, DialSize, DialSize);
    palClock->setBackgroundRole(QPalette::Button);
    PaintBox1 = new TPaintBox(this, palClock);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->setGeometry(0, 0, DialSize, DialSize);
    btnClip = NewImageButton(palClock, "btnClip", QStringLiteral("Show only the dial"), QRect(368, 0, 32, 32));
    btnClock = NewImageButton(palClock, "btnClock", QStringLiteral("Switch the dial's face"), QRect(0, 0, 32, 32));

    Panel6 = NewPanel(this, "Panel6", QFrame::Plain);
    Panel6->resize(402, 41);
    Panel3 = NewPanel(Panel6, "Panel3", QFrame::Raised);
    Panel3->setGeometry(0, 0, 24, 41);
    Panel2 = NewPanel(Panel6, "Panel2", QFrame::Plain);
    Panel2->setGeometry(24, 0, 378, 41);
    btnExpand = NewImageButton(Panel3, "btnExpand", QStringLiteral("Show or hide the time panel"), QRect());

    const QFont CaptionFont = FaceOrSansSerif(QStringLiteral("Tahoma"), 9, true);
    const auto AddTimeButton = [&](const char *Name, const char *Caption, int Tag) {
        auto *Button = new QToolButton(Panel2);
        Button->setObjectName(QLatin1String(Name));
        Button->setText(QLatin1String(Caption));
        Button->setProperty("Tag", Tag);
        Button->setFont(CaptionFont);
        Button->resize(40, 25);
        Button->setFocusPolicy(Qt::NoFocus);
        connect(Button, &QToolButton::clicked, this, [this, Button] { AddTimeClick(Button); });
        return Button;
    };
    btnAddTime1 = AddTimeButton("btnAddTime1", "+30s", 30);
    btnAddTime2 = AddTimeButton("btnAddTime2", "+1m", 60);
    btnAddTime3 = AddTimeButton("btnAddTime3", "+5m", 300);

    // Made after the add-time buttons, so that it lies over them.
    Panel1 = NewPanel(Panel2, "Panel1", QFrame::Raised);
    Panel1->resize(378, 41);
    btnStart = NewImageButton(Panel1, "btnStart", QStringLiteral("Start"), QRect(8, 6, 28, 28));
    btnPause = NewImageButton(Panel1, "btnPause", QStringLiteral("Pause"), QRect(42, 6, 28, 28));
    btnReset = NewImageButton(Panel1, "btnReset", QStringLiteral("Reset"), QRect(342, 6, 28, 28));
    for (TGraphicsSpeedButton *Button : {btnStart, btnPause, btnReset})
        Button->setEnabled(false);
    auto *Minute = new TUpDownEdit(Panel1, QStringLiteral("Edit1"));
    Minute->setObjectName(QStringLiteral("udMinute"));
    Minute->setAccessibleName(QStringLiteral("Minutes"));
    Minute->setGeometry(128, 11, 56, 21);
    Minute->setRange(0, 60);
    Label1 = new QLabel(QStringLiteral(":"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(190, 14);
    Label1->adjustSize();
    auto *Second = new TUpDownEdit(Panel1, QStringLiteral("Edit2"));
    Second->setObjectName(QStringLiteral("udSecond"));
    Second->setAccessibleName(QStringLiteral("Seconds"));
    Second->setGeometry(200, 11, 56, 21);
    Second->setRange(0, 59);
    udMinute = Minute;
    udSecond = Second;
    Edit1 = Minute->Edit();
    Edit2 = Second->Edit();
    // Every change of a field's text counts, also one that leaves its number as it was.
    connect(Edit1, &QLineEdit::textChanged, this, [this] { TimerChange(); });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { TimerChange(); });
    Minute->OnClick = [this] { udTimerClick(); };
    Second->OnClick = [this] { udTimerClick(); };

    connect(btnStart, &QToolButton::clicked, this, [this] { btnStartClick(); });
    connect(btnPause, &QToolButton::clicked, this, [this] { btnPauseClick(); });
    connect(btnReset, &QToolButton::clicked, this, [this] { btnResetClick(); });
    connect(btnClock, &QToolButton::clicked, this, [this] { btnClockClick(); });
    connect(btnExpand, &QToolButton::clicked, this, [this] { btnExpandClick(); });
    connect(btnClip, &QToolButton::clicked, this, [this] { btnClipClick(); });

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(2000);
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });

    btnStart->SetImage(ImagePlay);
    btnPause->SetImage(ImagePause);
    btnReset->SetImage(ImageReset);
    btnExpand->SetImage(ClockExpand ? ImageHide : ImageExpand);
    btnClock->SetImage(ClockFrame ? ImageClock1 : ImageClock2);
    // Over the whole panel, its border beyond the panel's edges.
    btnExpand->setGeometry(-3, -3, Panel3->width() + 6, Panel3->height() + 6);

    // The dial's square shows the window's colour around the round face; every repaint
    // is opaque, so nothing needs erasing behind the dial.
    FDial = std::make_unique<TDial>();
    if (BalloonHintCount1 < 5)
        Timer2->start();

    // The add-time buttons in the middle of the row, where the time panel covers them.
    Panel1->move(0, 0);
    const int Left1 = (Panel2->width() - 3 * (btnAddTime1->width() + 1)) / 2 - 12;
    const int Top = (Panel2->height() - btnAddTime1->height()) / 2;
    btnAddTime1->move(Left1, Top);
    btnAddTime2->move(btnAddTime1->x() + btnAddTime1->width() + 1, Top);
    btnAddTime3->move(btnAddTime2->x() + btnAddTime1->width() + 1, Top);
    for (QToolButton *Button : {btnAddTime1, btnAddTime2, btnAddTime3})
        Button->setAutoRaise(true);
}

TimerTab::~TimerTab() = default;

void TimerTab::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    Panel6->move(0, height() - Panel6->height());
}

bool TimerTab::IsActivePage() const
{
    for (const QWidget *W = parentWidget(); W; W = W->parentWidget())
        if (const auto *Tabs = qobject_cast<const QTabWidget *>(W))
            return Tabs->currentWidget() == this;
    return true;
}

// ---- the countdown ----

void TimerTab::StartTimer()
{
    if (TimerRunning || TimerSeconds == 0)
        return;
    TimerRunning = true;
    btnStart->setEnabled(false);
    btnReset->setEnabled(true);
    btnPause->setEnabled(true);
    if (Options.PlayTick)
        StartTickPlayer();
}

void TimerTab::StopTimer()
{
    if (!TimerRunning)
        return;
    TimerRunning = false;
    btnStart->setEnabled(TimerSeconds > 0);
    btnReset->setEnabled(TimerSeconds > 0);
    btnPause->setEnabled(false);
    StopTickPlayer();
}

void TimerTab::UpdateTime()
{
    udMinute->setValue(TimerSeconds / 60);
    udSecond->setValue(TimerSeconds % 60);
    btnReset->setEnabled(TimerSeconds > 0);
    btnStart->setEnabled(TimerSeconds > 0 && !TimerRunning);
    btnPause->setEnabled(TimerSeconds > 0 && TimerRunning);
    PaintBox1->update();
}

void TimerTab::OnTickTimer()
{
    TimerSeconds = TimerSeconds - 1;
    if (TimerSeconds == 0) {
        StopTimer();
        // Posted: the alert runs once this step has brought the window up to date.
        PostMessage(MainWindowHandle, WMTimerAlarm, 0, 0);
    }
    UpdateTime();
}

void TimerTab::AddTimeClick(QToolButton *Sender)
{
    TimerSeconds = std::min(TimerSeconds + Sender->property("Tag").toInt(), MaxTimerSeconds);
    UpdateTime();
    StartTimer();
}

void TimerTab::btnStartClick() { StartTimer(); }

void TimerTab::btnPauseClick() { StopTimer(); }

void TimerTab::btnResetClick()
{
    TimerSeconds = 0;
    StopTimer();
    UpdateTime();
}

void TimerTab::TimerChange()
{
    // The fields' numbers, not their text: text that is no number in range leaves the
    // number as it was. 60:59 is allowed here, beyond the hour the other controls keep.
    TimerSeconds = udMinute->value() * 60 + udSecond->value();
    StopTimer();
    UpdateTime();
}

void TimerTab::udTimerClick() { TimerChange(); }

bool TimerTab::DoMouseWheel(Qt::KeyboardModifiers, int WheelDelta, const QPoint &MousePos)
{
    if (!IsActivePage() || !PaintBox1->rect().contains(PaintBox1->mapFromGlobal(MousePos)))
        return false;
    TimerSeconds = std::clamp(TimerSeconds + (WheelDelta < 0 ? -60 : 60), 0, MaxTimerSeconds);
    if (TimerSeconds == 0)
        StopTimer();
    else
        StartTimer();
    UpdateTime();
    return true;
}

void TimerTab::wheelEvent(QWheelEvent *Event)
{
    // Touchpads and smooth-scrolling wheels report a notch in many small parts: they
    // are added up, and each whole notch is one step, so a stroke is not an hour.
    const QPoint Pointer = Event->globalPosition().toPoint();
    const int Delta = Event->angleDelta().y();
    if (!IsActivePage() || !PaintBox1->rect().contains(PaintBox1->mapFromGlobal(Pointer))) {
        FWheelRest = 0;
        Event->ignore();
        QWidget::wheelEvent(Event);
        return;
    }
    Event->accept();
    if ((Delta > 0 && FWheelRest < 0) || (Delta < 0 && FWheelRest > 0))
        FWheelRest = 0;  // a turn back starts from its own first part
    FWheelRest += Delta;
    while (FWheelRest >= WheelNotch) {
        FWheelRest -= WheelNotch;
        DoMouseWheel(Event->modifiers(), WheelNotch, Pointer);
    }
    while (FWheelRest <= -WheelNotch) {
        FWheelRest += WheelNotch;
        DoMouseWheel(Event->modifiers(), -WheelNotch, Pointer);
    }
}

// ---- the dial ----

bool TimerTab::InDialRing(int X, int Y) const { return peltaro::InDialRing(X, Y); }

void TimerTab::SetTimeFromPoint(int X, int Y)
{
    const std::int32_t V = TimeFromPoint(X, Y, ClockFrame, FDragStyle, TimerSeconds);
    if (V != TimerSeconds) {
        TimerSeconds = V;
        UpdateTime();
    }
}

void TimerTab::ComposeDial()
{
    // Looked up at every compose: the palette may change at run time, and a new
    // colour is the only thing that lays the faces again.
    FDial->SetBackground(palClock->palette().color(palClock->backgroundRole()));
    FDial->Compose(TimerSeconds, ClockFrame);
}

void TimerTab::PaintBox1Paint()
{
    ComposeDial();
    QPainter Screen(PaintBox1);
    Screen.drawImage(0, 0, FDial->Image());
}

void TimerTab::PaintBoxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y,
                                 const QPoint &GlobalPos)
{
    if (Button != Qt::LeftButton && Button != Qt::RightButton)
        return;
    if (InDialRing(X, Y)) {
        const bool Right = Button == Qt::RightButton;
        FDragStyle = ClockFrame ? (Right ? dsClockRight : dsClockLeft) : (Right ? dsDashboardRight : dsDashboardLeft);
        Timer2->stop();
        QToolTip::hideText();
        StopTimer();
        FDragLastX = X;
        FDragLastY = Y;
        SetTimeFromPoint(X, Y);
    } else if (FClip) {
        QWidget *Form = window();
        // A Wayland client cannot place its own window: the compositor moves it.
        if (QGuiApplication::platformName() == QLatin1String("wayland") && Form->windowHandle() &&
            Form->windowHandle()->startSystemMove())
            return;
        FMoveWindow = true;
        FMovePoint = GlobalPos - Form->pos();
    }
}

void TimerTab::PaintBoxMouseMove(Qt::KeyboardModifiers, int X, int Y, const QPoint &GlobalPos)
{
    if (FClip && FMoveWindow) {
        window()->move(GlobalPos - FMovePoint);
    } else if (FDragStyle != 0 && (X != FDragLastX || Y != FDragLastY)) {
        FDragLastX = X;
        FDragLastY = Y;
        // Off the ring the value stays where the ring was left.
        if (InDialRing(X, Y))
            SetTimeFromPoint(X, Y);
    }
}

void TimerTab::PaintBoxMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y, const QPoint &)
{
    FMoveWindow = false;
    if (FDragStyle == 0)
        return;
    if ((X != FDragLastX || Y != FDragLastY) && InDialRing(X, Y))
        SetTimeFromPoint(X, Y);
    FDragStyle = 0;
    if (TimerSeconds > 0)
        StartTimer();
}

void TimerTab::btnClockClick()
{
    ClockFrame = !ClockFrame;
    btnClock->SetImage(ClockFrame ? ImageClock1 : ImageClock2);
    // The dial covers the whole panel, and Qt does not repaint an opaque child for its parent.
    PaintBox1->update();
}

void TimerTab::btnExpandClick()
{
    // The slide runs inside the click, as fast as the panel repaints.
    ClockExpand = !ClockExpand;
    const int W = Panel2->width();
    if (ClockExpand) {
        btnExpand->SetImage(ImageHide);
        Panel1->move(-W, 0);
        Panel1->setVisible(true);
        for (int L = -W; L <= 0; ++L) {
            Panel1->move(L, 0);
            Panel1->repaint();
        }
    } else {
        btnExpand->SetImage(ImageExpand);
        for (int L = 0; L >= -W; --L) {
            Panel1->move(L, 0);
            Panel1->repaint();
            // The column the panel has just left shows the buttons beneath at once.
            Panel2->repaint(L + W, 0, 1, Panel2->height());
        }
        Panel1->setVisible(false);
    }
}

void TimerTab::btnClipClick()
{
    FMoveWindow = false;
    QWidget *Form = window();
    if (FClip) {
        FClip = false;
        UnclipWindow(Form, FUnclippedFlags);
        return;
    }
    FClip = true;
    FUnclippedFlags = ClipWindowToDial(Form, PaintBox1->mapTo(Form, QPoint(0, 0)));
}

void TimerTab::Timer2Timer()
{
    Timer2->stop();  // offered once a run
    // Only over a dial in sight: a start at log-in leaves the window hidden in the tray
    // or minimised, and the hint would float over the desktop, pointing at nothing.
    if (!IsActivePage() || !PaintBox1->isVisible() || window()->isMinimized())
        return;
    ++BalloonHintCount1;
    QToolTip::showText(PaintBox1->mapToGlobal(QPoint(DialCentre, DialCentre)), DialHintText, PaintBox1, QRect(),
                       HintShowMs);
}

void TimerTab::FirstShow()
{
    palClock->setFocus();
    Panel1->setVisible(ClockExpand);
}

} // namespace peltaro
