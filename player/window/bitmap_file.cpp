#include "player/window/bitmap_file.h"

#include <algorithm>
#include <ext/stdio_filebuf.h>  // a stream over a descriptor opened safely
#include <vector>

#include "safefile/safe_read.h"

namespace {

constexpr size_t FileHeaderSize = 14;
// The information headers taken: the 40-byte one of Windows 3.0 and the
// 108- and 124-byte ones that today's image tools write. The longer ones
// begin with the 40 bytes of the first and keep the masks of a bit-field
// picture inside the header instead of after it.
constexpr uint32_t InfoHeaderSize = 40;
constexpr uint32_t InfoHeaderV4Size = 108;
constexpr uint32_t InfoHeaderV5Size = 124;
constexpr size_t MasksSize = 12;  // red, green and blue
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

// Colour spaces of the longer headers. The picture is shown as plain RGB
// whichever is named; an unknown one means the header is not what it claims.
enum ColorSpace : uint32_t {
    Calibrated = 0,
    Srgb = 0x73524742,       // 'sRGB'
    WindowsCs = 0x57696E20,  // 'Win '
    Linked = 0x4C494E4B,     // 'LINK': a profile file named in the header's data
    Embedded = 0x4D424544,   // 'MBED': a profile inside the file
};

bool KnownHeaderSize(uint32_t size) { return size == InfoHeaderSize || size == InfoHeaderV4Size || size == InfoHeaderV5Size; }

// The fields beyond the first 40 bytes: a known colour space, a known
// rendering intent, and a profile (only the 124-byte header has one) that
// lies inside the file, after the header.
bool LongerHeaderFits(const uint8_t* info, uint32_t headerSize, uint64_t bytesAfterFileHeader) {
    if (headerSize == InfoHeaderSize) return true;
    uint32_t space = Dword(info + 56);
    bool profile = space == Linked || space == Embedded;
    if (space != Calibrated && space != Srgb && space != WindowsCs && !profile) return false;
    if (headerSize == InfoHeaderV4Size) return !profile;
    uint32_t intent = Dword(info + 108), profileAt = Dword(info + 112), profileSize = Dword(info + 116);
    if (intent != 0 && intent != 1 && intent != 2 && intent != 4 && intent != 8) return false;
    if (!profile) return true;
    return profileAt >= headerSize && profileSize > 0 && uint64_t{profileAt} + profileSize <= bytesAfterFileHeader;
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
    uint32_t headerSize = Dword(info);
    if (!KnownHeaderSize(headerSize) || size < FileHeaderSize + headerSize) return std::nullopt;
    if (!LongerHeaderFits(info, headerSize, size - FileHeaderSize)) return std::nullopt;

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
    bool masksAfter = compression == BitFields && headerSize == InfoHeaderSize;
    uint64_t tableEnd = FileHeaderSize + headerSize + (masksAfter ? MasksSize : 0) + 4 * colors;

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

namespace {

// A checked picture with a longer header as the same picture with the 40-byte
// one: its first 40 bytes, the masks of a bit-field picture after them, the
// colour table and the pixels. The pixel layout is the same in all three.
std::vector<uint8_t> WithShortHeader(const uint8_t* data, size_t size, size_t& bitsOffset) {
    const uint8_t* info = data + FileHeaderSize;
    uint32_t headerSize = Dword(info);
    size_t tableAt = FileHeaderSize + headerSize, pixelsAt = FileHeaderSize + bitsOffset;
    uint16_t bits = Word(info + 14);
    uint32_t colorsUsed = Dword(info + 32);
    size_t colors = colorsUsed ? colorsUsed : (bits <= 8 ? size_t{1} << bits : 0);
    std::vector<uint8_t> block(info, info + InfoHeaderSize);
    block[0] = static_cast<uint8_t>(InfoHeaderSize);
    block[1] = block[2] = block[3] = 0;
    if (Dword(info + 16) == BitFields) block.insert(block.end(), info + InfoHeaderSize, info + InfoHeaderSize + MasksSize);
    block.insert(block.end(), data + tableAt, data + tableAt + 4 * colors);
    bitsOffset = block.size();
    block.insert(block.end(), data + pixelsAt, data + size);
    return block;
}

}  // namespace

HBITMAP BitmapFromFileBytes(const uint8_t* data, size_t size) {
    std::optional<size_t> bitsOffset = CheckBitmapFile(data, size);
    if (!bitsOffset) return 0;
    size_t offset = *bitsOffset;
    std::vector<uint8_t> shortened;
    const uint8_t* block = data + FileHeaderSize;
    size_t blockSize = size - FileHeaderSize;
    if (Dword(block) != InfoHeaderSize) {
        shortened = WithShortHeader(data, size, offset);
        block = shortened.data();
        blockSize = shortened.size();
    }
    HDC screen = GetDC(0);
    HBITMAP bitmap = CreateDIBitmap(screen, block, blockSize, offset);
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
