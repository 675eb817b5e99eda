#pragma once
// The dial of the "Timer" tab on its own: its picture for a number of seconds in either
// face, the number of seconds a point on its ring stands for, and the clipping of the
// window to it. The tab puts these together with the countdown and the mouse.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <vector>

class QWidget;

namespace peltaro {

// The dial is DialSize pixels square. Its centre, about which the hands turn and from
// which the mouse is read, is (DialCentre, DialCentre), one pixel up and left of the middle.
constexpr int DialSize = 400;
constexpr int DialCentre = 199;
// The clock face's time text stands this far in from the dial's right and bottom edges,
// inside the plate that the face's picture draws around it with a border on every side.
constexpr int ClockTextInsetRight = 6;
constexpr int ClockTextInsetBottom = 3;
// The most the dial's scale shows, and so the most the dial, the wheel and the add-time
// buttons set.
constexpr std::int32_t MaxTimerSeconds = 3600;

// The kinds of drag: the face at the press and the button.
constexpr int dsDashboardLeft = 10;   // minutes and seconds, to the second
constexpr int dsDashboardRight = 12;  // whole minutes
constexpr int dsClockLeft = 20;       // whole minutes 0..59
constexpr int dsClockRight = 22;      // the seconds 0..59, keeping the minutes

// The point (X, Y) of the dial lies on the ring that takes the mouse: 4 to 199 pixels
// from the centre, the distance truncated.
bool InDialRing(int X, int Y);

// The countdown value, 0..MaxTimerSeconds, that the point (X, Y) of the ring stands for
// in the clock face (Clock) or the dashboard, during a drag of kind DragStyle; Seconds
// is the value now, whose minutes the clock face's right button keeps.
std::int32_t TimeFromPoint(int X, int Y, bool Clock, int DragStyle, std::int32_t Seconds);

// The region of a rounded rectangle whose corners are quarters of an Ellipse x Ellipse
// ellipse, spanning Width x Height pixels from (X, Y).
QRegion RoundRectRegion(int X, int Y, int Width, int Height, int Ellipse);

// Shows only the dial of Form, whose top-left corner lies at Corner in the form: the
// frame goes and the rest is cut away, while the dial stays where it is on the screen.
// Returns the window flags that UnclipWindow gives back.
Qt::WindowFlags ClipWindowToDial(QWidget *Form, const QPoint &Corner);
void UnclipWindow(QWidget *Form, Qt::WindowFlags Unclipped);

// The dial's picture. The faces and hands are read once; each compose copies one face
// into the work picture and draws the time text and the hands into it, so that the
// screen gets the whole dial in one opaque draw.
class TDial {
public:
    // Reads the five pictures from the Resource folder. A face that cannot be read shows
    // the loader's box and ends the run once the event loop starts (it shows as the
    // window colour until then); a hand ends the process at once.
    TDial();
    ~TDial();
    TDial(const TDial &) = delete;
    TDial &operator=(const TDial &) = delete;

    // The colour the dial's square shows around the round face: the window's. Only a
    // new colour costs anything.
    void SetBackground(const QColor &Colour);
    // Builds the picture for Seconds in the clock face (Clock) or the dashboard into
    // Image(), whose pixels the next compose overwrites.
    void Compose(std::int32_t Seconds, bool Clock);
    const QImage &Image() const { return FBitmapTimer; }
    // A face as every compose starts from it, laid over the background.
    const QImage &Face(bool Clock) const { return Clock ? FImageDial : FImageDashboard; }

private:
    std::vector<std::uint32_t> FBufferTimer;
    QImage FBitmapTimer;
    // The faces as read, over nothing, and laid over the background.
    std::vector<std::uint32_t> FBufferDashboard;
    std::vector<std::uint32_t> FBufferDial;
    std::vector<std::uint32_t> FLaidDashboard;
    std::vector<std::uint32_t> FLaidDial;
    QImage FImageDashboard;
    QImage FImageDial;
    QColor FBackground;
    std::unique_ptr<QImage> FBitmapPointer;
    std::unique_ptr<QImage> FBitmapMinute;
    std::unique_ptr<QImage> FBitmapSecond;
    QRectF FRectText1;
    QRectF FRectText2;
    QColor FBrushText;
};

} // namespace peltaro
