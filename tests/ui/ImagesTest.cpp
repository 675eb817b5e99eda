// The grey copy of disabled buttons and the image button's painting.
#include "GraphicsSpeedButton.h"
#include "GraphicsUtils.h"
#include "Functions.h"
#include "ImageResource.h"

#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace peltaro;

namespace {

// Builds a one-pixel ARGB32 image, so each grey-copy case checks exactly one colour conversion
// with no neighbours involved.
QImage OnePixel(QRgb Argb)
{
    QImage Image(1, 1, QImage::Format_ARGB32);
    Image.setPixel(0, 0, Argb);
    return Image;
}

// What the button shows, as a person would see it.
QImage Grab(QWidget &Widget)
{
    // A new QImage's pixels are not initialised, so the shot is filled white first; any area the
    // button leaves unpainted then reads as white rather than as arbitrary bytes.
    QImage Shot(Widget.size(), QImage::Format_ARGB32);
    Shot.fill(Qt::white);
    // render paints the widget straight into the image without the widget being shown.
    Widget.render(&Shot);
    return Shot;
}

} // namespace

TEST(GreyCopy, HalfTheLuminancePlus120WithAlphaKept)
{
    struct Case {
        QRgb In;
        int Grey;
        int Alpha;
    } Cases[] = {
        {qRgba(0, 0, 0, 255), 120, 255},
        {qRgba(255, 255, 255, 255), 247, 255},
        {qRgba(255, 0, 0, 200), 120 + (255 * 19595 >> 17), 200},   // red weighs 19595
        {qRgba(0, 255, 0, 255), 120 + (255 * 38469 >> 17), 255},   // green 38469
        {qRgba(0, 0, 255, 0), 120 + (255 * 7471 >> 17), 0},        // blue 7471, transparent stays so
        {qRgba(10, 20, 30, 128), 120 + ((30 * 7471 + 20 * 38469 + 10 * 19595) >> 17), 128},
    };
    for (const Case &C : Cases) {
        // MakeGrayBitmap returns a new image that the caller owns, so unique_ptr frees it at the
        // end of each pass.
        const std::unique_ptr<QImage> Grey(MakeGrayBitmap(OnePixel(C.In)));
        // ASSERT rather than EXPECT, so a wrong format ends the test before the pixel reads below.
        ASSERT_EQ(Grey->format(), QImage::Format_ARGB32);
        const QRgb Out = Grey->pixel(0, 0);
        EXPECT_EQ(qRed(Out), C.Grey) << std::hex << C.In;
        EXPECT_EQ(qGreen(Out), C.Grey) << std::hex << C.In;
        EXPECT_EQ(qBlue(Out), C.Grey) << std::hex << C.In;
        EXPECT_EQ(qAlpha(Out), C.Alpha) << std::hex << C.In;
    }
    // The bounds in words: black is 120 and white 247.
    EXPECT_EQ(qRed(std::unique_ptr<QImage>(MakeGrayBitmap(OnePixel(0xFF000000)))->pixel(0, 0)), 120);
    EXPECT_EQ(qRed(std::unique_ptr<QImage>(MakeGrayBitmap(OnePixel(0xFFFFFFFF)))->pixel(0, 0)), 247);
}

TEST(ImageButton, CentresItsPictureWithTruncatingDivision)
{
    // Columns of distinct colours, so the first visible column tells where the picture starts.
    QImage Wide(33, 20, QImage::Format_ARGB32);
    // Each column gets its own colour and every row in a column is the same, so comparing row 14
    // of the shot with row 0 of the picture still identifies the column.
    for (int X = 0; X < Wide.width(); ++X)
        for (int Y = 0; Y < Wide.height(); ++Y)
            Wide.setPixel(X, Y, qRgb(X * 7, 255 - X * 7, 100));
    struct Case {
        int ButtonWidth;
        int FirstColumnShown;  // -(ButtonWidth - 33) / 2, truncated toward zero
    } Cases[] = {{28, 2}, {29, 2}, {31, 1}, {33, 0}};
    for (const Case &C : Cases) {
        TGraphicsSpeedButton Button;
        Button.resize(C.ButtonWidth, 28);
        Button.SetImage(&Wide);
        const QImage Shot = Grab(Button);
        EXPECT_EQ(Shot.pixel(0, 14), Wide.pixel(C.FirstColumnShown, 0)) << "button " << C.ButtonWidth;
        EXPECT_EQ(Shot.pixel(1, 14), Wide.pixel(C.FirstColumnShown + 1, 0)) << "button " << C.ButtonWidth;
    }
    // Smaller than the button: (28 - 20) / 2 = 4 from the left and (28 - 10) / 2 = 9 from the top.
    QImage Small(20, 10, QImage::Format_ARGB32);
    Small.fill(qRgb(0, 0, 255));
    TGraphicsSpeedButton Button;
    Button.resize(28, 28);
    Button.SetImage(&Small);
    const QImage Shot = Grab(Button);
    // The picture covers columns 4 to 23 and rows 9 to 18, so these are its opposite corners and
    // the three checks below sit just outside it.
    EXPECT_EQ(Shot.pixel(4, 9), qRgb(0, 0, 255));
    EXPECT_EQ(Shot.pixel(23, 18), qRgb(0, 0, 255));
    EXPECT_NE(Shot.pixel(3, 9), qRgb(0, 0, 255));
    EXPECT_NE(Shot.pixel(4, 8), qRgb(0, 0, 255));
    EXPECT_NE(Shot.pixel(24, 18), qRgb(0, 0, 255));
}

