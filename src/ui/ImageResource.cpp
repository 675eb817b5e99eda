/*
 * Holds the program's shared pictures and dial font, and loads picture files into new images or
 * caller buffers. Each loader decodes the file, then draws it, scaled, onto an ARGB32 target with
 * a smooth source-over paint. LoadImages fills the thirteen global pointers in turn through
 * LoadImageFile, whose failure shows a box and ends the process; LoadImageToBuffer instead asks
 * the application to quit. MeasureText depends on TextFont, which LoadImages sets.
 */
#include "ImageResource.h"

#include "Functions.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QMetaObject>
#include <QPainter>

#include <cstdlib>

namespace peltaro {

QImage *ImageAlarm = nullptr;
QImage *ImageDelete = nullptr;
QImage *ImageEdit = nullptr;
QImage *ImageNew = nullptr;
QImage *ImagePause = nullptr;
QImage *ImagePlay = nullptr;
QImage *ImageReset = nullptr;
QImage *ImageSoundPlay = nullptr;
QImage *ImageSoundStop = nullptr;
QImage *ImageExpand = nullptr;
QImage *ImageHide = nullptr;
QImage *ImageClock1 = nullptr;
QImage *ImageClock2 = nullptr;

QFont TextFont;

namespace {

// Decodes FileName as it is stored (Qt applies no colour management unless asked);
// a null image on failure.
QImage Decode(const QString &FileName)
{
    QImageReader Reader(FileName);
    // Orientation metadata such as EXIF rotation is not applied, so pictures come out in their
    // stored pixel order.
    Reader.setAutoTransform(false);
    return Reader.read();
}

void ShowLoadFailure(const QString &FileName) { MsgBox(0, LoadFailureText(FileName), MB_TASKMODAL | MB_ICONERROR); }

[[noreturn]] void EndAtOnce()
{
    // Nothing is saved and no shut-down step runs: leave without running exit handlers.
    std::_Exit(1);
}

QImage DecodeOrEnd(const QString &FileName)
{
    QImage Image = Decode(FileName);
    if (Image.isNull()) {
        ShowLoadFailure(FileName);
        EndAtOnce();
    }
    return Image;
}

// Draws Source scaled into the whole of Target.
void DrawInto(QImage &Target, const QImage &Source)
{
    QPainter Painter(&Target);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // On a freshly cleared target this reproduces the source with its alpha; over the buffer of
    // LoadImageToBuffer, transparent parts of the source leave the existing pixels showing.
    Painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    Painter.drawImage(QRect(0, 0, Target.width(), Target.height()), Source);
}

QImage *NewImage(const QImage &Source, int Width, int Height)
{
    auto *Image = new QImage(Width, Height, QImage::Format_ARGB32);
    Image->fill(Qt::transparent);
    DrawInto(*Image, Source);
    return Image;
}

} // namespace

QFont FaceOrSansSerif(const QString &Family, int PixelSize, bool Bold)
{
    QFont Font(Family);
    // QFontInfo reports the family that was actually matched; a different name, compared ignoring
    // case, means Family is not installed.
    if (QFontInfo(Font).family().compare(Family, Qt::CaseInsensitive) != 0) {
        Font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        Font.setStyleHint(QFont::SansSerif);
    }
    Font.setPixelSize(PixelSize);
    Font.setBold(Bold);
    return Font;
}

QString LoadFailureText(const QString &FileName) { return QStringLiteral("Faild to load file:\n") + FileName; }

QImage *LoadImageFile(const QString &FileName)
{
    const QImage Source = DecodeOrEnd(FileName);
    // The target is the source's own size, so the scaled draw copies it pixel for pixel.
    return NewImage(Source, Source.width(), Source.height());
}

QImage *LoadImageSized(const QString &FileName, int Width, int Height)
{
    return NewImage(DecodeOrEnd(FileName), Width, Height);
}

void LoadImageToBuffer(const QString &FileName, int Width, int Height, std::uint32_t *Buffer)
{
    const QImage Source = Decode(FileName);
    if (Source.isNull()) {
        ShowLoadFailure(FileName);
        // Queued, so that it also ends a run whose event loop has not started yet.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    // Wraps Buffer without copying: rows are 4*Width bytes apart, so Buffer must hold Width*Height
    // 32-bit pixels.
    QImage Target(reinterpret_cast<uchar *>(Buffer), Width, Height, 4 * Width, QImage::Format_ARGB32);
    DrawInto(Target, Source);
}

void LoadImages()
{
    struct Entry {
        const char *Name;
        QImage **Image;
    };
    static const Entry Entries[] = {
        {"Alarm.png", &ImageAlarm},       {"Delete.png", &ImageDelete},   {"Edit.png", &ImageEdit},
        {"New.png", &ImageNew},           {"Pause.png", &ImagePause},     {"Play.png", &ImagePlay},
        {"Reset.png", &ImageReset},       {"SoundPlay.png", &ImageSoundPlay}, {"SoundStop.png", &ImageSoundStop},
        {"Expand.png", &ImageExpand},     {"Hide.png", &ImageHide},       {"Clock1.png", &ImageClock1},
        {"Clock2.png", &ImageClock2},
    };
    for (const Entry &E : Entries) {
        QImage *Loaded = LoadImageFile(ResourcePath + QLatin1String(E.Name));
        delete *E.Image;  // loaded once in a run; a second load (tests) replaces
        *E.Image = Loaded;
    }
    TextFont = FaceOrSansSerif(QStringLiteral("Microsoft Sans Serif"), 16, true);
}

void MeasureText(const QString &Text, float &Width, float &Height)
{
    const QFontMetricsF Metrics(TextFont);
    // With flags 0, each newline in Text starts a new line, so the height grows with the number of
    // lines.
    const QSizeF Size = Metrics.size(0, Text);
    Width = static_cast<float>(Size.width());
    Height = static_cast<float>(Size.height());
}

} // namespace peltaro
