// What the panels draw: the check boxes' pictures, the bitmap file loader,
// and the about box with its animation.
#include <cstring>

#include "platform/files.h"
#include "player/window/about_dialog.h"
#include "player/window/bitmap_file.h"
#include "player/window/check_box_pictures.h"
#include "player/core/player_ids.h"
#include "tests/player/window/bmp_writer.h"
#include "tests/player/player_fixture.h"

using namespace player;

namespace {

// True when the w x h pixels at (x, y) of `dc` are those of `bitmap` at (0, 0).
bool Shows(HDC dc, int x, int y, HBITMAP bitmap, int w, int h) {
    HDC memory = CreateCompatibleDC(dc);
    SelectObject(memory, bitmap);
    bool same = true;
    for (int j = 0; j < h && same; ++j)
        for (int i = 0; i < w && same; ++i) same = GetPixel(dc, x + i, y + j) == GetPixel(memory, i, j);
    DeleteDC(memory);
    return same;
}

class PanelsTest : public PlayerTest {};

TEST_F(PanelsTest, CheckBoxesShowThePictureOfTheirState) {
    InsertDisc(Tracks(2));
    Start();
    struct Case {
        UINT state;
        int picture;
    } cases[] = {
        {0, PictureNormal},
        {ODS_FOCUS, PictureFocused},
        {ODS_CHECKED, PictureChecked},
        {ODS_CHECKED | ODS_FOCUS, PicturePressed},
        {ODS_SELECTED, PicturePressed},
        {ODS_SELECTED | ODS_CHECKED, PicturePressed},
        {ODS_SELECTED | ODS_CHECKED | ODS_FOCUS, PicturePressed},
    };
    TCheckBoxPictures modes;
    TCheckBoxPictures lock({104});
    HWND box = GetDlgItem(player_->Handle(), IdRepeat);
    for (const Case& c : cases) {
        for (int id : {IdIntroscan, IdTens, IdTwenties, IdQueueMode, IdRepeat, IdRandom, IdPpRepeat, 104}) {
            EXPECT_EQ(TCheckBoxPictures::PictureFor(id, c.state), c.picture + id);
            DRAWITEMSTRUCT item;
            item.CtlID = static_cast<UINT>(id);
            item.itemState = c.state;
            item.hDC = GetDC(box);
            EXPECT_TRUE((id == 104 ? lock : modes).Draw(item));
            HBITMAP expected = LoadBitmap(c.picture + id);
            EXPECT_TRUE(Shows(item.hDC, 0, 0, expected, CheckBoxWidth, CheckBoxHeight)) << id << " state " << c.state;
            DeleteObject(expected);
            ReleaseDC(box, item.hDC);
        }
    }
    DRAWITEMSTRUCT activity;
    activity.CtlID = IdActivity;
    EXPECT_FALSE(modes.Draw(activity)) << "134 is the poll's";
    activity.CtlID = IdRepeat;
    EXPECT_FALSE(lock.Draw(activity));
}

// ---- The bitmap file loader ----

class BitmapFileTest : public PlayerTest {
protected:
    HBITMAP Load(const std::vector<uint8_t>& bytes) {
        bmp::Save(Data() / "test.bmp", bytes);
        HBITMAP bitmap = LoadBitmapFile("test.bmp");
        EXPECT_EQ(bitmap != 0, CheckBitmapFile(bytes.data(), bytes.size()).has_value());
        loaded_.push_back(bitmap);
        return bitmap;
    }
    COLORREF Pixel(HBITMAP bitmap, int x, int y) {
        HDC memory = CreateCompatibleDC(0);
        SelectObject(memory, bitmap);
        COLORREF c = GetPixel(memory, x, y);
        DeleteDC(memory);
        return c;
    }
    void TearDown() override {
        for (HBITMAP b : loaded_) DeleteObject(b);
        PlayerTest::TearDown();
    }
    std::vector<HBITMAP> loaded_;
    const std::vector<bmp::Rgb> palette_ = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                            {255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {255, 255, 255}};
    // Red at the top left, blue at the bottom right, the rest by position.
    static int Pattern(int x, int y) { return x == 0 && y == 0 ? 1 : x == 4 && y == 2 ? 3 : (x + y) % 8; }
};

// The 40-byte header of Windows 3.0 and the 108- and 124-byte ones that
// today's image tools write, with the same pixel layouts.
TEST_F(BitmapFileTest, LoadsUncompressedFilesWithEachHeader) {
    for (uint32_t header : {40u, 108u, 124u}) {
        for (int bits : {24, 8, 4}) {
            for (bool topDown : {false, true}) {
                SCOPED_TRACE(std::to_string(header) + "-byte header");
                HBITMAP bitmap = Load(bmp::Make(5, 3, bits, palette_, Pattern, topDown, header));
                ASSERT_NE(bitmap, 0u) << bits << (topDown ? " top-down" : " bottom-up");
                BITMAP info;
                GetObject(bitmap, sizeof info, &info);
                EXPECT_EQ(info.bmWidth, 5);
                EXPECT_EQ(info.bmHeight, 3);
                EXPECT_EQ(Pixel(bitmap, 0, 0), RGB(255, 0, 0)) << bits << (topDown ? " top-down" : " bottom-up");
                EXPECT_EQ(Pixel(bitmap, 4, 2), RGB(0, 0, 255));
                EXPECT_EQ(Pixel(bitmap, 1, 1), RGB(0, 255, 0));
            }
        }
    }
}

TEST_F(BitmapFileTest, RejectsFilesThatDoNotHoldABitmapThatFits) {
    const std::vector<uint8_t> good = bmp::Make(5, 3, 8, palette_, Pattern);
    auto with = [&](size_t at, uint32_t value, int bytes = 4) {
        std::vector<uint8_t> file = good;
        for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return file;
    };
    std::vector<uint8_t> oldHeader = with(14, 12);
    std::vector<uint8_t> header14(good.begin(), good.begin() + 14);
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<uint8_t> noPixels(good.begin(), good.begin() + 14 + 40 + 32);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"a 12-byte information header", oldHeader},
        {"only the 14-byte file header", header14},
        {"an empty file", {}},
        {"type other than BM", with(0, 'X', 1)},
        {"pixels offset past the end", with(10, static_cast<uint32_t>(good.size()) + 10)},
        {"pixels offset inside the colour table", with(10, 14 + 40 + 4)},
        {"the last row cut short", truncated},
        {"no pixels at all", noPixels},
        {"width 0", with(18, 0)},
        {"negative width", with(18, static_cast<uint32_t>(-5))},
        {"height 0", with(22, 0)},
        {"absurd width", with(18, 1u << 30)},
        {"absurd height", with(22, 0x80000000u)},
        {"bit count 7", with(28, 7, 2)},
        {"bit count 0", with(28, 0, 2)},
        {"unknown compression", with(30, 9)},
        {"run-length 4 on an 8-bit picture", with(30, 2)},
        {"more colours than 8 bits hold", with(46, 300)},
    };
    for (const Case& c : cases) EXPECT_EQ(Load(c.file), 0u) << c.what;
    EXPECT_EQ(LoadBitmapFile("no such file.bmp"), 0u);
    EXPECT_NE(Load(good), 0u);
}