TEST(ImageButton, DisabledShowsAGreyCopyMadeOnceAndRemadeForANewPicture)
{
    // Scaling the one-pixel image gives a uniform 10x10 picture, which is smaller than the button,
    // so the centre pixel (14, 14) falls inside it.
    const QImage Black = OnePixel(0xFF000000).scaled(10, 10);
    const QImage White = OnePixel(0xFFFFFFFF).scaled(10, 10);
    TGraphicsSpeedButton Button;
    Button.resize(28, 28);
    Button.SetImage(&Black);
    // CurrentImage returns the very pointer passed to SetImage, not a copy.
    EXPECT_EQ(Button.CurrentImage(), &Black);
    EXPECT_EQ(Grab(Button).pixel(14, 14), qRgb(0, 0, 0));

    Button.setEnabled(false);
    // Black turns into 120, the lower bound from the grey-copy test.
    EXPECT_EQ(Grab(Button).pixel(14, 14), qRgb(120, 120, 120));
    const QImage *Grey = Button.CurrentImage();
    Grab(Button);
    // Comparing pointers shows that a second disabled paint does not build another copy.
    EXPECT_EQ(Button.CurrentImage(), Grey) << "later disabled paints reuse the copy";

    Button.SetImage(&White);
    // 247 is the grey of white, so a new picture makes a new copy instead of reusing the black
    // one.
    EXPECT_EQ(Grab(Button).pixel(14, 14), qRgb(247, 247, 247));

    Button.setEnabled(true);
    EXPECT_EQ(Grab(Button).pixel(14, 14), qRgb(255, 255, 255));
}

TEST(ImageButton, WithoutAPictureOnlyTheButtonIsPainted)
{
    const QImage Hover = OnePixel(0xFF00FF00).scaled(10, 10);
    const QImage Normal = OnePixel(0xFF0000FF).scaled(10, 10);
    TGraphicsSpeedButton Button;
    Button.resize(28, 28);
    EXPECT_EQ(Button.CurrentImage(), nullptr);
    Button.SetImage(&Normal);
    Button.SetImage(nullptr);
    EXPECT_EQ(Button.CurrentImage(), nullptr);
    Button.setEnabled(false);
    EXPECT_EQ(Button.CurrentImage(), nullptr);
    // A disabled button never shows the hover picture.
    Button.SetFireImage(&Hover);
    Button.setAttribute(Qt::WA_UnderMouse, true);
    // Disabled with no normal picture gives null, not the hover picture and not a grey copy.
    EXPECT_EQ(Button.CurrentImage(), nullptr);
    Button.setEnabled(true);
    // Only when the button is enabled and under the mouse does the hover picture come back.
    EXPECT_EQ(Button.CurrentImage(), &Hover);
    Button.setAttribute(Qt::WA_UnderMouse, false);
    // Once the mouse leaves, the normal picture is used again, and it is null here.
    EXPECT_EQ(Button.CurrentImage(), nullptr);
}

TEST(ImageLoading, PicturesKeepTheirSizeOrAreScaledToFill)
{
    // The temporary directory and the file in it are deleted when Dir goes out of scope.
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("p.png"));
    QImage Source(4, 2, QImage::Format_ARGB32);
    Source.fill(qRgba(10, 200, 30, 255));
    // The loads below need the file, so a failed save stops the test.
    ASSERT_TRUE(Source.save(File));

    const std::unique_ptr<QImage> Own(LoadImageFile(File));
    EXPECT_EQ(Own->size(), QSize(4, 2));
    EXPECT_EQ(Own->format(), QImage::Format_ARGB32);
    EXPECT_EQ(Own->pixel(3, 1), qRgba(10, 200, 30, 255));

    const std::unique_ptr<QImage> Sized(LoadImageSized(File, 16, 40));
    EXPECT_EQ(Sized->size(), QSize(16, 40));
    EXPECT_EQ(Sized->pixel(15, 39), qRgba(10, 200, 30, 255));

    std::vector<std::uint32_t> Buffer(8 * 8, 0);
    // Fills an 8x8 buffer, so index 63 is the bottom-right pixel and index 0 the top-left.
    LoadImageToBuffer(File, 8, 8, Buffer.data());
    // 0xFF0AC81E is the fill colour from above, qRgba(10, 200, 30, 255), written as one word.
    EXPECT_EQ(Buffer[0], 0xFF0AC81Eu) << "bytes blue, green, red, alpha: one ARGB word";
    EXPECT_EQ(Buffer[63], 0xFF0AC81Eu);
}

TEST(ImageLoading, LoadImagesReadsTheButtonsAndMakesTheDialFont)
{
    // The resource path is set before LoadImages, which the test then checks has filled every
    // image global below.
    ResourcePath = QStringLiteral(PELTARO_RESOURCE_DIR "/");
    LoadImages();
    for (const QImage *Image : {ImageAlarm, ImageDelete, ImageEdit, ImageNew, ImagePause, ImagePlay, ImageReset,
                                ImageSoundPlay, ImageSoundStop, ImageExpand, ImageHide, ImageClock1, ImageClock2}) {
        ASSERT_NE(Image, nullptr);
        EXPECT_FALSE(Image->isNull());
        EXPECT_EQ(Image->format(), QImage::Format_ARGB32);
    }
    EXPECT_EQ(TextFont.pixelSize(), 16);
    EXPECT_TRUE(TextFont.bold());
    float Width = 0, Height = 0;
    MeasureText(QStringLiteral("00:00"), Width, Height);
    // The bounds are loose so that differences in font rendering still pass, while an empty or
    // unset font would not.
    EXPECT_GT(Width, 30.0f);
    EXPECT_LT(Width, 80.0f);
    EXPECT_GE(Height, 16.0f);
    EXPECT_LT(Height, 30.0f);
    float Longer = 0;
    MeasureText(QStringLiteral("00:00:00"), Longer, Height);
    // A longer string must measure wider, which shows that the width follows the text.
    EXPECT_GT(Longer, Width);
}
