// The generated pictures: each one decodes, fits the button that shows it, and
// the dial's faces and hands agree with the way the dial turns and reads them.

#include "GraphicsUtils.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace {

QImage Load(const char *Name)
{
    return QImage(QStringLiteral(PELTARO_RESOURCE_DIR "/") + QLatin1String(Name));
}

// The dial's centre, as the mouse and the turning of the hands use it.
constexpr int Centre = 199;

int Alpha(const QImage &Image, int X, int Y)
{
    return qAlpha(Image.pixel(X, Y));
}

double Linear(int Channel)
{
    const double C = Channel / 255.0;
    return C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4);
}

double Luminance(QRgb Colour)
{
    return 0.2126 * Linear(qRed(Colour)) + 0.7152 * Linear(qGreen(Colour)) + 0.0722 * Linear(qBlue(Colour));
}

// The dial's time text: 16-pixel bold, in the sans-serif face that stands in for its own.
QFont TimeTextFont()
{
    QFont Font(QStringLiteral("Microsoft Sans Serif"));
    Font.setStyleHint(QFont::SansSerif);
    Font.setPixelSize(16);
    Font.setBold(true);
    return Font;
}

// How far in from the dial's right and bottom edges the clock face's time text stands.
constexpr int ClockRight = 6, ClockBottom = 3;

// The window colours of a light and of a dark desktop palette.
const QRgb LightWindow = qRgb(0xEF, 0xEF, 0xEF);
const QRgb DarkWindow = qRgb(0x2A, 0x2A, 0x2A);

// What a pixel looks like over a window colour.
QRgb Over(QRgb Pixel, QRgb Window)
{
    const int A = qAlpha(Pixel);
    const auto Mix = [A](int C, int W) { return (C * A + W * (255 - A)) / 255; };
    return qRgb(Mix(qRed(Pixel), qRed(Window)), Mix(qGreen(Pixel), qGreen(Window)),
                Mix(qBlue(Pixel), qBlue(Window)));
}

double Contrast(QRgb A, QRgb B)
{
    const double La = Luminance(A), Lb = Luminance(B);
    return (std::max(La, Lb) + 0.05) / (std::min(La, Lb) + 0.05);
}

// How well a picture's outline stands out from a window colour: for each pixel on the
// edge of what is drawn, the best contrast with the window within two pixels of it
// (a dark line with a light rim reads by its line on a light window and by its rim on
// a dark one); the worst of these over the whole edge.
double EdgeContrast(const QImage &Picture, QRgb Window)
{
    const auto Drawn = [&](int X, int Y) { return Picture.valid(X, Y) && Alpha(Picture, X, Y) >= 128; };
    double Worst = 100;
    for (int Y = 0; Y < Picture.height(); ++Y)
        for (int X = 0; X < Picture.width(); ++X) {
            if (!Drawn(X, Y) || (Drawn(X - 1, Y) && Drawn(X + 1, Y) && Drawn(X, Y - 1) && Drawn(X, Y + 1)))
                continue;
            double Best = 1;
            for (int DY = -2; DY <= 2; ++DY)
                for (int DX = -2; DX <= 2; ++DX)
                    if (Picture.valid(X + DX, Y + DY))
                        Best = std::max(Best, Contrast(Over(Picture.pixel(X + DX, Y + DY), Window), Window));
            Worst = std::min(Worst, Best);
        }
    return Worst;
}

// The direction the dial's transform gives a hand drawn straight down, turned by Turn degrees clockwise.
QPointF Turned(double Turn)
{
    const double A = Turn * std::numbers::pi / 180;
    return {-std::sin(A), std::cos(A)};
}

// Where the visible end of a hand lies once the dial has drawn it: the
// farthest solid pixel from the centre, as an angle clockwise from straight down.
double TipTurn(const QImage &Drawn)
{
    double Best = -1, Turn = 0;
    for (int Y = 0; Y < Drawn.height(); ++Y)
        for (int X = 0; X < Drawn.width(); ++X) {
            if (Alpha(Drawn, X, Y) < 128)
                continue;
            const double DX = X + 0.5 - Centre, DY = Y + 0.5 - Centre;
            if (DX * DX + DY * DY > Best) {
                Best = DX * DX + DY * DY;
                Turn = std::atan2(-DX, DY) * 180 / std::numbers::pi;
            }
        }
    return Turn < 0 ? Turn + 360 : Turn;
}

