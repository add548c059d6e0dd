// One frame of the picture: what the saver asks the drive and what lands on
// the canvas.
#include <algorithm>

#include "cdaudio/testing/test_drive.h"
#include "tests/saver/saver_fixture.h"

namespace {

// Reads pixels of a bitmap through a memory context.
class Pixels {
public:
    explicit Pixels(HBITMAP bitmap) : dc_(CreateCompatibleDC(0)) { SelectObject(dc_, bitmap); }
    ~Pixels() { DeleteDC(dc_); }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
    // How many pixels of the area are of a colour close to pure red.
    int Red(int x, int y, int w, int h) const {
        int count = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) {
                COLORREF c = At(i, j);
                if ((c & 0xFF) > 150 && ((c >> 8) & 0xFF) < 90 && ((c >> 16) & 0xFF) < 90) ++count;
            }
        return count;
    }
    bool SameArea(const Pixels& other, int x, int y, int w, int h) const {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if (At(i, j) != other.At(i, j)) return false;
        return true;
    }
    HDC Dc() const { return dc_; }

private:
    HDC dc_;
};

using Sent = ScriptedDrive::Sent;

// A fresh canvas with texts drawn as the saver draws its fields.
struct Text {
    int x, y;
    const char* text;
    int count;
};
HBITMAP Reference(std::initializer_list<Text> texts) {
    HBITMAP bitmap = LoadBitmap("background");
    HDC dc = CreateCompatibleDC(0);
    SelectObject(dc, bitmap);
    HFONT font = CreateFont(18, 12, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_CHARACTER_PRECIS, CLIP_CHARACTER_PRECIS,
                            PROOF_QUALITY, FIXED_PITCH, "digitalCD");
    SelectObject(dc, font);
    SetBkColor(dc, RGB(0, 0, 0));
    SetTextColor(dc, RGB(0, 127, 0));
    for (const auto& t : texts) TextOut(dc, t.x, t.y, t.text, t.count);
    DeleteDC(dc);
    DeleteObject(font);
    return bitmap;
}

TEST_F(SaverTest, EachFrameAsksTheDriveTheSameFewThings) {
    Start();
    saver_->DrawFrame();  // the mode changes from "not ready": tracks and length too
    drive_->Log.clear();
    saver_->DrawFrame();
    const std::vector<std::pair<UINT, DWORD>> expected = {
        {MCI_STATUS, MCI_STATUS_POSITION}, {MCI_STATUS, MCI_STATUS_MODE},    {MCI_SET, MCI_FORMAT_MSF},
        {MCI_STATUS, MCI_STATUS_POSITION}, {MCI_SET, MCI_FORMAT_TMSF},
    };
    ASSERT_EQ(drive_->Log.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(drive_->Log[i].message, expected[i].first) << i;
        EXPECT_EQ(drive_->Log[i].item, expected[i].second) << i;
        EXPECT_TRUE(drive_->Log[i].flags & MCI_WAIT) << i;
        EXPECT_FALSE(drive_->Log[i].flags & MCI_NOTIFY) << i;
    }
}

TEST_F(SaverTest, TheRedLineMovesFromTheInnerDiscToTheRim) {
    drive_->Mode = MCI_MODE_PLAY;
    drive_->DiscLength = MCI_MAKE_MSF(40, 0, 0);
    Start();
    struct Case {
        int discSeconds;
        BYTE offset;
    };
    // Round half away from zero, twice: 100 - round(p) then round(r * 0.83).
    const Case cases[] = {{0, 83}, {2, 83}, {600, 62}, {1200, 42}, {2376, 1}, {2400, 0}, {2402, 0}, {2700, 0}};
    for (const auto& c : cases) {
        drive_->At(1, 0, 0, c.discSeconds);
        saver_->DrawFrame();
        EXPECT_EQ(saver_->Offset(), c.offset) << c.discSeconds << " s";
    }
    Pixels canvas(saver_->Canvas());
    EXPECT_GT(canvas.Red(411 - 1, 215, 4, 8), 0) << "the foot of the line sits on the disc";
}