// A bit-field picture with a longer header keeps its masks inside the
// header; these put red in the low byte, the reverse of the usual order.
TEST_F(BitmapFileTest, ABitFieldPictureTakesItsMasksFromTheLongerHeader) {
    std::vector<uint8_t> file = {'B', 'M'};
    bmp::Put32(file, 14 + 124 + 8);
    bmp::Put32(file, 0);
    bmp::Put32(file, 14 + 124);
    for (uint32_t v : {124u, 2u, 1u}) bmp::Put32(file, v);
    bmp::Put16(file, 1);
    bmp::Put16(file, 32);
    for (uint32_t v : {3u, 8u, 2835u, 2835u, 0u, 0u}) bmp::Put32(file, v);
    for (uint32_t v : {0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u, 0x73524742u}) bmp::Put32(file, v);
    for (int i = 0; i < 12; ++i) bmp::Put32(file, 0);
    for (uint32_t v : {4u, 0u, 0u, 0u}) bmp::Put32(file, v);
    bmp::Put32(file, 0xFF0000FF);  // red
    bmp::Put32(file, 0xFFFF0000);  // blue
    HBITMAP bitmap = Load(file);
    ASSERT_NE(bitmap, 0u);
    EXPECT_EQ(Pixel(bitmap, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(bitmap, 1, 0), RGB(0, 0, 255));
}

// The longer headers are checked as closely: their own fields, and the
// colour table and pixels behind the longer header.
TEST_F(BitmapFileTest, RejectsLongerHeadersThatDoNotFit) {
    const std::vector<uint8_t> v4 = bmp::Make(5, 3, 8, palette_, Pattern, false, 108);
    const std::vector<uint8_t> v5 = bmp::Make(5, 3, 8, palette_, Pattern, false, 124);
    auto with = [](std::vector<uint8_t> file, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return file;
    };
    const uint32_t embedded = 0x4D424544;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"a 64-byte header", with(v4, 14, 64)},
        {"a 124-byte header in a file cut inside it", std::vector<uint8_t>(v5.begin(), v5.begin() + 14 + 100)},
        {"pixels offset inside the longer header", with(v4, 10, 14 + 60)},
        {"pixels offset inside the colour table behind it", with(v5, 10, 14 + 124 + 8)},
        {"an unknown colour space", with(v4, 14 + 56, 0x12345678)},
        {"a profile in a 108-byte header", with(v4, 14 + 56, embedded)},
        {"an unknown rendering intent", with(v5, 14 + 108, 3)},
        {"an embedded profile past the end", with(with(with(v5, 14 + 56, embedded), 14 + 112, 124), 14 + 116, 100000)},
        {"an embedded profile inside the header", with(with(with(v5, 14 + 56, embedded), 14 + 112, 20), 14 + 116, 4)},
    };
    for (const Case& c : cases) EXPECT_EQ(Load(c.file), 0u) << c.what;
    EXPECT_NE(Load(with(with(with(v5, 14 + 56, embedded), 14 + 112, 124), 14 + 116, 16)), 0u)
        << "an embedded profile inside the file";
    EXPECT_NE(Load(v4), 0u);
}

