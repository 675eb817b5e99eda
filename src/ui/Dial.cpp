#include "Dial.h"

#include "AlarmTypes.h"
#include "Functions.h"
#include "ImageResource.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace peltaro {

namespace {

constexpr int HandWidth = 16;

// The integer nearest to Value, a tie going to the even one (the FPU's default rounding).
double Nearest(double Value) { return std::nearbyint(Value); }

QImage Wrap(std::vector<std::uint32_t> &Pixels)
{
    return QImage(reinterpret_cast<uchar *>(Pixels.data()), DialSize, DialSize, 4 * DialSize, QImage::Format_ARGB32);
}

// Face laid over Colour into Laid, pixel by pixel as a painter would lay it.
void Lay(const std::vector<std::uint32_t> &Face, const QColor &Colour, std::vector<std::uint32_t> &Laid)
{
    std::fill(Laid.begin(), Laid.end(), Colour.rgba());
    QImage Target = Wrap(Laid);
    QPainter P(&Target);
    P.drawImage(0, 0,
                QImage(reinterpret_cast<const uchar *>(Face.data()), DialSize, DialSize, 4 * DialSize,
                       QImage::Format_ARGB32));
}

} // namespace

bool InDialRing(int X, int Y)
{
    const int Dx = X - DialCentre, Dy = DialCentre - Y;
    const int Square = Dx * Dx + Dy * Dy;
    return Square >= 4 * 4 && Square < 200 * 200;
}

std::int32_t TimeFromPoint(int X, int Y, bool Clock, int DragStyle, std::int32_t Seconds)
{
    double A = std::atan2(static_cast<double>(DialCentre - Y), static_cast<double>(X - DialCentre)) * 180 /
               std::numbers::pi;
    if (A < 0)
        A += 360;
    double Value = 0;
    if (Clock) {
        double C = A - 90;
        if (C < 0)
            C += 360;
        C = 360 - C;
        // The last degrees before 12 o'clock read as 0 rather than 59.
        if (C < 0 || C >= 354)
            C = 0;
        if (DragStyle == dsClockLeft)
            Value = Nearest(C / 6) * 60;
        else
            Value = Nearest(C / 6) + (Seconds / 60) * 60;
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
        if (DragStyle == dsDashboardLeft)
            Value = Nearest(M * 60);
        else
            Value = Nearest(M) * 60;
    }
    return static_cast<std::int32_t>(std::clamp(Value, 0.0, static_cast<double>(MaxTimerSeconds)));
}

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

Qt::WindowFlags ClipWindowToDial(QWidget *Form, const QPoint &Corner)
{
    // The client area stays where it is on the screen while the frame goes, so the
    // dial does not jump.
    const QRect Client = Form->geometry();
    const Qt::WindowFlags Unclipped = Form->windowFlags();
    // Only the window type is kept: Qt puts the frame back when buttons in the
    // caption are asked for. Frameless, the window's corner is its client area's.
    Form->setWindowFlags((Unclipped & Qt::WindowType_Mask) | Qt::FramelessWindowHint);
    Form->setMask(RoundRectRegion(Corner.x(), Corner.y(), DialSize + 1, DialSize + 1, 5));
    Form->show();
    // Shown again, the window goes where its frame's corner was; asked for another
    // place and then for the old one, it puts the client area back under the dial.
    Form->setGeometry(Client.translated(0, 1));
    Form->setGeometry(Client);
    Form->activateWindow();
    return Unclipped;
}

void UnclipWindow(QWidget *Form, Qt::WindowFlags Unclipped)
{
    const QRect Client = Form->geometry();
    Form->clearMask();
    Form->setWindowFlags(Unclipped);
    Form->setGeometry(Client);
    Form->show();
    Form->activateWindow();
}

TDial::TDial()
    : FBufferTimer(DialSize * DialSize, 0), FBufferDashboard(DialSize * DialSize, 0),
      FBufferDial(DialSize * DialSize, 0), FLaidDashboard(DialSize * DialSize, 0), FLaidDial(DialSize * DialSize, 0)
{
    LoadImageToBuffer(ResourcePath + QStringLiteral("Dashboard.png"), DialSize, DialSize, FBufferDashboard.data());
    FBitmapPointer.reset(LoadImageSized(ResourcePath + QStringLiteral("Pointer.png"), HandWidth, DialSize));
    LoadImageToBuffer(ResourcePath + QStringLiteral("Dial.png"), DialSize, DialSize, FBufferDial.data());
    FBitmapMinute.reset(LoadImageSized(ResourcePath + QStringLiteral("Minute.png"), HandWidth, DialSize));
    FBitmapSecond.reset(LoadImageSized(ResourcePath + QStringLiteral("Second.png"), HandWidth, DialSize));
    FImageDashboard = Wrap(FLaidDashboard);
    FImageDial = Wrap(FLaidDial);
    FBrushText = QColor::fromRgba(0xFF602010u);
    float W = 0, H = 0;
    MeasureText(QStringLiteral("00:00"), W, H);
    FRectText1 = QRectF((DialSize - W) / 2, DialSize - H, W, H);
    FRectText2 = QRectF(DialSize - ClockTextInsetRight - W, DialSize - ClockTextInsetBottom - H, W, H);
}

TDial::~TDial() = default;

void TDial::SetBackground(const QColor &Colour)
{
    if (FBackground.isValid() && Colour.rgba() == FBackground.rgba())
        return;
    FBackground = Colour;
    Lay(FBufferDashboard, Colour, FLaidDashboard);
    Lay(FBufferDial, Colour, FLaidDial);
}

void TDial::Compose(std::int32_t Seconds, bool Clock)
{
    const QString Text = IntToStr2(Seconds / 60) + QLatin1Char(':') + IntToStr2(Seconds % 60);
    // Wrapped anew, so that a copy someone kept of the last picture cannot make the
    // painter draw into a detached copy instead of the work pixels.
    FBitmapTimer = Wrap(FBufferTimer);
    std::memcpy(FBufferTimer.data(), (Clock ? FLaidDial : FLaidDashboard).data(),
                FBufferTimer.size() * sizeof(std::uint32_t));
    QPainter G(&FBitmapTimer);
    G.setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    G.setFont(TextFont);
    G.setPen(FBrushText);
    if (Clock) {
        G.drawText(FRectText2, Qt::AlignRight | Qt::AlignBottom, Text);
        // Each hand turns about the centre from its picture placed upright above it.
        const auto DrawHand = [&G](double Angle, const QImage &Hand) {
            G.resetTransform();
            G.translate(DialCentre, DialCentre);
            G.rotate(Angle);
            G.translate(-DialCentre, -DialCentre);
            G.drawImage(QPointF(DialCentre - HandWidth / 2, 0), Hand);
        };
        DrawHand((Seconds / 60) * 6 + 180, *FBitmapMinute);
        DrawHand((Seconds % 60) * 6 + 180, *FBitmapSecond);
    } else {
        G.drawText(FRectText1, Qt::AlignHCenter | Qt::AlignBottom, Text);
        G.translate(DialCentre, DialCentre);
        G.rotate(Seconds * 5.0 / 60 + 30);
        G.drawImage(QPointF(-HandWidth / 2, -DialCentre), *FBitmapPointer);
    }
}

} // namespace peltaro