TEST_F(SaverTest, WithoutADiscLengthTheOffsetIsZero) {
    drive_->Mode = MCI_MODE_NOT_READY;
    Start();
    drive_->At(1, 0, 30, 30);
    saver_->DrawFrame();
    EXPECT_EQ(saver_->Offset(), 0);
    EXPECT_TRUE(std::none_of(drive_->Log.begin(), drive_->Log.end(),
                             [](const Sent& s) { return s.item == MCI_STATUS_NUMBER_OF_TRACKS; }))
        << "a drive not ready from the start never changes the mode";
}

// The lamp shows the mode the previous frame saw: the first frame lights
// "wait" whatever the drive does.
TEST_F(SaverTest, TheLampFollowsTheLastMode) {
    struct Lamp {
        DWORD mode;
        int x, y, w, h;
    };
    const Lamp lamps[] = {{MCI_MODE_PLAY, 15, 76, 18, 18},
                          {MCI_MODE_STOP, 43, 75, 18, 18},
                          {MCI_MODE_NOT_READY, 70, 78, 24, 12},
                          {MCI_MODE_OPEN, 100, 78, 22, 18}};
    auto lit = [&](DWORD mode) {
        Pixels canvas(saver_->Canvas());
        for (const auto& l : lamps)
            if (l.mode == mode) return canvas.Red(l.x, l.y, l.w, l.h) > 0;
        return false;
    };
    auto anyLit = [&] {
        return std::any_of(std::begin(lamps), std::end(lamps), [&](const Lamp& l) { return lit(l.mode); });
    };
    drive_->Mode = MCI_MODE_PLAY;
    Start();
    saver_->DrawFrame();
    EXPECT_TRUE(lit(MCI_MODE_NOT_READY));
    EXPECT_FALSE(lit(MCI_MODE_PLAY));
    for (DWORD mode : {MCI_MODE_STOP, MCI_MODE_OPEN, MCI_MODE_PLAY}) {
        drive_->Mode = mode;
        saver_->DrawFrame();
        saver_->DrawFrame();
        EXPECT_TRUE(lit(mode)) << mode;
        EXPECT_EQ(std::count_if(std::begin(lamps), std::end(lamps), [&](const Lamp& l) { return lit(l.mode); }), 1);
    }
    for (DWORD mode : {MCI_MODE_PAUSE, MCI_MODE_SEEK, MCI_MODE_RECORD}) {
        drive_->Mode = mode;
        saver_->DrawFrame();
        saver_->DrawFrame();
        EXPECT_FALSE(anyLit()) << mode;
    }
}

// The fields drawn on a change keep what was drawn until the next change:
// a mark put over one survives frames without a change.
TEST_F(SaverTest, TrackLengthAndDiscFieldsAreDrawnOnlyOnChanges) {
    drive_->Mode = MCI_MODE_PLAY;
    Start();
    drive_->At(1, 0, 5, 7);
    saver_->DrawFrame();
    auto mark = [&](int x, int y) {
        Pixels canvas(saver_->Canvas());
        SetPixel(canvas.Dc(), x, y, RGB(1, 2, 3));
    };
    auto marked = [&](int x, int y) { return Pixels(saver_->Canvas()).At(x, y) == RGB(1, 2, 3); };
    mark(20, 160);  // track length
    mark(20, 200);  // disc length
    mark(95, 120);  // track number: drawn every frame
    saver_->DrawFrame();
    EXPECT_TRUE(marked(20, 160));
    EXPECT_TRUE(marked(20, 200));
    EXPECT_FALSE(marked(95, 120));

    drive_->At(2, 0, 1, 200);
    saver_->DrawFrame();
    EXPECT_FALSE(marked(20, 160)) << "a new track draws its length";
    EXPECT_TRUE(marked(20, 200));

    drive_->Mode = MCI_MODE_STOP;
    saver_->DrawFrame();
    EXPECT_FALSE(marked(20, 200)) << "a new mode draws the disc fields";
}