double AngleBetween(double A, double B)
{
    const double D = std::fmod(std::abs(A - B), 360.0);
    return std::min(D, 360 - D);
}

// The dashboard turns its pointer about (0, 0) after moving there; the clock
// face about the centre and draws its hands at (191, 0).
QImage DrawPointer(const QImage &Pointer, int Seconds)
{
    QImage Out(400, 400, QImage::Format_ARGB32);
    Out.fill(Qt::transparent);
    QPainter P(&Out);
    P.setRenderHint(QPainter::SmoothPixmapTransform);
    P.translate(Centre, Centre);
    P.rotate(Seconds * 5.0 / 60 + 30);
    P.drawImage(-8, -199, Pointer);
    return Out;
}

QImage DrawHand(const QImage &Hand, int Steps)
{
    QImage Out(400, 400, QImage::Format_ARGB32);
    Out.fill(Qt::transparent);
    QPainter P(&Out);
    P.setRenderHint(QPainter::SmoothPixmapTransform);
    P.translate(Centre, Centre);
    P.rotate(Steps * 6 + 180);
    P.translate(-Centre, -Centre);
    P.drawImage(191, 0, Hand);
    return Out;
}

// A mark at a point, within a pixel of it: a thin mark need not cover the pixel the point rounds to.
bool DarkAt(const QImage &Face, QPointF Point)
{
    const QPoint P = Point.toPoint();
    for (int DY = -1; DY <= 1; ++DY)
        for (int DX = -1; DX <= 1; ++DX)
            if (Luminance(Face.pixel(P.x() + DX, P.y() + DY)) < 0.3)
                return true;
    return false;
}

} // namespace

TEST(PictureFiles, ButtonPicturesFitTheirButtonsWithAMargin)
{
    // Button size, and the part of it that is seen: the expand button is
    // 6 pixels larger than its 24 x 41 panel and sits at (-3, -3) in it.
    struct Case {
        const char *Name;
        int ButtonWidth, ButtonHeight;
        QRect Seen;
    };
    const Case Cases[] = {
        {"Play.png", 28, 28, {0, 0, 28, 28}},      {"Pause.png", 28, 28, {0, 0, 28, 28}},
        {"Reset.png", 28, 28, {0, 0, 28, 28}},     {"New.png", 40, 40, {0, 0, 40, 40}},
        {"Edit.png", 40, 40, {0, 0, 40, 40}},      {"Delete.png", 40, 40, {0, 0, 40, 40}},
        {"SoundPlay.png", 25, 25, {0, 0, 25, 25}}, {"SoundStop.png", 25, 25, {0, 0, 25, 25}},
        {"SoundPlay.png", 26, 26, {0, 0, 26, 26}}, {"SoundStop.png", 26, 26, {0, 0, 26, 26}},
        {"Expand.png", 30, 47, {3, 3, 24, 41}},    {"Hide.png", 30, 47, {3, 3, 24, 41}},
        {"Clock1.png", 32, 32, {0, 0, 32, 32}},    {"Clock2.png", 32, 32, {0, 0, 32, 32}},
        {"Alarm.png", 40, 40, {0, 0, 40, 40}},  // shown by no button; kept to the list buttons' size
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        const QImage Image = Load(C.Name);
        ASSERT_FALSE(Image.isNull());
        ASSERT_TRUE(Image.hasAlphaChannel()) << "the button shows through around the picture";
        EXPECT_LE(Image.width(), C.ButtonWidth);
        EXPECT_LE(Image.height(), C.ButtonHeight);

        // The button centres the picture with truncating division.
        const int Left = (C.ButtonWidth - Image.width()) / 2, Top = (C.ButtonHeight - Image.height()) / 2;
        QRect Ink;
        int Solid = 0;
        for (int Y = 0; Y < Image.height(); ++Y)
            for (int X = 0; X < Image.width(); ++X)
                if (Alpha(Image, X, Y) > 0) {
                    Ink |= QRect(Left + X, Top + Y, 1, 1);
                    Solid += Alpha(Image, X, Y) == 255;
                }
        EXPECT_GE(Solid, 20) << "hardly anything drawn";
        const QRect Inside = C.Seen.adjusted(2, 2, -2, -2);
        EXPECT_TRUE(Inside.contains(Ink)) << "drawing reaches " << Ink.left() << "," << Ink.top() << " to "
                                          << Ink.right() << "," << Ink.bottom();
        // Centred by eye: no more than a pixel and a half from the middle of what is seen.
        EXPECT_NEAR(Ink.left() + Ink.right() + 1, C.Seen.left() + C.Seen.right() + 1, 3);
        EXPECT_NEAR(Ink.top() + Ink.bottom() + 1, C.Seen.top() + C.Seen.bottom() + 1, 3);
    }
}

