// Writes Windows bitmap files for the tests, independently of the loader:
// a 40-byte information header (or the 108- or 124-byte one of today's image
// tools, in the sRGB colour space), a colour table for 1 to 8 bits a pixel,
// rows padded to four bytes, bottom-up unless asked otherwise.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace bmp {

struct Rgb {
    uint8_t r, g, b;
};

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// pixel(x, y) gives the palette index (or, at 24 bits, an index into
// `palette` whose colour is written out), y counted from the top.
inline std::vector<uint8_t> Make(int width, int height, int bits, const std::vector<Rgb>& palette,
                                 const std::function<int(int, int)>& pixel, bool topDown = false,
                                 uint32_t headerSize = 40) {
    uint32_t colors = bits <= 8 ? static_cast<uint32_t>(palette.size()) : 0;
    uint32_t stride = ((static_cast<uint32_t>(width) * bits + 31) / 32) * 4;
    uint32_t offset = 14 + headerSize + 4 * colors;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + stride * static_cast<uint32_t>(height));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, headerSize);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(topDown ? -height : height));
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(bits));
    Put32(out, 0);
    Put32(out, stride * static_cast<uint32_t>(height));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, colors);
    Put32(out, 0);
    if (headerSize >= 108) {
        for (int i = 0; i < 4; ++i) Put32(out, 0);  // no masks: not a bit-field picture
        Put32(out, 0x73524742);                     // 'sRGB'
        for (int i = 0; i < 12; ++i) Put32(out, 0);  // end points and gammas, unused with sRGB
    }
    if (headerSize >= 124) {
        Put32(out, 4);  // rendering intent: pictures
        for (int i = 0; i < 3; ++i) Put32(out, 0);  // no profile; reserved
    }
    for (uint32_t i = 0; i < colors; ++i) {
        out.push_back(palette[i].b);
        out.push_back(palette[i].g);
        out.push_back(palette[i].r);
        out.push_back(0);
    }
    for (int row = 0; row < height; ++row) {
        int y = topDown ? row : height - 1 - row;
        std::vector<uint8_t> line(stride, 0);
        for (int x = 0; x < width; ++x) {
            int v = pixel(x, y);
            if (bits == 24) {
                line[x * 3] = palette[v].b;
                line[x * 3 + 1] = palette[v].g;
                line[x * 3 + 2] = palette[v].r;
            } else if (bits == 8) {
                line[x] = static_cast<uint8_t>(v);
            } else if (bits == 4) {
                line[x / 2] |= static_cast<uint8_t>(x % 2 ? v : v << 4);
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

inline void Save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

}  // namespace bmp