// With the tray open or no disc every field is empty, whatever the drive
// says of a position, and the disc length kept for the offset stays.
TEST_F(SaverTest, AnOpenTrayEmptiesTheFieldsAndKeepsTheDiscLength) {
    drive_->Mode = MCI_MODE_PLAY;
    drive_->DiscLength = MCI_MAKE_MSF(10, 0, 0);
    Start();
    drive_->At(1, 0, 0, 300);
    saver_->DrawFrame();
    EXPECT_EQ(saver_->Offset(), 42);

    drive_->Mode = MCI_MODE_OPEN;
    drive_->Log.clear();
    drive_->At(3, 2, 5, 300);
    saver_->DrawFrame();
    EXPECT_EQ(saver_->Offset(), 42) << "the disc length is kept";
    EXPECT_TRUE(std::none_of(drive_->Log.begin(), drive_->Log.end(),
                             [](const Sent& s) { return s.item == MCI_STATUS_LENGTH || s.item == MCI_STATUS_NUMBER_OF_TRACKS; }));

    HBITMAP empty = Reference({});
    Pixels drawn(saver_->Canvas()), expected(empty);
    for (auto [x, y] : {std::pair{19, 119}, {19, 159}, {19, 199}})
        EXPECT_TRUE(drawn.SameArea(expected, x, y, 100, 18)) << "the fields at y " << y << " are empty";
    DeleteObject(empty);
}

// Values too wide for their field are cut: a time of 123 minutes shows its
// first five characters, a track number of three digits its first two.
TEST_F(SaverTest, ValuesAreCutToTheirFields) {
    drive_->Mode = MCI_MODE_PLAY;
    drive_->Tmsf = MCI_MAKE_TMSF(123, 123, 45, 0);
    Start();
    saver_->DrawFrame();
    HBITMAP cut = Reference({{19, 119, "123:4", 5}, {94, 119, "12", 2}});
    Pixels drawn(saver_->Canvas()), expected(cut);
    EXPECT_TRUE(drawn.SameArea(expected, 19, 119, 72, 18));
    EXPECT_TRUE(drawn.SameArea(expected, 94, 119, 40, 18));
    DeleteObject(cut);
}

TEST_F(SaverTest, ADriveThatFailsEveryQueryShowsEmptyFields) {
    drive_->Fails = true;
    Start();
    saver_->DrawFrame();
    saver_->DrawFrame();
    EXPECT_EQ(saver_->Offset(), 0);
    HBITMAP empty = Reference({});
    Pixels drawn(saver_->Canvas()), expected(empty);
    EXPECT_TRUE(drawn.SameArea(expected, 19, 119, 100, 18));
    DeleteObject(empty);
}

// "Password violation" goes into the disc picture and stays there.
TEST_F(SaverTest, APasswordViolationStaysOnTheDisc) {
    Start();
    saver_->DrawFrame();
    Pixels before(saver_->Canvas());
    HBITMAP clean = Reference({});
    {
        Pixels canvas(saver_->Canvas());
        ASSERT_FALSE(canvas.SameArea(Pixels(clean), 140, 160, 279, 126)) << "the disc is drawn";
    }
    DeleteObject(clean);
    auto discArea = [&] {
        std::vector<COLORREF> pixels;
        Pixels canvas(saver_->Canvas());
        for (int y = 160 + 90; y < 160 + 106; ++y)
            for (int x = 140 + 65; x < 140 + 180; ++x) pixels.push_back(canvas.At(x, y));
        return pixels;
    };
    const auto plain = discArea();
    saver::PasswordViolation = true;
    saver_->DrawFrame();
    const auto marked = discArea();
    EXPECT_NE(marked, plain);
    saver::PasswordViolation = false;  // never cleared by the saver; the words stay in the picture
    saver_->DrawFrame();
    EXPECT_EQ(discArea(), marked);
}

