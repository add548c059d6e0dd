// Windows device-independent bitmap files with a colour table: the 4-bit
// and 8-bit pictures the programs embed and the about-box frame files.
#pragma once
#include <cstdint>
#include <QRgb>
#include <vector>

namespace picgen {

struct IndexedImage {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 4;             // 4 or 8
    std::vector<QRgb> palette;        // 16 or 256 entries
    std::vector<uint8_t> pixels;      // width * height palette indices, top row first
};

// The whole file: BITMAPFILEHEADER, a 40-byte BITMAPINFOHEADER, the colour
// table and the rows bottom-up, each padded to a multiple of four bytes.
std::vector<uint8_t> EncodeBmp(const IndexedImage& image);

}  // namespace picgen
