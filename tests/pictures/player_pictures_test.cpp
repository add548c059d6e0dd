// Every picture the player embeds, with its size and colour depth.
#include <gtest/gtest.h>

#include "tests/pictures/embedded_pictures.h"

using namespace pictures_test;

namespace {

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

const std::vector<int> kWideButtons = {117, 118, 119, 120, 121, 126, 127, 128, 129, 130, 131, 132};
const std::vector<int> kModeBoxes = {110, 111, 112, 113, 115, 116, 138};

std::vector<std::string> WideFaces() {
    std::vector<std::string> all;
    for (int id : kWideButtons) all = Join({all, Faces(id)});
    return all;
}

std::vector<std::string> ModeFaces() {
    std::vector<std::string> all;
    for (int id : kModeBoxes) all = Join({all, Faces(id, true)});
    return all;
}

const std::vector<PictureRow>& PlayerTable() {
    static const std::vector<PictureRow> table = {
        {Faces(114), 32, 30, 4},
        {WideFaces(), 63, 39, 4},
        {Join({Faces(133), Faces(135)}), 32, 30, 4},
        {Join({Faces(136), Faces(137)}), 19, 16, 4},
        {ModeFaces(), 32, 30, 4},
        {Faces(104, true), 32, 30, 4},
        {{"9900", "9901", "9904", "9905", "9906", "9907"}, 34, 40, 4},
        {{"9902", "9903"}, 22, 18, 4},
        {{"1333"}, 164, 152, 4},
    };
    return table;
}

// 9904 is the open lighter without a flame.
void ExpectSameOutsideFlame(const std::string& name) {
    const QImage open = Embedded("9904"), burning = Embedded(name);
    ASSERT_EQ(open.size(), burning.size());
    for (int y = 0; y < open.height(); ++y)
        for (int x = 0; x < open.width(); ++x)
            if (x >= 22 || y >= 18) {
                ASSERT_EQ(open.pixel(x, y), burning.pixel(x, y)) << name << " at " << x << "," << y;
            }
}

}  // namespace

TEST(PicturesPlayer, EveryPictureHasItsSizeAndDepth) { ExpectPicturesMatch(PlayerTable()); }

TEST(PicturesPlayer, SixteenColourPicturesShareOnePalette) { ExpectOnePalettePerDepth(); }

TEST(PicturesPlayer, EachStateOfAControlHasItsOwnFace) {
    std::vector<std::vector<std::string>> controls = {Faces(114), Faces(133), Faces(135), Faces(136), Faces(137),
                                                      Faces(104, true)};
    for (int id : kWideButtons) controls.push_back(Faces(id));
    for (int id : kModeBoxes) controls.push_back(Faces(id, true));
    ExpectFacesDistinct(controls);
}

// The poll copies 9902 and 9903 over 9901 at (0, 0): everything of the
// lighter outside the top-left 22 x 18 pixels must be the same in every
// picture with a flame, and the two flame pictures must differ from the
// flame of 9901 and from each other, or the flame would not flicker.
TEST(PicturesPlayer, FlameStaysInTheTopLeftCorner) {
    for (const char* name : {"9901", "9905", "9906", "9907"}) ExpectSameOutsideFlame(name);
    const QImage corner = Embedded("9901").copy(0, 0, 22, 18);
    EXPECT_NE(corner, Embedded("9902"));
    EXPECT_NE(corner, Embedded("9903"));
    EXPECT_NE(Embedded("9902"), Embedded("9903"));
    EXPECT_NE(Embedded("9900"), Embedded("9904")) << "the closed lighter must look closed";
}

TEST(PicturesPlayer, HasItsIcon) { ExpectProgramIcon(); }
