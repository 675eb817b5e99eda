#pragma once
// Pixel work on the program's pictures.

#include <QImage>

namespace peltaro {

// A new image of Source's size in Format_ARGB32: each pixel's blue, green and red
// become half its luminance plus 120 (black 120, white 247); alpha is kept.
// The caller owns it.
QImage *MakeGrayBitmap(const QImage &Source);

} // namespace peltaro
