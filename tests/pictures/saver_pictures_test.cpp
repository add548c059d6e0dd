// Every picture the saver embeds, with its size and colour depth.
#include <gtest/gtest.h>

#include <QRect>

#include "tests/pictures/embedded_pictures.h"

using namespace pictures_test;

namespace {

const std::vector<PictureRow>& SaverTable() {
    static const std::vector<PictureRow> table = {
        {{"background"}, 450, 300, 4},
        {{"status"}, 120, 32, 4},
        {{"_Play", "_STOP"}, 18, 18, 4},
        {{"_wait"}, 24, 12, 4},
        {{"_Open"}, 22, 18, 4},
        {{"cdback2"}, 279, 126, 8},
        {{"9000"}, 68, 127, 8},
        {{"903"}, 52, 68, 4},
        {Faces(104), 63, 39, 4},
    };
    return table;
}

// The frames other than 9000 vary in size, so they are checked apart.
std::vector<PictureRow> WithSmallerFrames() {
    auto table = SaverTable();
    for (const auto& name : Range(9001, 9015)) {
        const QImage frame = Embedded(name);
        table.push_back({{name}, frame.width(), frame.height(), 8});
    }
    return table;
}

struct Lamp {
    const char* name;
    QPoint onCanvas;
};

// Where the saver copies each lamp; the strip itself goes to (9, 70).
const Lamp kLamps[] = {{"_Play", {15, 76}}, {"_STOP", {43, 75}}, {"_wait", {70, 78}}, {"_Open", {100, 78}}};

}  // namespace

TEST(PicturesSaver, EveryPictureHasItsSizeAndDepth) { ExpectPicturesMatch(WithSmallerFrames()); }

TEST(PicturesSaver, PicturesOfOneDepthShareOnePalette) { ExpectOnePalettePerDepth(); }

TEST(PicturesSaver, EmblemFramesFitInTheFirstFrame) {
    for (const auto& name : Range(9001, 9015)) {
        const QImage frame = Embedded(name);
        ASSERT_FALSE(frame.isNull()) << name;
        EXPECT_GE(frame.width(), 60) << name;
        EXPECT_LT(frame.width(), 68) << name;
        EXPECT_GE(frame.height(), 120) << name;
        EXPECT_LT(frame.height(), 127) << name;
        EXPECT_NE(frame, Embedded("9000").copy(frame.rect())) << name << " does not move";
    }
}

TEST(PicturesSaver, BackgroundIsAllBlack) {
    const QImage canvas = Embedded("background");
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) ASSERT_EQ(canvas.pixel(x, y), qRgb(0, 0, 0));
}

// A lamp copied to its place must cover its grey symbol exactly: wherever
// the strip is dark the lamp is dark too, and the lamp shows red.
TEST(PicturesSaver, LampsCoverTheirSymbolsOnTheStrip) {
    const QImage strip = Embedded("status");
    for (const auto& lamp : kLamps) {
        SCOPED_TRACE(lamp.name);
        const QImage lit = Embedded(lamp.name);
        const QPoint origin = lamp.onCanvas - QPoint(9, 70);
        ASSERT_TRUE(strip.rect().contains(QRect(origin, lit.size())));
        int red = 0, grey = 0;
        for (int y = 0; y < lit.height(); ++y)
            for (int x = 0; x < lit.width(); ++x) {
                const QRgb under = strip.pixel(origin + QPoint(x, y)), over = lit.pixel(x, y);
                if (under == qRgb(0, 0, 0)) {
                    EXPECT_EQ(over, under) << "at " << x << "," << y;
                }
                red += over == qRgb(255, 0, 0);
                grey += under == qRgb(128, 128, 128);
            }
        EXPECT_GT(red, 20);
        EXPECT_GT(grey, 20) << "no grey symbol under the lamp";
    }
}

TEST(PicturesSaver, EachStateOfSetPasswordHasItsOwnFace) { ExpectFacesDistinct({Faces(104)}); }

TEST(PicturesSaver, HasItsIcon) { ExpectProgramIcon(); }