// ---- The about box ----

class AboutBoxTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        for (int k = 0; k < 8; ++k) {
            std::string name = "m" + std::to_string(k) + ".bmp";
            std::filesystem::copy_file(platform::BundledDataDirectory() / name, Data() / name);
        }
        InsertDisc(Tracks(2));
        Start();
    }
    HWND Picture(HWND box) const { return GetDlgItem(box, 333); }
    // The still picture's outline covers its last row and column.
    bool PictureShows(HWND box, HBITMAP frame, int width = 164, int height = 152) {
        UpdateWindow(Picture(box));
        HDC dc = GetDC(Picture(box));
        bool same = Shows(dc, 1, 1, frame, width, height);
        ReleaseDC(Picture(box), dc);
        return same;
    }
};

TEST_F(AboutBoxTest, ThePlayersAboutButtonRunsTheBoxModally) {
    HWND seen = 0;
    h_.OnModal([&](HWND box) {
        seen = box;
        EXPECT_EQ(Text(box), "About Sorvane");
        EXPECT_FALSE(IsWindowEnabled(player_->Handle()));
        SendMessage(box, WM_COMMAND, IDOK, 0);
    });
    Press(IdAbout);
    EXPECT_NE(seen, 0u);
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_TRUE(IsWindowEnabled(player_->Handle()));
    EXPECT_EQ(h_.UnendedModals(), 0);
}

TEST_F(AboutBoxTest, StillWithoutAClick) {
    TAboutDialog about(player_.get());
    h_.OnModal([&](HWND box) {
        for (HBITMAP frame : about.Frames) EXPECT_NE(frame, 0u);
        Wait(1000);
        EXPECT_FALSE(about.Animating);
        EXPECT_EQ(about.FrameIndex, 0);
        // The still picture sits one pixel in, inside an outline.
        HBITMAP still = LoadBitmap(1333);
        EXPECT_TRUE(PictureShows(box, still, 163, 151));
        HDC dc = GetDC(Picture(box));
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
        EXPECT_EQ(GetPixel(dc, 164, 152), RGB(0, 0, 0));
        ReleaseDC(Picture(box), dc);
        DeleteObject(still);
        about.EndDialog(IDOK);
    });
    about.Execute();
    for (HBITMAP frame : about.Frames) EXPECT_EQ(frame, 0u) << "freed at close";
}

TEST_F(AboutBoxTest, AClickAnimatesTheEightFramesInTurn) {
    TAboutDialog about(player_.get());
    h_.OnModal([&](HWND box) {
        h_.Click(Picture(box));
        EXPECT_TRUE(about.Animating);
        for (int tick = 0; tick < 10; ++tick) {
            Wait(150);
            EXPECT_TRUE(PictureShows(box, about.Frames[tick % 8])) << "tick " << tick;
            EXPECT_EQ(about.FrameIndex, (tick + 1) % 8);
        }
        h_.Click(Picture(box));  // a second click changes nothing
        EXPECT_EQ(about.FrameIndex, 2);
        Wait(150);
        EXPECT_EQ(about.FrameIndex, 3);
        InvalidateRect(Picture(box), nullptr, TRUE);  // a repaint leaves the frame
        h_.Pump();
        EXPECT_TRUE(PictureShows(box, about.Frames[2]));
        SendMessage(box, WM_COMMAND, IDOK, 0);  // closed while animating
    });
    about.Execute();
    EXPECT_FALSE(about.Animating) << "the timer goes at the close";
    for (HBITMAP frame : about.Frames) EXPECT_EQ(frame, 0u);
    Wait(1000);  // no tick reaches the closed box
}

// The user's own frames stand in for the shipped ones, even one that cannot
// be read; where the user put none, the shipped frame shows.
TEST_F(AboutBoxTest, FramesThatFailToLoadLeaveThePictureBeforeThem) {
    std::filesystem::remove(Data() / "m1.bmp");
    bmp::Save(Data() / "m2.bmp", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    TAboutDialog about(player_.get());
    h_.OnModal([&](HWND box) {
        EXPECT_NE(about.Frames[1], 0u);
        EXPECT_EQ(about.Frames[2], 0u);
        h_.Click(Picture(box));
        Wait(3 * 150);
        EXPECT_TRUE(PictureShows(box, about.Frames[1]));
        Wait(150);
        EXPECT_TRUE(PictureShows(box, about.Frames[3]));
        about.EndDialog(IDOK);
    });
    about.Execute();
}

}  // namespace
