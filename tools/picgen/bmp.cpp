/*
 * Builds a bitmap file in memory, front to back: headers, colour table, then pixel rows. The sizes
 * and offsets in the headers are computed before anything is appended, so they must agree with
 * what the later loops write.
 */
#include "tools/picgen/bmp.h"

namespace picgen {
namespace {

// The format is little-endian, so the low byte goes first whatever the machine's order.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

uint32_t RowBytes(const IndexedImage& image) {
    const uint32_t bits = static_cast<uint32_t>(image.width) * image.bitsPerPixel;
    // Rounds up to whole 32-bit words: 164 pixels at 4 bits are 656 bits, which need 21 words or
    // 84 bytes.
    return (bits + 31) / 32 * 4;
}

std::vector<uint8_t> PackRow(const IndexedImage& image, int y) {
    // Zero filling supplies the padding and lets the 4-bit case OR its halves in.
    std::vector<uint8_t> row(RowBytes(image), 0);
    const uint8_t* src = &image.pixels[static_cast<size_t>(y) * image.width];
    for (int x = 0; x < image.width; ++x) {
        // At 4 bits the left pixel of a pair takes the high half: indices 3 and 10 become 0x3A.
        if (image.bitsPerPixel == 8)
            row[x] = src[x];
        else
            row[x / 2] |= (x % 2 ? src[x] & 0x0F : (src[x] & 0x0F) << 4);
    }
    return row;
}

}  // namespace

std::vector<uint8_t> EncodeBmp(const IndexedImage& image) {
    const uint32_t colours = 1u << image.bitsPerPixel;
    // The pixel offset: 118 bytes for 16 colours, 1078 for 256.
    const uint32_t headerBytes = 14 + 40 + colours * 4;
    const uint32_t imageBytes = RowBytes(image) * image.height;
    std::vector<uint8_t> out;
    out.reserve(headerBytes + imageBytes);
    out.push_back('B');
    out.push_back('M');
    Put32(out, headerBytes + imageBytes);
    Put32(out, 0);  // two reserved words
    Put32(out, headerBytes);
    Put32(out, 40);
    Put32(out, image.width);
    Put32(out, image.height);  // positive: bottom-up rows
    Put16(out, 1);             // planes
    Put16(out, image.bitsPerPixel);
    Put32(out, 0);  // BI_RGB
    Put32(out, imageBytes);
    Put32(out, 2835);  // 72 dpi, as most painting programs write
    Put32(out, 2835);
    Put32(out, colours);
    Put32(out, colours);
    for (uint32_t i = 0; i < colours; ++i) {
        // A short palette is filled up with black, so the table keeps the length the headers
        // announce.
        const QRgb c = i < image.palette.size() ? image.palette[i] : 0;
        out.push_back(qBlue(c));
        out.push_back(qGreen(c));
        out.push_back(qRed(c));
        out.push_back(0);
    }
    for (int y = image.height - 1; y >= 0; --y) {
        const auto row = PackRow(image, y);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace picgen
