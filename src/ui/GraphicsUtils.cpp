/*
 * Makes a light grey copy of a picture: the source is copied onto a transparent ARGB32 canvas,
 * then each pixel's colour bytes are rewritten in place.
 */
#include "GraphicsUtils.h"

#include <QPainter>

#include <cstdint>

namespace peltaro {

QImage *MakeGrayBitmap(const QImage &Source)
{
    auto *Grey = new QImage(Source.width(), Source.height(), QImage::Format_ARGB32);
    Grey->fill(Qt::transparent);
    {
        QPainter Painter(Grey);
        Painter.setCompositionMode(QPainter::CompositionMode_Source);
        Painter.drawImage(0, 0, Source);
    }
    for (int Y = 0; Y < Grey->height(); ++Y) {
        auto *Pixel = reinterpret_cast<std::uint32_t *>(Grey->scanLine(Y));
        for (int X = 0; X < Grey->width(); ++X) {
            const std::uint32_t P = Pixel[X];
            const std::uint32_t B = P & 0xFF, G = P >> 8 & 0xFF, R = P >> 16 & 0xFF;
            // The weights sum to 65536, so >>17 halves luminance: white gives 127, plus 120 is
            // 247.
            const std::uint32_t Level = ((B * 7471u + G * 38469u + R * 19595u) >> 17) + 120u;
            Pixel[X] = (P & 0xFF000000u) | Level << 16 | Level << 8 | Level;
        }
    }
    return Grey;
}

} // namespace peltaro
