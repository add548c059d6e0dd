#include "tests/pictures/embedded_pictures.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/resources.h"

namespace pictures_test {
namespace {

uint32_t Le(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

std::optional<BmpInfo> ReadBmp(const unsigned char* data, size_t size) {
    if (size < 54 || data[0] != 'B' || data[1] != 'M') return std::nullopt;
    BmpInfo info;
    const uint32_t bitsOffset = Le(data + 10, 4);
    info.headerSize = Le(data + 14, 4);
    info.width = static_cast<int32_t>(Le(data + 18, 4));
    info.height = static_cast<int32_t>(Le(data + 22, 4));
    info.bitsPerPixel = static_cast<int>(Le(data + 28, 2));
    info.compression = Le(data + 30, 4);
    info.coloursUsed = Le(data + 46, 4);
    if (info.headerSize != 40 || info.width <= 0 || info.height <= 0 || info.bitsPerPixel == 0) return std::nullopt;
    const uint64_t colours = info.coloursUsed ? info.coloursUsed : (info.bitsPerPixel <= 8 ? 1u << info.bitsPerPixel : 0);
    const uint64_t rowBytes = (static_cast<uint64_t>(info.width) * info.bitsPerPixel + 31) / 32 * 4;
    if (54 + colours * 4 > bitsOffset || bitsOffset + rowBytes * info.height > size) return std::nullopt;
    info.palette.assign(data + 54, data + 54 + colours * 4);
    return info;
}

std::vector<std::string> Faces(int id, bool checked) {
    std::vector<std::string> names;
    for (int base : {1000, 3000, 5000}) names.push_back(std::to_string(base + id));
    if (checked) names.push_back(std::to_string(7000 + id));
    return names;
}

std::vector<std::string> Range(int first, int last) {
    std::vector<std::string> names;
    for (int n = first; n <= last; ++n) names.push_back(std::to_string(n));
    return names;
}

void ExpectPicturesMatch(const std::vector<PictureRow>& table) {
    std::set<std::string> listed;
    for (const auto& row : table)
        for (const auto& name : row.names) {
            listed.insert(name);
            SCOPED_TRACE("picture " + name);
            const auto* r = platform::FindResource("bitmap", name);
            ASSERT_NE(r, nullptr) << "not embedded";
            const auto info = ReadBmp(r->data, r->size);
            ASSERT_TRUE(info) << "not a complete bitmap file with a 40-byte header";
            EXPECT_EQ(info->width, row.width);
            EXPECT_EQ(info->height, row.height);
            EXPECT_EQ(info->bitsPerPixel, row.bitsPerPixel);
            EXPECT_EQ(info->compression, 0u);
            EXPECT_EQ(info->palette.size(), (1u << row.bitsPerPixel) * 4);
        }
    platform::ForEachResource("bitmap", [&](const platform::EmbeddedResource& r) {
        EXPECT_TRUE(listed.count(r.name)) << "embedded picture " << r.name << " is in no table row";
    });
}

void ExpectOnePalettePerDepth() {
    std::map<int, std::vector<uint8_t>> palettes;
    platform::ForEachResource("bitmap", [&](const platform::EmbeddedResource& r) {
        const auto info = ReadBmp(r.data, r.size);
        ASSERT_TRUE(info) << r.name;
        auto [it, first] = palettes.emplace(info->bitsPerPixel, info->palette);
        if (!first) {
            EXPECT_EQ(it->second, info->palette) << r.name << " has a colour table of its own";
        }
    });
}

void ExpectFacesDistinct(const std::vector<std::vector<std::string>>& controls) {
    for (const auto& faces : controls)
        for (size_t i = 0; i < faces.size(); ++i)
            for (size_t j = i + 1; j < faces.size(); ++j) {
                const QImage a = Embedded(faces[i]), b = Embedded(faces[j]);
                ASSERT_FALSE(a.isNull() || b.isNull()) << faces[i] << " or " << faces[j] << " does not decode";
                EXPECT_NE(a, b) << faces[i] << " and " << faces[j] << " look the same";
            }
}

void ExpectProgramIcon() {
    const auto* r = platform::FindResource("icon", 501);
    ASSERT_NE(r, nullptr);
    const QImage icon = QImage::fromData(r->data, static_cast<int>(r->size), "PNG");
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_TRUE(icon.hasAlphaChannel());
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
}

QImage Embedded(const std::string& name) {
    const auto* r = platform::FindResource("bitmap", name);
    if (!r) return {};
    return QImage::fromData(r->data, static_cast<int>(r->size), "BMP").convertToFormat(QImage::Format_RGB32);
}

}  // namespace pictures_test
