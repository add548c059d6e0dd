#include "player/bitmap_file.h"

#include <algorithm>
#include <ext/stdio_filebuf.h>  // a stream over a descriptor opened safely
#include <vector>

#include "safefile/safe_read.h"

namespace {

constexpr size_t FileHeaderSize = 14;
constexpr uint32_t InfoHeaderSize = 40;  // the only information header taken
constexpr size_t ReadPiece = 32768;
// Far beyond any picture the about box shows (164 x 152), and small enough
// that a hostile file cannot make the player allocate without limit.
constexpr size_t LargestFile = 16u << 20;
constexpr int32_t LargestSide = 4096;
constexpr uint64_t MostPixels = 4u << 20;

enum Compression : uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Dword(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool KnownDepth(uint16_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// Compression and depth must go together; run-length pictures are only
// stored bottom-up.
bool KnownCompression(uint32_t compression, uint16_t bits, bool topDown) {
    switch (compression) {
    case Rgb: return true;
    case Rle8: return bits == 8 && !topDown;
    case Rle4: return bits == 4 && !topDown;
    case BitFields: return bits == 16 || bits == 32;
    default: return false;
    }
}

}  // namespace

std::optional<size_t> CheckBitmapFile(const uint8_t* data, size_t size) {
    if (!data || size < FileHeaderSize + InfoHeaderSize || size > LargestFile) return std::nullopt;
    if (data[0] != 'B' || data[1] != 'M') return std::nullopt;
    const uint8_t* info = data + FileHeaderSize;
    if (Dword(info) != InfoHeaderSize) return std::nullopt;

    int32_t width = static_cast<int32_t>(Dword(info + 4));
    int32_t height = static_cast<int32_t>(Dword(info + 8));
    uint16_t bits = Word(info + 14);
    uint32_t compression = Dword(info + 16);
    uint32_t imageSize = Dword(info + 20);
    uint32_t colorsUsed = Dword(info + 32);
    bool topDown = height < 0;
    int64_t rows = topDown ? -static_cast<int64_t>(height) : height;
    if (width <= 0 || width > LargestSide || rows == 0 || rows > LargestSide) return std::nullopt;
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(rows) > MostPixels) return std::nullopt;
    if (!KnownDepth(bits) || !KnownCompression(compression, bits, topDown)) return std::nullopt;

    uint64_t paletteLimit = bits <= 8 ? (1u << bits) : 256;
    if (colorsUsed > paletteLimit) return std::nullopt;
    uint64_t colors = colorsUsed ? colorsUsed : (bits <= 8 ? paletteLimit : 0);
    uint64_t tableEnd = FileHeaderSize + InfoHeaderSize + (compression == BitFields ? 12 : 0) + 4 * colors;

    uint64_t bitsAt = Dword(data + 10);
    if (bitsAt < tableEnd || bitsAt >= size) return std::nullopt;
    uint64_t pixelBytes = size - bitsAt;
    if (compression == Rle8 || compression == Rle4) {
        if (imageSize == 0 || imageSize > pixelBytes) return std::nullopt;
    } else {
        uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
        if (stride * static_cast<uint64_t>(rows) > pixelBytes) return std::nullopt;
    }
    return static_cast<size_t>(bitsAt - FileHeaderSize);
}

HBITMAP BitmapFromFileBytes(const uint8_t* data, size_t size) {
    std::optional<size_t> bitsOffset = CheckBitmapFile(data, size);
    if (!bitsOffset) return 0;
    HDC screen = GetDC(0);
    HBITMAP bitmap = CreateDIBitmap(screen, data + FileHeaderSize, size - FileHeaderSize, *bitsOffset);
    ReleaseDC(0, screen);
    return bitmap;
}

// The file header first, so that a file of another kind is turned away
// before anything is allocated for it; then the rest in a few large reads.
HBITMAP LoadBitmapFile(const char* path) {
    if (!path) return 0;
    // Opened without waiting, and only when it is a regular file: a FIFO or
    // a device under the picture's name would hold the player for good.
    int fd = safefile::OpenForReading(path);
    if (fd < 0) return 0;
    __gnu_cxx::stdio_filebuf<char> buffer(fd, std::ios::in | std::ios::binary);
    std::istream file(&buffer);
    std::vector<uint8_t> bytes(FileHeaderSize);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), FileHeaderSize) || bytes[0] != 'B' || bytes[1] != 'M')
        return 0;
    file.seekg(0, std::ios::end);
    std::streamoff length = file.tellg();
    file.seekg(static_cast<std::streamoff>(FileHeaderSize));
    if (!file || length < static_cast<std::streamoff>(FileHeaderSize) || static_cast<uint64_t>(length) > LargestFile)
        return 0;
    bytes.resize(static_cast<size_t>(length));
    for (size_t at = FileHeaderSize; at < bytes.size();) {
        size_t piece = std::min(ReadPiece, bytes.size() - at);
        if (!file.read(reinterpret_cast<char*>(bytes.data() + at), static_cast<std::streamsize>(piece))) return 0;
        at += piece;
    }
    return BitmapFromFileBytes(bytes.data(), bytes.size());
}
