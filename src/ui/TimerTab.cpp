#include "TimerTab.h"

#include "AlarmTypes.h"
#include "Functions.h"
#include "GraphicsSpeedButton.h"
#include "ImageResource.h"
#include "Main.h"
#include "MessageWindow.h"
#include "TickPlayer.h"

#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

namespace peltaro {

const QString DialHintText =
    QStringLiteral("Drag the pointer to set the timer,\nthe left and right mouse button have different functions.");

namespace {

constexpr int DialSize = 400;
constexpr int HandWidth = 16;
constexpr int Centre = 199;
constexpr int WheelNotch = 120;
constexpr int MaxTimerSeconds = 3600;
constexpr int HintShowMs = 10000;

// The integer nearest to Value, a tie going to the even one (the FPU's default rounding).
double Nearest(double Value) { return std::nearbyint(Value); }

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

TGraphicsSpeedButton *NewImageButton(QWidget *Parent, const char *Name, const QString &Does, QRect Geometry)
{
    auto *Button = new TGraphicsSpeedButton(Parent);
    Button->setObjectName(QLatin1String(Name));
    Button->setAccessibleName(Does);
    Button->setGeometry(Geometry);
    return Button;
}

} // namespace

QRegion RoundRectRegion(int X, int Y, int Width, int Height, int Ellipse)
{
    // A row keeps the pixels whose centres lie inside the corner ellipses; rows cut
    // alike are joined into one band.
    const double R = Ellipse / 2.0;
    const auto Inset = [&](int Row) {
        const double FromEdge = std::min(Row, Height - 1 - Row) + 0.5;
        if (FromEdge >= R)
            return 0;
        const double Dy = R - FromEdge;
        return std::max(0, static_cast<int>(std::ceil(R - std::sqrt(R * R - Dy * Dy) - 0.5)));
    };
    QRegion Region;
    int BandTop = 0;
    for (int Row = 1; Row <= Height; ++Row) {
        if (Row < Height && Inset(Row) == Inset(BandTop))
            continue;
        const int Cut = Inset(BandTop);
        Region += QRect(X + Cut, Y + BandTop, Width - 2 * Cut, Row - BandTop);
        BandTop = Row;
    }
    return Region;
}

TimerTab::TimerTab(QWidget *Parent)
    : QWidget(Parent), FBufferTimer(DialSize * DialSize, 0), FBufferDashboard(DialSize * DialSize, 0),
      FBufferDial(DialSize * DialSize, 0)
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

    const QFont CaptionFont = DesignFont(QStringLiteral("Tahoma"), 9, true);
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

