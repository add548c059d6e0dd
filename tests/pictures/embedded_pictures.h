// Checks shared by the tests of each program's embedded pictures.
#pragma once
#include <QImage>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pictures_test {

// What the headers of a Windows bitmap file say.
struct BmpInfo {
    int32_t width = 0;
    int32_t height = 0;
    int bitsPerPixel = 0;
    uint32_t headerSize = 0;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    std::vector<uint8_t> palette;  // 4 bytes an entry, as stored
};

// nullopt unless the bytes hold "BM", a 40-byte information header, a
// colour table and all the rows that the headers promise.
std::optional<BmpInfo> ReadBmp(const unsigned char* data, size_t size);

// One row of a table: pictures that share a size and a colour depth.
struct PictureRow {
    std::vector<std::string> names;
    int width;
    int height;
    int bitsPerPixel;
};

// The names for the normal, pressed and focused faces of control `id`,
// and with `checked` also its checked face.
std::vector<std::string> Faces(int id, bool checked = false);
std::vector<std::string> Range(int first, int last);

// Expects every picture of the table embedded with its size and depth, and
// no embedded picture that the table lacks.
void ExpectPicturesMatch(const std::vector<PictureRow>& table);
// Expects all embedded pictures of one depth to share one colour table.
void ExpectOnePalettePerDepth();

// Expects the faces of each control (normal, pressed, focused and checked
// where there is one) to be pictures that differ from one another.
void ExpectFacesDistinct(const std::vector<std::vector<std::string>>& controls);
// Expects the program icon 501: a 32 x 32 PNG with transparent corners.
void ExpectProgramIcon();

// The embedded picture decoded, or a null image.
QImage Embedded(const std::string& name);

}  // namespace pictures_test
