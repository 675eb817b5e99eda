#pragma once
// The pictures of the buttons and the dial, read from the Resource folder, and the
// font of the dial's time text. Every picture is a 32-bit ARGB image (QImage's
// Format_ARGB32: bytes blue, green, red, alpha; not premultiplied).

#include <QFont>
#include <QImage>
#include <QString>

#include <cstdint>

namespace peltaro {

// The button pictures, loaded once by LoadImages and kept for the whole run.
// Buttons refer to them and never own them.
extern QImage *ImageAlarm;
extern QImage *ImageDelete;
extern QImage *ImageEdit;
extern QImage *ImageNew;
extern QImage *ImagePause;
extern QImage *ImagePlay;
extern QImage *ImageReset;
extern QImage *ImageSoundPlay;
extern QImage *ImageSoundStop;
extern QImage *ImageExpand;
extern QImage *ImageHide;
extern QImage *ImageClock1;
extern QImage *ImageClock2;

// The dial's time text: 16 pixels, bold, "Microsoft Sans Serif" or else the desktop's sans serif.
extern QFont TextFont;

// The face Family at PixelSize; where it is not installed, the desktop's sans serif at
// the same size and weight.
QFont FaceOrSansSerif(const QString &Family, int PixelSize, bool Bold = false);

// Loads the thirteen button pictures in a fixed order, then makes TextFont.
// The first picture that cannot be loaded ends the process (see LoadImageFile).
void LoadImages();

// A new image of the file's own size; the caller owns it. A file that cannot be
// decoded shows the failure box and ends the process at once with exit code 1.
QImage *LoadImageFile(const QString &FileName);
// The same, scaled to fill Width x Height.
QImage *LoadImageSized(const QString &FileName, int Width, int Height);
// Draws the file scaled over Buffer (Width x Height pixels, rows top-down). A file that
// cannot be decoded shows the failure box, leaves Buffer as it was and asks the
// application to quit once its event loop runs, so the run ends with its normal shut-down.
void LoadImageToBuffer(const QString &FileName, int Width, int Height, std::uint32_t *Buffer);

// Width and height, in pixels, of Text's bounding box in TextFont.
void MeasureText(const QString &Text, float &Width, float &Height);

// The text of the failure box of the three loaders for FileName.
QString LoadFailureText(const QString &FileName);

} // namespace peltaro