    // The faces are laid over the panel's colour: the dial's corners then show the panel
    // as they would through a clear picture, and every repaint is opaque, so nothing
    // needs erasing behind the dial.
    const std::uint32_t Behind = palClock->palette().color(QPalette::Button).rgba();
    std::fill(FBufferDashboard.begin(), FBufferDashboard.end(), Behind);
    std::fill(FBufferDial.begin(), FBufferDial.end(), Behind);
    // A face that cannot be read shows the panel's colour and ends the run once the
    // event loop starts; a hand that cannot be read ends the process at once.
    LoadImageToBuffer(ResourcePath + QStringLiteral("Dashboard.png"), DialSize, DialSize, FBufferDashboard.data());
    FBitmapPointer.reset(LoadImageSized(ResourcePath + QStringLiteral("Pointer.png"), HandWidth, DialSize));
    LoadImageToBuffer(ResourcePath + QStringLiteral("Dial.png"), DialSize, DialSize, FBufferDial.data());
    FBitmapMinute.reset(LoadImageSized(ResourcePath + QStringLiteral("Minute.png"), HandWidth, DialSize));
    FBitmapSecond.reset(LoadImageSized(ResourcePath + QStringLiteral("Second.png"), HandWidth, DialSize));
    FImageDashboard = QImage(reinterpret_cast<const uchar *>(FBufferDashboard.data()), DialSize, DialSize,
                             4 * DialSize, QImage::Format_ARGB32);
    FImageDial = QImage(reinterpret_cast<const uchar *>(FBufferDial.data()), DialSize, DialSize, 4 * DialSize,
                        QImage::Format_ARGB32);
    FBrushText = QColor::fromRgba(0xFF602010u);
    float W = 0, H = 0;
    MeasureText(QStringLiteral("00:00"), W, H);
    FRectText1 = QRectF((DialSize - W) / 2, DialSize - H, W, H);
    FRectText2 = QRectF(DialSize - W, DialSize - H, W, H);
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
    FUpdateTime = true;
    udMinute->setValue(TimerSeconds / 60);
    udSecond->setValue(TimerSeconds % 60);
    btnReset->setEnabled(TimerSeconds > 0);
    btnStart->setEnabled(TimerSeconds > 0 && !TimerRunning);
    btnPause->setEnabled(TimerSeconds > 0 && TimerRunning);
    PaintBox1->update();
    FUpdateTime = false;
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
    if (FUpdateTime)
        return;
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

bool TimerTab::InDialRing(int X, int Y) const
{
    const int Dx = X - Centre, Dy = Centre - Y;
    const int Square = Dx * Dx + Dy * Dy;
    return Square >= 4 * 4 && Square < 200 * 200;
}

void TimerTab::SetTimeFromPoint(int X, int Y)
{
    double A = std::atan2(static_cast<double>(Centre - Y), static_cast<double>(X - Centre)) * 180 / std::numbers::pi;
    if (A < 0)
        A += 360;
    double Value = 0;
    if (ClockFrame) {
        double C = A - 90;
        if (C < 0)
            C += 360;
        C = 360 - C;
        // The last degrees before 12 o'clock read as 0 rather than 59.
        if (C < 0 || C >= 354)
            C = 0;
        if (FDragStyle == 20)
            Value = Nearest(C / 6) * 60;
        else
            Value = Nearest(C / 6) + (TimerSeconds / 60) * 60;
    } else {
        double M = 0;
        // The gap at the bottom of the scale: its left half is 0, its right half 60.
        if (A >= 240 && A < 270) {
            M = 0;
        } else if (A > 270 && A <= 300) {
            M = 60;
        } else {
            if (A > 300)
                A -= 360;
            M = (240 - A) / 5;
        }
        if (FDragStyle == 10)
            Value = Nearest(M * 60);
        else
            Value = Nearest(M) * 60;
    }
    const auto V = static_cast<std::int32_t>(std::clamp(Value, 0.0, static_cast<double>(MaxTimerSeconds)));
    if (V != TimerSeconds) {
        TimerSeconds = V;
        UpdateTime();
    }
}

void TimerTab::ComposeDial()
{
    const QString Text = IntToStr2(TimerSeconds / 60) + QLatin1Char(':') + IntToStr2(TimerSeconds % 60);
    const std::size_t Bytes = FBufferTimer.size() * sizeof(std::uint32_t);
    // Wrapped anew, so that a copy someone kept of the last picture cannot make the
    // painter draw into a detached copy instead of the work pixels.
    FBitmapTimer = QImage(reinterpret_cast<uchar *>(FBufferTimer.data()), DialSize, DialSize, 4 * DialSize,
                          QImage::Format_ARGB32);
    const bool Clock = ClockFrame;
    std::memcpy(FBufferTimer.data(), (Clock ? FBufferDial : FBufferDashboard).data(), Bytes);
    QPainter G(&FBitmapTimer);
    G.setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    G.setFont(TextFont);
    G.setPen(FBrushText);
    if (Clock) {
        G.drawText(FRectText2, Qt::AlignRight | Qt::AlignBottom, Text);
        // Each hand turns about the centre from its picture placed upright above it.
        const auto DrawHand = [&G](double Angle, const QImage &Hand) {
            G.resetTransform();
            G.translate(Centre, Centre);
            G.rotate(Angle);
            G.translate(-Centre, -Centre);
            G.drawImage(QPointF(Centre - HandWidth / 2, 0), Hand);
        };
        DrawHand((TimerSeconds / 60) * 6 + 180, *FBitmapMinute);
        DrawHand((TimerSeconds % 60) * 6 + 180, *FBitmapSecond);
    } else {
        G.drawText(FRectText1, Qt::AlignHCenter | Qt::AlignBottom, Text);
        G.translate(Centre, Centre);
        G.rotate(TimerSeconds * 5.0 / 60 + 30);
        G.drawImage(QPointF(-HandWidth / 2, -Centre), *FBitmapPointer);
    }
}

void TimerTab::PaintBox1Paint()
{
    ComposeDial();
    QPainter Screen(PaintBox1);
    Screen.drawImage(0, 0, FBitmapTimer);
}

void TimerTab::PaintBoxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y,
                                 const QPoint &GlobalPos)
{
    if (Button != Qt::LeftButton && Button != Qt::RightButton)
        return;
    if (InDialRing(X, Y)) {
        FDragStyle = (ClockFrame ? 20 : 10) + (Button == Qt::RightButton ? 2 : 0);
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
    // The client area stays where it is on the screen while the frame goes and comes,
    // so the dial does not jump.
    const QRect Client = Form->geometry();
    if (FClip) {
        FClip = false;
        Form->clearMask();
        Form->setWindowFlags(FUnclippedFlags);
        Form->setGeometry(Client);
        Form->show();
        Form->activateWindow();
        return;
    }
    FClip = true;
    FUnclippedFlags = Form->windowFlags();
    // Frameless, the window's corner is its client area's corner.
    const QPoint Corner = PaintBox1->mapTo(Form, QPoint(0, 0));
    // Only the window type is kept: Qt puts the frame back when buttons in the
    // caption are asked for.
    Form->setWindowFlags((FUnclippedFlags & Qt::WindowType_Mask) | Qt::FramelessWindowHint);
    Form->setMask(RoundRectRegion(Corner.x(), Corner.y(), DialSize + 1, DialSize + 1, 5));
    Form->show();
    // Shown again, the window goes where its frame's corner was; asked for another
    // place and then for the old one, it puts the client area back under the dial.
    Form->setGeometry(Client.translated(0, 1));
    Form->setGeometry(Client);
    Form->activateWindow();
}

void TimerTab::Timer2Timer()
{
    Timer2->stop();  // offered once a run
    // Only over a dial in sight: a start at log-in leaves the window hidden in the tray
    // or minimised, and the hint would float over the desktop, pointing at nothing.
    if (!IsActivePage() || !PaintBox1->isVisible() || window()->isMinimized())
        return;
    ++BalloonHintCount1;
    QToolTip::showText(PaintBox1->mapToGlobal(QPoint(Centre, Centre)), DialHintText, PaintBox1, QRect(), HintShowMs);
}

void TimerTab::FirstShow()
{
    palClock->setFocus();
    Panel1->setVisible(ClockExpand);
}

} // namespace peltaro