TEST(PictureFiles, ButtonPicturesReadOnLightAndDarkWindows)
{
    // Every picture a button shows, enabled and as the grey copy a disabled button
    // shows, on the window colour of a light and of a dark palette.
    const char *const Names[] = {"New.png",   "Edit.png",  "Delete.png",    "Pause.png",     "Reset.png",
                                 "Play.png",  "Expand.png", "Hide.png",     "SoundPlay.png", "SoundStop.png",
                                 "Clock1.png", "Clock2.png"};
    for (const char *Name : Names) {
        SCOPED_TRACE(Name);
        const QImage Enabled = Load(Name);
        ASSERT_FALSE(Enabled.isNull());
        const std::unique_ptr<QImage> Disabled(peltaro::MakeGrayBitmap(Enabled));
        for (const QRgb Window : {LightWindow, DarkWindow}) {
            SCOPED_TRACE(testing::Message() << "window #" << std::hex << (Window & 0xFFFFFF));
            EXPECT_GE(EdgeContrast(Enabled, Window), 3.0) << "enabled";
            EXPECT_GE(EdgeContrast(*Disabled, Window), 3.0) << "disabled";
        }
    }
}

TEST(PictureFiles, ProgramIconIsSquareAndTransparentAround)
{
    const QImage Icon(QStringLiteral(PELTARO_PROGRAM_ICON));
    ASSERT_FALSE(Icon.isNull());
    EXPECT_EQ(Icon.size(), QSize(256, 256));
    ASSERT_TRUE(Icon.hasAlphaChannel());
    for (QPoint Corner : {QPoint(0, 0), QPoint(255, 0), QPoint(0, 255), QPoint(255, 255)})
        EXPECT_EQ(Alpha(Icon, Corner.x(), Corner.y()), 0);
    EXPECT_EQ(Alpha(Icon, 128, 128), 255);
}

TEST(PictureFiles, FacesFillExactlyTheRingThatTakesTheMouse)
{
    // A press counts on the ring when the distance from the centre, truncated,
    // is 4 to 199: the face must cover that disc and leave the corners clear.
    for (const char *Name : {"Dashboard.png", "Dial.png"}) {
        SCOPED_TRACE(Name);
        const QImage Face = Load(Name);
        ASSERT_EQ(Face.size(), QSize(400, 400));
        ASSERT_TRUE(Face.hasAlphaChannel());
        // Off the ring only the plate under the time text, at the foot or in the corner.
        const QSizeF Text = QFontMetricsF(TimeTextFont()).size(0, QStringLiteral("00:00"));
        const QRectF Plate = QLatin1String(Name) == QLatin1String("Dial.png")
                                 ? QRectF(400 - Text.width() - 16, 400 - Text.height() - 10, 400, 400)
                                 : QRectF((400 - Text.width()) / 2 - 14, 400 - Text.height() - 10,
                                          Text.width() + 28, 400);
        int Holes = 0, Spills = 0;
        for (int Y = 0; Y < 400; ++Y)
            for (int X = 0; X < 400; ++X) {
                const int D2 = (X - Centre) * (X - Centre) + (Y - Centre) * (Y - Centre);
                if (D2 < 198 * 198 && Alpha(Face, X, Y) != 255)
                    ++Holes;
                if (D2 >= 201 * 201 && Alpha(Face, X, Y) != 0 && !Plate.contains(X, Y))
                    ++Spills;
            }
        EXPECT_EQ(Holes, 0);
        EXPECT_EQ(Spills, 0);
    }
}

