// The suite's two fixed palettes and the mapping of drawn pictures onto them.
#pragma once
#include <QImage>
#include <vector>

#include "tools/picgen/bmp.h"

namespace picgen {

// The sixteen colours of the VGA (the Windows order), named for drawing.
namespace vga {
inline constexpr QRgb Black = 0xFF000000, Maroon = 0xFF800000, Green = 0xFF008000, Olive = 0xFF808000,
                      Navy = 0xFF000080, Purple = 0xFF800080, Teal = 0xFF008080, Silver = 0xFFC0C0C0,
                      Grey = 0xFF808080, Red = 0xFFFF0000, Lime = 0xFF00FF00, Yellow = 0xFFFFFF00,
                      Blue = 0xFF0000FF, Fuchsia = 0xFFFF00FF, Aqua = 0xFF00FFFF, White = 0xFFFFFFFF;
}

const std::vector<QRgb>& Vga16();
// The sixteen VGA colours, a 6 x 6 x 6 colour cube and 24 greys.
const std::vector<QRgb>& Suite256();

// Maps every pixel to the nearest palette entry. With dithering an ordered
// 4 x 4 pattern spreads gradients over neighbouring entries; colours that
// are in the palette exactly stay exact.
IndexedImage Quantise(const QImage& drawn, const std::vector<QRgb>& palette, bool dither);

}  // namespace picgen
