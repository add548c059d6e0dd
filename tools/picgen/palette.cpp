/*
 * Builds the two colour tables once, on first use, and turns drawings into palette indexes.
 * Quantise looks each pixel up as an exact colour first and falls back to a weighted
 * nearest-colour search, shifted by a threshold pattern when dithering.
 */
#include "tools/picgen/palette.h"

#include <algorithm>
#include <unordered_map>

namespace picgen {
namespace {

// 16 + 216 + 24 makes exactly 256 entries, the most a one-byte index can address. The cube repeats
// some VGA colours, such as black and white.
std::vector<QRgb> MakeSuite256() {
    std::vector<QRgb> p = Vga16();
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) p.push_back(qRgb(r * 51, g * 51, b * 51));
    for (int i = 1; i <= 24; ++i) p.push_back(qRgb(i * 10 + 3, i * 10 + 3, i * 10 + 3));
    return p;
}

// On a tie the lowest index wins. A difference of 10 costs 400 in green, 300 in red and 200 in
// blue.
int Nearest(const std::vector<QRgb>& palette, int r, int g, int b) {
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
        const long dr = r - qRed(palette[i]), dg = g - qGreen(palette[i]), db = b - qBlue(palette[i]);
        // Weighted like the eye: green matters most, blue least.
        const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Bayer 4 x 4 thresholds, centred on zero, in sixteenths.
constexpr int kBayer[4][4] = {{-8, 0, -6, 2}, {4, -4, 6, -2}, {-5, 3, -7, 1}, {7, -1, 5, -3}};

int Clamp(int v) { return std::clamp(v, 0, 255); }

}  // namespace

const std::vector<QRgb>& Vga16() {
    static const std::vector<QRgb> palette = {
        vga::Black, vga::Maroon, vga::Green, vga::Olive, vga::Navy, vga::Purple, vga::Teal, vga::Silver,
        vga::Grey,  vga::Red,    vga::Lime,  vga::Yellow, vga::Blue, vga::Fuchsia, vga::Aqua, vga::White};
    return palette;
}

const std::vector<QRgb>& Suite256() {
    static const std::vector<QRgb> palette = MakeSuite256();
    return palette;
}

IndexedImage Quantise(const QImage& drawn, const std::vector<QRgb>& palette, bool dither) {
    // One 32-bit word per pixel lets the rows below be read as QRgb values.
    const QImage image = drawn.convertToFormat(QImage::Format_RGB32);
    IndexedImage out;
    out.width = image.width();
    out.height = image.height();
    out.bitsPerPixel = palette.size() > 16 ? 8 : 4;
    out.palette = palette;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    std::unordered_map<QRgb, int> exact;
    // emplace keeps the first index of a repeated colour, so black maps to 0 and not to its second
    // entry at 16. Alpha is forced to opaque here and on the pixels so that the keys compare
    // equal.
    for (size_t i = 0; i < palette.size(); ++i) exact.emplace(palette[i] | 0xFF000000, static_cast<int>(i));
    // Palette steps are about 51 levels in the 256-colour palette and up
    // to 128 in the VGA one; the pattern spans a little less than a step.
    const int spread = palette.size() > 16 ? 44 : 96;
    for (int y = 0; y < out.height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < out.width; ++x) {
            const QRgb c = line[x] | 0xFF000000;
            int index;
            if (auto it = exact.find(c); it != exact.end()) {
                index = it->second;
            } else {
                // The same shift goes to all three channels, changing brightness rather than hue.
                // It runs from -22 to 19 with a spread of 44 and from -48 to 42 with 96; Clamp
                // keeps the sums within 0 to 255.
                const int t = dither ? kBayer[y % 4][x % 4] * spread / 16 : 0;
                index = Nearest(palette, Clamp(qRed(c) + t), Clamp(qGreen(c) + t), Clamp(qBlue(c) + t));
            }
            out.pixels[static_cast<size_t>(y) * out.width + x] = static_cast<uint8_t>(index);
        }
    }
    return out;
}

}  // namespace picgen