// The saver reads the same drive the player commands: its own instance
// shows the track and time the player's plays.
TEST_F(SaverTest, FollowsThePlayOfAnotherInstance) {
    platform::SetMciBackend(nullptr);
    auto drive = cdaudio::InstallLocalDrive(
        cdaudio::DriveConfig::Sim(cdaudio::SimDisc::FromLengths({"02:00", "03:00", "05:00"}), cdaudio::DriveConfig::Output::Null));
    h_.AddClockFollower([drive](uint64_t now) { drive->AdvanceTo(now); });
    MCI_OPEN_PARMS open;
    open.lpstrDeviceType = "CDAUDIO";
    ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE | MCI_WAIT, &open), 0u);
    MCI_SET_PARMS set;
    set.dwTimeFormat = MCI_FORMAT_TMSF;
    mciSendCommand(open.wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &set);
    MCI_PLAY_PARMS play;
    play.dwFrom = MCI_MAKE_TMSF(2, 0, 0, 0);
    ASSERT_EQ(mciSendCommand(open.wDeviceID, MCI_PLAY, MCI_FROM, &play), 0u);

    Start();
    saver_->DrawFrame();
    h_.Advance(std::chrono::milliseconds(65000));
    saver_->DrawFrame();
    EXPECT_EQ(saver_->LastMode(), MCI_MODE_PLAY);
    const BYTE early = saver_->Offset();
    HBITMAP expected = Reference({{19, 119, "01:05", 5}, {94, 119, "02", 2}});
    EXPECT_TRUE(Pixels(saver_->Canvas()).SameArea(Pixels(expected), 19, 119, 100, 18));
    DeleteObject(expected);
    h_.Advance(std::chrono::milliseconds(240000));
    saver_->DrawFrame();
    EXPECT_LT(saver_->Offset(), early) << "the line moves out as the disc plays";
    MCI_GENERIC_PARMS close;
    mciSendCommand(open.wDeviceID, MCI_CLOSE, MCI_WAIT, &close);
    saver_.reset();
    cdaudio::UninstallDrive();
}


// A drive without a disc refuses the position; the reply field then holds
// the mode (524: "02:00", track "12") and must not be shown as a position.
// Once a disc is in, the fields show it again.
TEST_F(SaverTest, NoDiscShowsEmptyFieldsUntilADiscComesIn) {
    platform::SetMciBackend(nullptr);
    cdaudio::SimDisc none = cdaudio::SimDisc::FromLengths({"02:00", "03:00"});
    none.disc = cdaudio::SimDisc::DiscState::None;
    auto drive = cdaudio::InstallLocalDrive(cdaudio::DriveConfig::Sim(none, cdaudio::DriveConfig::Output::Null));
    Start();
    for (int i = 0; i < 3; ++i) saver_->DrawFrame();
    HBITMAP empty = Reference({});
    EXPECT_TRUE(Pixels(saver_->Canvas()).SameArea(Pixels(empty), 19, 119, 100, 100));
    DeleteObject(empty);

    drive->InsertDisc(cdaudio::SimDisc::FromLengths({"02:00", "03:00"}));
    saver_->DrawFrame();
    HBITMAP disc = Reference({{19, 119, "00:00", 5}, {94, 119, "01", 2}, {19, 159, "02:00", 5}, {19, 199, "05:00", 5},
                              {94, 199, "02", 2}});
    EXPECT_TRUE(Pixels(saver_->Canvas()).SameArea(Pixels(disc), 19, 119, 100, 100));
    DeleteObject(disc);
    saver_.reset();
    cdaudio::UninstallDrive();
}

