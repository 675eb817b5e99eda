#include "Pictures.h"

#include <QConicalGradient>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace resgen {
namespace {

// One palette for every picture, chosen around the dial's time text (a dark
// red-brown, $602010): warm paper for the faces, slate for lines and glyphs,
// vermilion for what moves or stops, green for what starts or adds.
const QColor Ink(0x36, 0x3F, 0x4B);
// The buttons' slate is darker than the dial's: a disabled button shows a grey copy at
// half the luminance plus 120, and only a slate this dark still gives a grey that
// stands out from a light window.
const QColor Slate(0x10, 0x15, 0x1C);
const QColor InkSoft(0x6E, 0x76, 0x80);
const QColor Accent(0xD2, 0x4A, 0x2F);
const QColor Go(0x2E, 0x8C, 0x5A);
const QColor Paper(0xFF, 0xFD, 0xF9);
const QColor PaperEdge(0xF1, 0xEC, 0xE3);
const QColor Wood(0xEA, 0xD2, 0xA8);

// Painting happens premultiplied (Qt's fast path); the files are plain ARGB.
class Canvas {
public:
    Canvas(int Width, int Height) : FImage(Width, Height, QImage::Format_ARGB32_Premultiplied)
    {
        FImage.fill(Qt::transparent);
        FPainter.begin(&FImage);
        FPainter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    }
    QPainter &Painter() { return FPainter; }
    QImage Finish()
    {
        FPainter.end();
        return FImage.convertToFormat(QImage::Format_ARGB32);
    }

private:
    QImage FImage;
    QPainter FPainter;
};

// A soft top-lit fill, the same on every glyph.
QBrush Shade(const QColor &Base, qreal Top, qreal Bottom)
{
    QLinearGradient G(0, Top, 0, Bottom);
    G.setColorAt(0, Base.lighter(122));
    G.setColorAt(1, Base.darker(106));
    return G;
}

QPen Line(const QBrush &Brush, qreal Width)
{
    return QPen(Brush, Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Cuts a transparent halo around a shape laid over another, so the two read apart.
void CutOut(QPainter &P, const QPainterPath &Shape, qreal Halo)
{
    P.save();
    P.setCompositionMode(QPainter::CompositionMode_Clear);
    P.setPen(Line(Qt::black, 2 * Halo));
    P.setBrush(Qt::black);
    P.drawPath(Shape);
    P.restore();
}

QPainterPath Circle(QPointF Centre, qreal Radius)
{
    QPainterPath Path;
    Path.addEllipse(Centre, Radius, Radius);
    return Path;
}

QFont SansFont(int PixelSize, QFont::Weight Weight)
{
    QFont Font(QStringLiteral("DejaVu Sans"));
    Font.setStyleHint(QFont::SansSerif);
    Font.setPixelSize(PixelSize);
    Font.setWeight(Weight);
    return Font;
}

// Text centred on its ink, not on its line box, so numbers sit on their marks.
void CentredText(QPainter &P, QPointF Centre, const QString &Text, const QFont &Font, const QColor &Colour)
{
    QPainterPath Path;
    Path.addText(0, 0, Font, Text);
    Path.translate(Centre - Path.boundingRect().center());
    P.fillPath(Path, Colour);
}

// ---- the alarm clock shared by the icon, "Alarm.png" and the list buttons ----

void AlarmClock(QPainter &P, QPointF Centre, qreal Radius, const QColor &Body, bool Detailed)
{
    const qreal Ring = std::max(2.0, Radius * 0.2);
    const qreal Outer = Radius + Ring / 2;
    const auto At = [&](qreal Degrees, qreal Distance) {
        const qreal A = Degrees * std::numbers::pi / 180;
        return Centre + QPointF(std::cos(A), -std::sin(A)) * Distance;
    };

    P.save();
    // Bells and feet lie behind the body; a gap is cut between the bells and the body.
    P.setPen(Qt::NoPen);
    for (qreal Angle : {132.0, 48.0}) {
        const QPointF Bell = At(Angle, Outer * 0.98);
        P.setBrush(Shade(Body.darker(110), Bell.y() - Outer * 0.45, Bell.y() + Outer * 0.2));
        P.drawEllipse(Bell, Outer * 0.46, Outer * 0.46);
    }
    CutOut(P, Circle(Centre, Outer), std::max(0.9, Ring * 0.45));
    P.setPen(Line(Body.darker(125), Ring * 0.9));
    P.drawLine(At(238, Outer * 0.8), At(238, Outer * 1.2));
    P.drawLine(At(302, Outer * 0.8), At(302, Outer * 1.2));
    if (Detailed) {
        // The hammer between the bells.
        P.drawLine(At(90, Outer * 0.9), At(90, Outer * 1.14));
        P.setPen(Qt::NoPen);
        P.setBrush(Body.darker(125));
        P.drawEllipse(At(90, Outer * 1.17), Ring * 0.55, Ring * 0.55);
    }

    P.setPen(QPen(Shade(Body, Centre.y() - Outer, Centre.y() + Outer), Ring));
    QRadialGradient Face(Centre - QPointF(0, Radius * 0.4), Radius * 1.3);
    Face.setColorAt(0, Paper);
    Face.setColorAt(1, PaperEdge);
    P.setBrush(Face);
    P.drawEllipse(Centre, Radius, Radius);

    if (Detailed) {
        for (int Hour = 0; Hour < 12; ++Hour) {
            const bool Quarter = Hour % 3 == 0;
            P.setPen(QPen(Quarter ? Ink : InkSoft, Radius * (Quarter ? 0.06 : 0.035), Qt::SolidLine, Qt::FlatCap));
            P.drawLine(At(Hour * 30, Radius * 0.78), At(Hour * 30, Radius * (Quarter ? 0.6 : 0.68)));
        }
    }
    // Ten past ten where the marks make it a clock face; on a small glyph
    // that would read as a tick mark, so there three o'clock.
    P.setPen(Line(Detailed ? Ink : Slate, Ring * (Detailed ? 0.5 : 0.75)));
    P.drawLine(Centre, At(Detailed ? 150 : 0, Radius * 0.45));
    P.drawLine(Centre, At(Detailed ? 60 : 90, Radius * (Detailed ? 0.62 : 0.6)));
    if (Detailed) {
        P.setPen(Line(Accent, Ring * 0.18));
        P.drawLine(At(20, -Radius * 0.15), At(20, Radius * 0.7));
        P.setPen(Qt::NoPen);
        P.setBrush(Accent);
        P.drawEllipse(Centre, Ring * 0.32, Ring * 0.32);
    }
    P.restore();
}

// ---- button glyphs: drawn on a grid 24 units high, scaled to the picture ----

// A light rim laid under everything drawn, HaloWidth pixels wide: on a dark window
// colour it outlines the slate, on a light one it melts into the window.
constexpr qreal HaloWidth = 1.4;
const QColor HaloColour(0xFF, 0xFF, 0xFF, 0xC0);

QImage Haloed(const QImage &Drawn)
{
    const int W = Drawn.width(), H = Drawn.height();
    const int Reach = static_cast<int>(std::ceil(HaloWidth + 0.5));
    QImage Out(W, H, QImage::Format_ARGB32_Premultiplied);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            // Each drawn pixel spreads its cover over a disc, fading over the last pixel.
            double Cover = 0;
            for (int DY = -Reach; DY <= Reach; ++DY)
                for (int DX = -Reach; DX <= Reach; ++DX) {
                    if (!Drawn.valid(X + DX, Y + DY))
                        continue;
                    const double Near = std::clamp(HaloWidth + 0.5 - std::hypot(DX, DY), 0.0, 1.0);
                    Cover = std::max(Cover, Near * qAlpha(Drawn.pixel(X + DX, Y + DY)) / 255.0);
                }
            QColor Rim = HaloColour;
            Rim.setAlphaF(static_cast<float>(HaloColour.alphaF() * Cover));
            Out.setPixel(X, Y, qPremultiply(Rim.rgba()));
        }
    QPainter P(&Out);
    P.drawImage(0, 0, Drawn);
    P.end();
    return Out.convertToFormat(QImage::Format_ARGB32);
}

template <typename DrawGlyph>
QImage Glyph(int Width, int Height, DrawGlyph Draw)
{
    Canvas C(Width, Height);
    C.Painter().scale(Height / 24.0, Height / 24.0);
    Draw(C.Painter());
    return Haloed(C.Finish());
}

void Badge(QPainter &P, QPointF Centre, const QColor &Colour, bool Plus)
{
    const qreal Radius = 5.4;
    CutOut(P, Circle(Centre, Radius), 1.1);
    // A slate rim: the grey copy of a coloured badge alone would fade into a light window.
    P.setPen(QPen(Slate, 1.0));
    P.setBrush(Shade(Colour, Centre.y() - Radius, Centre.y() + Radius));
    P.drawEllipse(Centre, Radius - 0.5, Radius - 0.5);
    P.setPen(Line(Paper, 1.7));
    const qreal Arm = 2.6;
    if (Plus) {
        P.drawLine(Centre - QPointF(Arm, 0), Centre + QPointF(Arm, 0));
        P.drawLine(Centre - QPointF(0, Arm), Centre + QPointF(0, Arm));
    } else {
        const qreal D = Arm * 0.8;
        P.drawLine(Centre - QPointF(D, D), Centre + QPointF(D, D));
        P.drawLine(Centre - QPointF(D, -D), Centre + QPointF(D, -D));
    }
}

void Speaker(QPainter &P)
{
    QPainterPath Cone;
    Cone.moveTo(3.5, 9.2);
    Cone.lineTo(7.2, 9.2);
    Cone.lineTo(11.8, 5.0);
    Cone.lineTo(11.8, 19.0);
    Cone.lineTo(7.2, 14.8);
    Cone.lineTo(3.5, 14.8);
    Cone.closeSubpath();
    const QBrush Fill = Shade(Slate, 5, 19);
    P.setPen(Line(Fill, 1.4));
    P.setBrush(Fill);
    P.drawPath(Cone);
}

// The dial's face switch shows the face that a click brings, as the other
// two-state buttons show their action: the dashboard while the clock shows...
void SmallDashboard(QPainter &P)
{
    const QPointF Centre(12, 12);
    QRadialGradient Face(Centre - QPointF(0, 4), 12);
    Face.setColorAt(0, Paper);
    Face.setColorAt(1, PaperEdge);
    P.setPen(QPen(Slate, 1.5));
    P.setBrush(Face);
    P.drawEllipse(Centre, 9.5, 9.5);
    // The scale's 300 degrees, open at the bottom as on the dashboard, lit up to the pointer.
    const auto Turned = [](qreal Turn) {
        const qreal A = Turn * std::numbers::pi / 180;
        return QPointF(-std::sin(A), std::cos(A));
    };
    const QRectF Scale(Centre - QPointF(6.3, 6.3), QSizeF(12.6, 12.6));
    P.setBrush(Qt::NoBrush);
    P.setPen(QPen(PaperEdge.darker(125), 2.2, Qt::SolidLine, Qt::FlatCap));
    P.drawArc(Scale, 240 * 16, -300 * 16);
    P.setPen(QPen(Accent, 2.2, Qt::SolidLine, Qt::FlatCap));
    P.drawArc(Scale, 240 * 16, -200 * 16);  // 40 minutes
    P.setPen(Line(Slate, 1.6));
    P.drawLine(Centre, Centre + Turned(30 + 5 * 40) * 6.0);
    P.setPen(Qt::NoPen);
    P.setBrush(Slate);
    P.drawEllipse(Centre, 1.7, 1.7);
}

// ...and the clock face while the dashboard shows.
void SmallClock(QPainter &P)
{
    const QPointF Centre(12, 12);
    QRadialGradient Face(Centre - QPointF(0, 4), 12);
    Face.setColorAt(0, Paper);
    Face.setColorAt(1, PaperEdge);
    P.setPen(QPen(Slate, 1.5));
    P.setBrush(Face);
    P.drawEllipse(Centre, 9.5, 9.5);
    for (int Hour = 0; Hour < 12; Hour += 3) {
        const qreal A = Hour * std::numbers::pi / 6;
        const QPointF Dir(std::sin(A), -std::cos(A));
        P.setPen(QPen(Slate, 1.4, Qt::SolidLine, Qt::FlatCap));
        P.drawLine(Centre + Dir * 6.2, Centre + Dir * 8.2);
    }
    P.setPen(Line(Slate, 1.7));
    P.drawLine(Centre, Centre + QPointF(std::sin(std::numbers::pi / 3), -std::cos(std::numbers::pi / 3)) * 6.0);
    P.setPen(Line(Accent, 1.1));
    const qreal S = 4 * std::numbers::pi / 3;
    P.drawLine(Centre - QPointF(std::sin(S), -std::cos(S)) * 1.8, Centre + QPointF(std::sin(S), -std::cos(S)) * 7.0);
    P.setPen(Qt::NoPen);
    P.setBrush(Accent);
    P.drawEllipse(Centre, 1.5, 1.5);
}

// ---- the dial ----

// The dial turns a hand that is drawn straight down from its turning point by
// Turn degrees clockwise about (199, 199): 30 + 5 x minutes on the dashboard,
// 180 + 6 x minutes (or seconds) on the clock face. Marks use the same turn.
const QPointF DialCentre(199, 199);

QPointF DialPoint(qreal Turn, qreal Distance)
{
    const qreal A = Turn * std::numbers::pi / 180;
    return DialCentre + QPointF(-std::sin(A), std::cos(A)) * Distance;
}

// The round face: it fills the whole ring that takes the mouse (d < 200 from
// the centre); the corners stay clear for the two corner buttons and the
// clock face's time text.
// A brush for the face's edge lines that fades them out around the bottom,
// where the dashboard's time text stands on the rim.
QBrush EdgeFading(const QColor &Colour)
{
    QConicalGradient G(DialCentre, 270);
    QColor Clear = Colour;
    Clear.setAlpha(0);
    G.setColorAt(0, Clear);
    G.setColorAt(0.035, Clear);
    G.setColorAt(0.08, Colour);
    G.setColorAt(0.92, Colour);
    G.setColorAt(0.965, Clear);
    G.setColorAt(1, Clear);
    return G;
}

void FaceBase(QPainter &P, bool OpenBottom)
{
    const auto Edge = [&](const QColor &Colour) { return OpenBottom ? EdgeFading(Colour) : QBrush(Colour); };
    P.setPen(Qt::NoPen);
    QLinearGradient Rim(0, 0, 0, 400);
    Rim.setColorAt(0, QColor(0xCD, 0xC5, 0xB8));
    Rim.setColorAt(1, QColor(0xEE, 0xEA, 0xE2));  // light at the bottom, under the time text
    P.setBrush(Rim);
    P.drawEllipse(DialCentre, 199.5, 199.5);
    QRadialGradient Face(DialCentre - QPointF(0, 70), 280);
    Face.setColorAt(0, Paper);
    Face.setColorAt(1, PaperEdge);
    P.setBrush(Face);
    P.drawEllipse(DialCentre, 195, 195);
    P.setBrush(Qt::NoBrush);
    P.setPen(QPen(Edge(QColor(0x5A, 0x4C, 0x3A, 40)), 1));
    P.drawEllipse(DialCentre, 195, 195);
    P.setPen(QPen(Edge(QColor(0x8F, 0x86, 0x78)), 1));
    P.drawEllipse(DialCentre, 199, 199);
}

constexpr qreal MarkOuter = 184;

void Mark(QPainter &P, qreal Turn, bool Major)
{
    P.setPen(QPen(Major ? Ink : InkSoft, Major ? 3.0 : 1.5, Qt::SolidLine, Qt::FlatCap));
    P.drawLine(DialPoint(Turn, MarkOuter), DialPoint(Turn, MarkOuter - (Major ? 17 : 9)));
}

// The time text stands at the face's foot (dashboard) or in its bottom-right corner (clock
// face), partly or wholly off the round face, where the window's own colour shows: on a
// dark window its dark red would not read. A plate of the rim's colour under it, clear of
// the ring, keeps it readable on any window colour. The text is measured in the dial's
// 16-pixel bold face, or in the sans-serif face that stands in for it.
QSizeF TimeTextSize()
{
    QFont Font(QStringLiteral("Microsoft Sans Serif"));
    Font.setStyleHint(QFont::SansSerif);
    Font.setPixelSize(16);
    Font.setBold(true);
    return QFontMetricsF(Font).size(0, QStringLiteral("00:00"));
}

// Shape is rounded at its corners; only what lies within Plate is drawn.
void TimeTextPlate(QPainter &P, const QRectF &Plate, const QRectF &Shape)
{
    QPainterPath Path;
    Path.addRoundedRect(Shape, 6, 6);
    P.save();
    P.setClipRect(Plate);
    P.setPen(QPen(QColor(0x8F, 0x86, 0x78), 1));
    P.setBrush(QColor(0xEE, 0xEA, 0xE2));
    P.drawPath(Path.translated(0.5, 0.5));
    P.restore();
}

QImage Dashboard()
{
    Canvas C(400, 400);
    QPainter &P = C.Painter();
    // Under the face, which covers its top: only its foot shows, under the glyphs' feet.
    const QSizeF Text = TimeTextSize();
    const QRectF Plate((400 - Text.width()) / 2 - 8, 400 - Text.height(), Text.width() + 16, Text.height());
    TimeTextPlate(P, Plate, Plate.adjusted(0, -8, 0, -1));  // rounded at the bottom only
    FaceBase(P, true);
    // 0 at 30 degrees past straight down (7 o'clock), 60 at 330 (5 o'clock);
    // the bottom between them is left free for the time text.
    P.setPen(QPen(Ink, 1.5, Qt::SolidLine, Qt::FlatCap));
    P.drawArc(QRectF(DialCentre - QPointF(MarkOuter, MarkOuter), QSizeF(2 * MarkOuter, 2 * MarkOuter)), 240 * 16,
              -300 * 16);
    for (int Minute = 0; Minute <= 60; ++Minute)
        Mark(P, 30 + 5 * Minute, Minute % 5 == 0);
    const QFont Numbers = SansFont(22, QFont::DemiBold);
    for (int Minute = 0; Minute <= 60; Minute += 5)
        CentredText(P, DialPoint(30 + 5 * Minute, 146), QString::number(Minute), Numbers, Ink);
    CentredText(P, DialCentre + QPointF(0, 64), QStringLiteral("min"), SansFont(15, QFont::Medium), InkSoft);
    return C.Finish();
}

QImage Dial()
{
    Canvas C(400, 400);
    QPainter &P = C.Painter();
    FaceBase(P, false);
    // The dial draws the text 6 pixels in from the right edge and 3 from the bottom (TDial),
    // so that the plate's border runs round it on every side, within the dial.
    const QSizeF Text = TimeTextSize();
    const QRectF TextBox(400 - 6 - Text.width(), 400 - 3 - Text.height(), Text.width(), Text.height());
    // Whole pixels, so that the border is sharp; it lies on the dial's last row and column.
    const QRectF Plate(QPointF(std::floor(TextBox.left() - 6), std::floor(TextBox.top() - 3)), QPointF(399, 399));
    TimeTextPlate(P, Plate.adjusted(0, 0, 1, 1), Plate);
    for (int Minute = 0; Minute < 60; ++Minute)
        Mark(P, 180 + 6 * Minute, Minute % 5 == 0);
    const QFont Numbers = SansFont(22, QFont::DemiBold);
    for (int Minute = 0; Minute < 60; Minute += 5)
        CentredText(P, DialPoint(180 + 6 * Minute, 146), QString::number(Minute), Numbers, Ink);
    return C.Finish();
}

// Hands: 16 x 400, turning point (8, 199). The dial rotates the picture so
// that its downward direction points at the value, so the long end runs
// down from the turning point towards y = 399 and the short tail up.
const QPointF Pivot(8, 199);

QImage Pointer()
{
    Canvas C(16, 400);
    QPainter &P = C.Painter();
    P.setPen(Qt::NoPen);
    // Lit from one side: a crease along the middle gives the needle its ridge.
    QLinearGradient Ridge(3, 0, 13, 0);
    Ridge.setColorAt(0, Accent.lighter(118));
    Ridge.setColorAt(0.5, Accent);
    Ridge.setColorAt(0.5001, Accent.darker(118));
    Ridge.setColorAt(1, Accent.darker(130));
    QPainterPath Needle;
    Needle.moveTo(Pivot + QPointF(-3.4, -28));
    Needle.lineTo(Pivot + QPointF(-3.4, 0));
    Needle.lineTo(Pivot + QPointF(-0.9, 172));
    Needle.lineTo(Pivot + QPointF(0, 176));
    Needle.lineTo(Pivot + QPointF(0.9, 172));
    Needle.lineTo(Pivot + QPointF(3.4, 0));
    Needle.lineTo(Pivot + QPointF(3.4, -28));
    Needle.quadTo(Pivot + QPointF(0, -33), Pivot + QPointF(-3.4, -28));
    P.setBrush(Ridge);
    P.drawPath(Needle);
    QRadialGradient Hub(Pivot - QPointF(2, 2.5), 9);
    Hub.setColorAt(0, Ink.lighter(150));
    Hub.setColorAt(1, Ink.darker(110));
    P.setBrush(Hub);
    P.drawEllipse(Pivot, 7.5, 7.5);
    P.setBrush(PaperEdge);
    P.drawEllipse(Pivot, 2.2, 2.2);
    return C.Finish();
}

QImage MinuteHand()
{
    Canvas C(16, 400);
    QPainter &P = C.Painter();
    P.setPen(Qt::NoPen);
    QLinearGradient Ridge(2, 0, 14, 0);
    Ridge.setColorAt(0, Ink.lighter(135));
    Ridge.setColorAt(0.5, Ink.lighter(112));
    Ridge.setColorAt(0.5001, Ink.darker(108));
    Ridge.setColorAt(1, Ink.darker(120));
    QPainterPath Hand;
    Hand.moveTo(Pivot + QPointF(-3.2, -24));
    Hand.lineTo(Pivot + QPointF(-4.6, 0));
    Hand.lineTo(Pivot + QPointF(-2.6, 128));
    Hand.lineTo(Pivot + QPointF(0, 142));
    Hand.lineTo(Pivot + QPointF(2.6, 128));
    Hand.lineTo(Pivot + QPointF(4.6, 0));
    Hand.lineTo(Pivot + QPointF(3.2, -24));
    Hand.quadTo(Pivot + QPointF(0, -28), Pivot + QPointF(-3.2, -24));
    P.setBrush(Ridge);
    P.drawPath(Hand);
    P.setBrush(Ink);
    P.drawEllipse(Pivot, 7.0, 7.0);
    return C.Finish();
}

QImage SecondHand()
{
    Canvas C(16, 400);
    QPainter &P = C.Painter();
    P.setPen(Line(Accent, 2.0));
    P.drawLine(Pivot + QPointF(0, -40), Pivot + QPointF(0, 168));
    P.setPen(Qt::NoPen);
    P.setBrush(Accent);
    P.drawEllipse(Pivot + QPointF(0, -34), 4.2, 4.2);
    QRadialGradient Hub(Pivot - QPointF(1.5, 2), 7);
    Hub.setColorAt(0, Accent.lighter(125));
    Hub.setColorAt(1, Accent.darker(112));
    P.setBrush(Hub);
    P.drawEllipse(Pivot, 5.5, 5.5);
    P.setBrush(PaperEdge);
    P.drawEllipse(Pivot, 1.8, 1.8);
    return C.Finish();
}

// ---- the program's icon ----

QImage DrawProgramIcon()
{
    Canvas C(256, 256);
    QPainter &P = C.Painter();
    AlarmClock(P, QPointF(128, 134), 84, Accent, true);
    return C.Finish();
}

} // namespace

std::vector<Picture> Pictures()
{
    // Sizes: 28 x 28 time-panel buttons take 24 x 24 pictures; the 40 x 40
    // list buttons 32 x 32; the 25 x 25 and 26 x 26 sound buttons 20 x 20; the
    // dial's 32 x 32 face switch 24 x 24; the expand button shows through its
    // 24 x 41 panel, so 16 x 24.
    return {
        {"Alarm.png", [] { return Glyph(32, 32, [](QPainter &P) { AlarmClock(P, {12, 12.6}, 7.6, Accent, false); }); }},
        {"Delete.png", [] {
             return Glyph(32, 32, [](QPainter &P) {
                 AlarmClock(P, {10.5, 11}, 7.0, Slate, false);
                 Badge(P, {17.2, 17.2}, Accent, false);
             });
         }},
        {"Edit.png", [] {
             return Glyph(32, 32, [](QPainter &P) {
                 AlarmClock(P, {10.5, 11}, 7.0, Slate, false);
                 // A pencil laid across the lower right, writing towards the lower left.
                 P.translate(11.6, 21.2);
                 P.rotate(-45);
                 QPainterPath Outline;
                 Outline.moveTo(0, 0);
                 Outline.lineTo(4.2, -2.3);
                 Outline.lineTo(14.5, -2.3);
                 Outline.lineTo(14.5, 2.3);
                 Outline.lineTo(4.2, 2.3);
                 Outline.closeSubpath();
                 CutOut(P, Outline, 1.1);
                 P.setPen(Qt::NoPen);
                 P.setBrush(Wood);
                 P.drawPath(Outline);
                 QLinearGradient Body(0, -2.3, 0, 2.3);
                 Body.setColorAt(0, Slate.lighter(140));
                 Body.setColorAt(1, Slate.darker(105));
                 P.setBrush(Body);
                 P.drawRect(QRectF(4.2, -2.3, 8.0, 4.6));
                 P.setBrush(Accent);
                 P.drawRect(QRectF(12.2, -2.3, 2.3, 4.6));
                 QPainterPath Lead;
                 Lead.moveTo(0, 0);
                 Lead.lineTo(1.6, -0.9);
                 Lead.lineTo(1.6, 0.9);
                 Lead.closeSubpath();
                 P.setBrush(Slate);
                 P.drawPath(Lead);
                 // Outlined in slate: the grey copies of the wood and the red end alone
                 // would fade into a light window.
                 P.setPen(Line(Slate, 0.9));
                 P.setBrush(Qt::NoBrush);
                 P.drawPath(Outline);
             });
         }},
        {"New.png", [] {
             return Glyph(32, 32, [](QPainter &P) {
                 AlarmClock(P, {10.5, 11}, 7.0, Slate, false);
                 Badge(P, {17.2, 17.2}, Go, true);
             });
         }},
        {"Pause.png", [] {
             return Glyph(24, 24, [](QPainter &P) {
                 P.setPen(Qt::NoPen);
                 P.setBrush(Shade(Slate, 5.5, 18.5));
                 P.drawRoundedRect(QRectF(6, 5, 4, 14), 1.2, 1.2);
                 P.drawRoundedRect(QRectF(14, 5, 4, 14), 1.2, 1.2);
             });
         }},
        {"Play.png", [] {
             return Glyph(24, 24, [](QPainter &P) {
                 QPainterPath Triangle;
                 // The upright edge on a pixel boundary, so it stays sharp.
                 Triangle.moveTo(7.5, 5.9);
                 Triangle.lineTo(17.6, 12);
                 Triangle.lineTo(7.5, 18.1);
                 Triangle.closeSubpath();
                 // Rimmed in slate, as the badges: the grey copy of the green alone would
                 // fade into a light window.
                 P.setPen(Line(Slate, 5.0));
                 P.drawPath(Triangle);
                 const QBrush Fill = Shade(Go, 5, 19);
                 P.setPen(Line(Fill, 2.6));
                 P.setBrush(Fill);
                 P.drawPath(Triangle);
             });
         }},
        {"Reset.png", [] {
             return Glyph(24, 24, [](QPainter &P) {
                 // Back round to the start: an open circle turning anticlockwise.
                 const QPointF Centre(12, 12.7);
                 const qreal Radius = 6.8;
                 const QRectF Box(Centre - QPointF(Radius, Radius), QSizeF(2 * Radius, 2 * Radius));
                 QPainterPath Arc;
                 Arc.arcMoveTo(Box, 150);
                 Arc.arcTo(Box, 150, 290);
                 P.setPen(Line(Slate, 2.3));
                 P.drawPath(Arc);
                 const qreal End = 80 * std::numbers::pi / 180;
                 const QPointF Tip = Centre + QPointF(std::cos(End), -std::sin(End)) * Radius;
                 const QPointF Ahead(-std::sin(End), -std::cos(End));
                 const QPointF Out(std::cos(End), -std::sin(End));
                 QPainterPath Head;
                 Head.moveTo(Tip + Ahead * 4.0);
                 Head.lineTo(Tip + Out * 3.7 - Ahead * 0.8);
                 Head.lineTo(Tip - Out * 3.7 - Ahead * 0.8);
                 Head.closeSubpath();
                 P.setPen(Line(Slate, 1.2));
                 P.setBrush(Slate);
                 P.drawPath(Head);
             });
         }},
        {"SoundPlay.png", [] {
             return Glyph(20, 20, [](QPainter &P) {
                 Speaker(P);
                 P.setPen(Line(Slate, 1.9));
                 P.setBrush(Qt::NoBrush);
                 P.drawArc(QRectF(QPointF(11.8 - 4.4, 12 - 4.4), QSizeF(8.8, 8.8)), -50 * 16, 100 * 16);
                 P.drawArc(QRectF(QPointF(11.8 - 8.6, 12 - 8.6), QSizeF(17.2, 17.2)), -52 * 16, 104 * 16);
             });
         }},
        {"SoundStop.png", [] {
             return Glyph(20, 20, [](QPainter &P) {
                 Speaker(P);
                 P.setPen(QPen(Slate, 1.3));
                 P.setBrush(Shade(Accent, 8.5, 15.5));
                 P.drawRoundedRect(QRectF(15.25, 9.05, 5.9, 5.9), 0.9, 0.9);
             });
         }},
        // The time panel slides in to the right of the button and back out to the left.
        {"Expand.png", [] {
             return Glyph(16, 24, [](QPainter &P) {
                 P.setPen(Line(Slate, 2.1));
                 for (qreal X : {3.8, 8.6})
                     P.drawPolyline(QPolygonF({QPointF(X, 7), QPointF(X + 4, 12), QPointF(X, 17)}));
             });
         }},
        {"Hide.png", [] {
             return Glyph(16, 24, [](QPainter &P) {
                 P.setPen(Line(Slate, 2.1));
                 for (qreal X : {12.2, 7.4})
                     P.drawPolyline(QPolygonF({QPointF(X, 7), QPointF(X - 4, 12), QPointF(X, 17)}));
             });
         }},
        {"Clock1.png", [] { return Glyph(24, 24, SmallDashboard); }},
        {"Clock2.png", [] { return Glyph(24, 24, SmallClock); }},
        {"Dashboard.png", Dashboard},
        {"Pointer.png", Pointer},
        {"Dial.png", Dial},
        {"Minute.png", MinuteHand},
        {"Second.png", SecondHand},
    };
}

QImage ProgramIcon() { return DrawProgramIcon(); }

} // namespace resgen