TEST(PictureFiles, HandsHangStraightDownFromTheirTurningPoint)
{
    for (const char *Name : {"Pointer.png", "Minute.png", "Second.png"}) {
        SCOPED_TRACE(Name);
        const QImage Hand = Load(Name);
        ASSERT_EQ(Hand.size(), QSize(16, 400));
        ASSERT_TRUE(Hand.hasAlphaChannel());
        int Lowest = 0, Highest = 400;
        double Weight = 0, Moment = 0;
        for (int Y = 0; Y < 400; ++Y)
            for (int X = 0; X < 16; ++X)
                if (const int A = Alpha(Hand, X, Y)) {
                    Lowest = std::max(Lowest, Y);
                    Highest = std::min(Highest, Y);
                    Weight += A;
                    Moment += A * (X + 0.5);
                }
        EXPECT_GE(Lowest - 199, 130) << "the long end runs down";
        EXPECT_LE(199 - Highest, 60) << "only a short tail above the turning point";
        EXPECT_NEAR(Moment / Weight, 8.0, 0.2) << "symmetric about x = 8";
        EXPECT_EQ(Alpha(Hand, 8, 199), 255) << "the hub covers the turning point";
    }
}

TEST(PictureFiles, PointerMeetsTheDashboardMarks)
{
    const QImage Face = Load("Dashboard.png");
    const QImage Pointer = Load("Pointer.png");
    ASSERT_FALSE(Face.isNull());
    ASSERT_FALSE(Pointer.isNull());
    // 0 at 7 o'clock, 30 straight up, 60 at 5 o'clock.
    const struct {
        int Seconds;
        double Turn;
    } Cases[] = {{0, 30}, {900, 105}, {1800, 180}, {2700, 255}, {3600, 330}};
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Seconds);
        EXPECT_LT(AngleBetween(TipTurn(DrawPointer(Pointer, C.Seconds)), C.Turn), 1.5);
        // The long mark of each fifth minute lies on the pointer's line.
        EXPECT_TRUE(DarkAt(Face, QPointF(Centre, Centre) + Turned(C.Turn) * 170));
    }
    for (int Minute = 0; Minute <= 60; Minute += 5)
        EXPECT_TRUE(DarkAt(Face, QPointF(Centre, Centre) + Turned(30 + 5 * Minute) * 170)) << Minute;
    // Nothing on the scale's line below its ends.
    for (double Turn : {-20.0, -10.0, 0.0, 10.0, 20.0})
        EXPECT_FALSE(DarkAt(Face, QPointF(Centre, Centre) + Turned(Turn) * 176)) << Turn;
}

TEST(PictureFiles, ClockHandsMeetTheClockMarks)
{
    const QImage Face = Load("Dial.png");
    const QImage Minute = Load("Minute.png");
    const QImage Second = Load("Second.png");
    ASSERT_FALSE(Face.isNull());
    for (int Step : {0, 15, 30, 45, 7, 52}) {
        SCOPED_TRACE(Step);
        const double Turn = 180 + 6 * Step;
        EXPECT_LT(AngleBetween(TipTurn(DrawHand(Minute, Step)), Turn), 1.5);
        EXPECT_LT(AngleBetween(TipTurn(DrawHand(Second, Step)), Turn), 1.5);
        EXPECT_TRUE(DarkAt(Face, QPointF(Centre, Centre) + Turned(Turn) * (Step % 5 ? 178 : 170)));
    }
    // 0 at 12 o'clock, 15 at 3 o'clock.
    EXPECT_LT(AngleBetween(TipTurn(DrawHand(Minute, 0)), 180), 1.5);
    EXPECT_LT(AngleBetween(TipTurn(DrawHand(Minute, 15)), 270), 1.5);
}