// A drive too busy to answer some questions in time: the reply field then
// holds another question's answer (the mode, 525: "13" tracks). The fields
// show the drive's own answers once it gives them, a frame or two later.
struct BusyDrive : ScriptedDrive {
    std::map<DWORD, int> Misses;  // status item: how many of its queries go unanswered
    DWORD SendCommand(UINT id, UINT message, DWORD flags, void* params) override {
        if (message == MCI_STATUS) {
            auto it = Misses.find(static_cast<MCI_STATUS_PARMS*>(params)->dwItem);
            if (it != Misses.end() && it->second > 0) {
                --it->second;
                return MCIERR_HARDWARE;
            }
        }
        return ScriptedDrive::SendCommand(id, message, flags, params);
    }
};

TEST_F(SaverTest, AQueryTheDriveMissesIsAskedAgain) {
    for (DWORD item : {MCI_STATUS_MODE, MCI_STATUS_NUMBER_OF_TRACKS, MCI_STATUS_LENGTH}) {
        auto drive = std::make_shared<BusyDrive>();
        drive->Misses[item] = item == MCI_STATUS_LENGTH ? 2 : 1;  // the disc's length, then the track's
        platform::SetMciBackend(drive);
        Start();
        for (int i = 0; i < 3; ++i) saver_->DrawFrame();
        HBITMAP stopped = Reference({{19, 159, "03:10", 5}, {19, 199, "40:00", 5}, {94, 199, "04", 2}});
        EXPECT_TRUE(Pixels(saver_->Canvas()).SameArea(Pixels(stopped), 19, 159, 100, 60)) << item;
        EXPECT_EQ(saver_->LastMode(), MCI_MODE_STOP) << item;
        DeleteObject(stopped);
        saver_.reset();
    }
}

// A drive that could not be opened at the start (its server busy) is opened
// on a later repositioning, and the picture shows it from then on.
struct DriveOfOpenedDevices : ScriptedDrive {
    DWORD SendCommand(UINT id, UINT message, DWORD flags, void* params) override {
        if (message != MCI_OPEN && id != 7) return MCIERR_INVALID_DEVICE_ID;
        return ScriptedDrive::SendCommand(id, message, flags, params);
    }
};

TEST_F(SaverTest, ADriveThatCouldNotBeOpenedIsOpenedLater) {
    auto drive = std::make_shared<DriveOfOpenedDevices>();
    platform::SetMciBackend(drive);
    drive->Fails = true;
    Start();
    saver_->DrawFrame();
    drive->Fails = false;
    Send(WM_TIMER, saver::RepositionTimer);
    for (int i = 0; i < 2; ++i) saver_->DrawFrame();
    HBITMAP stopped = Reference({{19, 159, "03:10", 5}, {19, 199, "40:00", 5}, {94, 199, "04", 2}});
    EXPECT_TRUE(Pixels(saver_->Canvas()).SameArea(Pixels(stopped), 19, 159, 100, 60));
    EXPECT_EQ(saver_->LastMode(), MCI_MODE_STOP);
    DeleteObject(stopped);
}
}  // namespace

namespace {

// Without its font the saver says so once and goes on drawing.
TEST_F(SaverTest, AMissingFontIsToldAndTheSaverGoesOn) {
    folders_->HideShippedFiles();
    Start();
    ASSERT_EQ(h_.MessageBoxes().size(), 1u);
    EXPECT_EQ(h_.MessageBoxes()[0].text.rfind("Can't find SORVAND.FON\r\nLooked for it in ", 0), 0u);
    EXPECT_NE(h_.MessageBoxes()[0].text.find("set SORVANE_DATA_DIR to the folder"), std::string::npos);
    EXPECT_EQ(h_.MessageBoxes()[0].caption, "Vantrel screensaver");
    EXPECT_EQ(h_.MessageBoxes()[0].type, 0x10u);
    saver_->DrawFrame();
    EXPECT_EQ(saver_->FrameIndex(), 1);
    saver_.reset();
    EXPECT_EQ(CursorCount(), cursorAtStart_);
}

}  // namespace
