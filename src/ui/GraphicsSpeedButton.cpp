#include "GraphicsSpeedButton.h"

#include "GraphicsUtils.h"
#include "ImageResource.h"

#include <QPainter>

namespace peltaro {

TGraphicsSpeedButton::TGraphicsSpeedButton(QWidget *AOwner) : QToolButton(AOwner)
{
    setAutoRaise(true);  // flat: a frame only while the pointer is over it
    setFocusPolicy(Qt::NoFocus);
}

TGraphicsSpeedButton::~TGraphicsSpeedButton() { ReleaseGreyCopy(); }

void TGraphicsSpeedButton::ReleaseGreyCopy()
{
    delete FImageTemp;
    FImageTemp = nullptr;
}

void TGraphicsSpeedButton::SetImage(const QImage *Image)
{
    FImage = Image;
    ReleaseGreyCopy();
    FImageGrey = nullptr;
    if (Image) {
        FImageWidth = Image->width();
        FImageHeight = Image->height();
    }
    update();
}

void TGraphicsSpeedButton::SetDisableImage(const QImage *Image) { FImageGrey = Image; }

void TGraphicsSpeedButton::SetFireImage(const QImage *ImageFire) { FImageFire = ImageFire; }

const QImage *TGraphicsSpeedButton::CurrentImage()
{
    if (isEnabled())
        return underMouse() && FImageFire ? FImageFire : FImage;
    if (FImage && !FImageGrey) {
        FImageTemp = MakeGrayBitmap(*FImage);
        FImageGrey = FImageTemp;
    }
    return FImageGrey;
}

TGraphicsSpeedButton *NewImageButton(QWidget *Parent, const char *Name, const QString &Does, const QRect &Geometry,
                                     const QImage *Image)
{
    auto *Button = new TGraphicsSpeedButton(Parent);
    Button->setObjectName(QLatin1String(Name));
    Button->setAccessibleName(Does);
    Button->setGeometry(Geometry);
    Button->SetImage(Image);
    return Button;
}

void ShowPreviewPlaying(TGraphicsSpeedButton *Button, bool Playing)
{
    Button->SetImage(Playing ? ImageSoundStop : ImageSoundPlay);
    Button->setAccessibleName(Playing ? QStringLiteral("Stop sound") : QStringLiteral("Play sound"));
}

void TGraphicsSpeedButton::paintEvent(QPaintEvent *Event)
{
    QToolButton::paintEvent(Event);
    const QImage *Image = CurrentImage();
    if (!Image)
        return;
    // Integer division truncates toward zero: when the difference is odd, a smaller
    // picture sits half a pixel left of the middle, and one wider than the button half a
    // pixel right of it (one pixel right of where rounding down would put it).
    const int X = (width() - FImageWidth) / 2;
    const int Y = (height() - FImageHeight) / 2;
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Painter.drawImage(QRect(X, Y, FImageWidth, FImageHeight), *Image);
}

} // namespace peltaro
