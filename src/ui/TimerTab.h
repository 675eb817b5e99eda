#pragma once
// The "Timer" tab: the countdown with its row of controls, and the dial above them
// that shows the countdown and sets it by dragging.

#include "Dial.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTimer;
class QToolButton;

namespace peltaro {

class TGraphicsSpeedButton;

// The countdown: never stored, empty and stopped at every start.
extern std::int32_t TimerSeconds;
extern bool TimerRunning;

// The dial's usage hint.
extern const QString DialHintText;

class TimerTab : public QWidget {
public:
    explicit TimerTab(QWidget *Parent);
    ~TimerTab() override;
    TimerTab(const TimerTab &) = delete;
    TimerTab &operator=(const TimerTab &) = delete;

    // The countdown.
    void StartTimer();
    void StopTimer();
    void UpdateTime();
    // One countdown second has passed.
    void OnTickTimer();

    void AddTimeClick(QToolButton *Sender);
    void btnStartClick();
    void btnPauseClick();
    void btnResetClick();
    void TimerChange();
    void udTimerClick();
    // One wheel notch (WheelDelta ±120) with the pointer at MousePos on the screen.
    // False when the pointer is not over the dial, so the wheel goes on to the parent.
    bool DoMouseWheel(Qt::KeyboardModifiers Shift, int WheelDelta, const QPoint &MousePos);

    // The dial. X and Y are PaintBox1 coordinates; the dial's centre is (199, 199).
    bool InDialRing(int X, int Y) const;
    void SetTimeFromPoint(int X, int Y);
    // Builds the dial's picture for TimerSeconds in the current face, over the window
    // colour the palette gives now, into DialImage(), whose pixels the next compose overwrites.
    void ComposeDial();
    const QImage &DialImage() const { return FDial->Image(); }
    const QImage &DashboardImage() const { return FDial->Face(false); }
    const QImage &ClockImage() const { return FDial->Face(true); }
    void PaintBox1Paint();
    // GlobalPos is where the pointer is on the screen.
    void PaintBoxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y, const QPoint &GlobalPos);
    void PaintBoxMouseMove(Qt::KeyboardModifiers Shift, int X, int Y, const QPoint &GlobalPos);
    void PaintBoxMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y, const QPoint &GlobalPos);
    void btnClockClick();
    void btnExpandClick();
    void btnClipClick();
    void Timer2Timer();

    // The main window's first show: the dial takes the focus and the time panel
    // comes back as it was left, without sliding.
    void FirstShow();

    bool Clipped() const { return FClip; }
    int DragStyle() const { return FDragStyle; }

    // The controls, named as the main window's form names them.
    QWidget *palClock = nullptr;
    QWidget *PaintBox1 = nullptr;
    TGraphicsSpeedButton *btnClip = nullptr;
    TGraphicsSpeedButton *btnClock = nullptr;
    QFrame *Panel6 = nullptr;
    QFrame *Panel3 = nullptr;
    QFrame *Panel2 = nullptr;
    TGraphicsSpeedButton *btnExpand = nullptr;
    QToolButton *btnAddTime1 = nullptr;
    QToolButton *btnAddTime2 = nullptr;
    QToolButton *btnAddTime3 = nullptr;
    QFrame *Panel1 = nullptr;
    TGraphicsSpeedButton *btnStart = nullptr;
    TGraphicsSpeedButton *btnPause = nullptr;
    TGraphicsSpeedButton *btnReset = nullptr;
    QSpinBox *udMinute = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLabel *Label1 = nullptr;
    QSpinBox *udSecond = nullptr;
    QLineEdit *Edit2 = nullptr;
    QTimer *Timer2 = nullptr;

protected:
    void resizeEvent(QResizeEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;

private:
    bool IsActivePage() const;

    std::unique_ptr<TDial> FDial;
    int FDragStyle = 0;
    int FDragLastX = 0;
    int FDragLastY = 0;
    bool FClip = false;
    bool FMoveWindow = false;
    QPoint FMovePoint;
    Qt::WindowFlags FUnclippedFlags;
    // Wheel turns smaller than a notch, waiting to add up to one.
    int FWheelRest = 0;
};

} // namespace peltaro
