#pragma once
// A flat button that paints a picture centred on itself: its normal picture, a hover
// picture while the pointer is over it, and a grey copy of the normal picture while
// it is disabled. The pictures stay their owners'; the button owns only the grey
// copy it made.

#include <QImage>
#include <QToolButton>

namespace peltaro {

class TGraphicsSpeedButton : public QToolButton {
public:
    explicit TGraphicsSpeedButton(QWidget *AOwner = nullptr);
    ~TGraphicsSpeedButton() override;
    TGraphicsSpeedButton(const TGraphicsSpeedButton &) = delete;
    TGraphicsSpeedButton &operator=(const TGraphicsSpeedButton &) = delete;

    // None is allowed; the drawn size stays the last image's then.
    void SetImage(const QImage *Image);
    void SetDisableImage(const QImage *Image);
    void SetFireImage(const QImage *ImageFire);

    // The picture a paint draws now, or none.
    const QImage *CurrentImage();

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    void ReleaseGreyCopy();

    const QImage *FImage = nullptr;
    const QImage *FImageFire = nullptr;
    const QImage *FImageGrey = nullptr;
    QImage *FImageTemp = nullptr;
    int FImageWidth = 0;
    int FImageHeight = 0;
};

// A button named Name on Parent at Geometry, showing Image (none for now), with Does as
// its accessible name: a picture alone says nothing to a screen reader.
TGraphicsSpeedButton *NewImageButton(QWidget *Parent, const char *Name, const QString &Does, const QRect &Geometry,
                                     const QImage *Image = nullptr);

// A sound's preview button shows, and names for a screen reader, what a click does now:
// play the sound, or stop it while it plays.
void ShowPreviewPlaying(TGraphicsSpeedButton *Button, bool Playing);

} // namespace peltaro