TEST(PictureFiles, TimeTextBoxesAreCalmAndReadableOnLightAndDarkWindows)
{
    // The dial draws "00:00" in its 16-pixel bold font at the bottom centre of the dashboard
    // and the bottom right of the clock face, on whatever window colour the palette gives.
    const QFontMetricsF Metrics(TimeTextFont());
    const QRectF Ink = Metrics.tightBoundingRect(QStringLiteral("00:00"));
    const double Advance = Metrics.horizontalAdvance(QStringLiteral("00:00"));
    ASSERT_GT(Advance, 20);
    const QRgb Text = qRgb(0x60, 0x20, 0x10);
    const struct {
        const char *Name;
        double Left, Bottom;
    } Cases[] = {{"Dashboard.png", (400 - Advance) / 2, 400}, {"Dial.png", 400 - ClockRight - Advance, 400 - ClockBottom}};
    for (const auto &C : Cases) {
        const QImage Face = Load(C.Name);
        ASSERT_FALSE(Face.isNull());
        // Where the glyphs stand, with room for another measure of the text than ours.
        const QRect Box =
            Ink.translated(C.Left, C.Bottom - Metrics.descent()).toAlignedRect().adjusted(-3, -2, 3, 0) & Face.rect();
        for (const QRgb Window : {LightWindow, DarkWindow}) {
            SCOPED_TRACE(QStringLiteral("%1 on %2").arg(QLatin1String(C.Name), QColor(Window).name()).toStdString());
            double Darkest = 1, Lightest = 0;
            for (int Y = Box.top(); Y <= Box.bottom(); ++Y)
                for (int X = Box.left(); X <= Box.right(); ++X) {
                    const double L = Luminance(Over(Face.pixel(X, Y), Window));
                    Darkest = std::min(Darkest, L);
                    Lightest = std::max(Lightest, L);
                }
            EXPECT_GE((Darkest + 0.05) / (Luminance(Text) + 0.05), 7.0) << "contrast with the text";
            EXPECT_LE(Lightest - Darkest, 0.12) << "marks or edges under the text";
        }
    }
}

TEST(PictureFiles, TheClockFacesTimePlateHasABorderOnEverySideWithinTheDial)
{
    // From the middle of the time text outwards, each way meets the plate's border, a line
    // darker than the plate, before it leaves the dial.
    const QImage Face = Load("Dial.png");
    ASSERT_EQ(Face.size(), QSize(400, 400));
    const QFontMetricsF Metrics(TimeTextFont());
    const QRectF Ink = Metrics.tightBoundingRect(QStringLiteral("00:00"))
                           .translated(400 - ClockRight - Metrics.horizontalAdvance(QStringLiteral("00:00")),
                                       400 - ClockBottom - Metrics.descent());
    const QPoint Middle = Ink.center().toPoint();
    const QRgb Plate = Face.pixel(Middle.x(), static_cast<int>(Ink.bottom()) + 2);
    ASSERT_EQ(qAlpha(Plate), 255) << "the plate lies under the text";
    const struct {
        const char *Side;
        QPoint From, Step;
    } Sides[] = {
        {"right", QPoint(static_cast<int>(Ink.right()) + 1, Middle.y()), QPoint(1, 0)},
        {"bottom", QPoint(Middle.x(), static_cast<int>(Ink.bottom()) + 1), QPoint(0, 1)},
        {"left", QPoint(static_cast<int>(Ink.left()) - 1, Middle.y()), QPoint(-1, 0)},
        {"top", QPoint(Middle.x(), static_cast<int>(Ink.top()) - 1), QPoint(0, -1)},
    };
    for (const auto &S : Sides) {
        SCOPED_TRACE(S.Side);
        bool Border = false;
        int Room = 0;  // plate pixels between the glyphs and the border
        for (QPoint P = S.From; Face.rect().contains(P) && !Border; P += S.Step) {
            const QRgb Pixel = Face.pixel(P);
            Border = qAlpha(Pixel) == 255 && Luminance(Pixel) < Luminance(Plate) - 0.15;
            Room += !Border;
        }
        EXPECT_TRUE(Border) << "the plate runs to the dial's edge with no border";
        EXPECT_GE(Room, 2) << "the border touches the glyphs";
    }
}
