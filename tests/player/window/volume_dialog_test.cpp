// The volume panel on the running player: the device it chooses, the bars'
// scale and codes, the lock, its settings, and where it and the main window
// are put when their saved places are off every screen.
#include "platform/auxvol.h"
#include "platform/profile.h"
#include "player/core/player_ids.h"
#include "tests/player/player_fixture.h"

using namespace player;

namespace {

constexpr int LeftBar = 101, RightBar = 102, Lock = 104;

// Auxiliary devices of given kinds; records what is set on each.
class FakeAux : public platform::AuxBackend {
public:
    explicit FakeAux(std::vector<WORD> kinds) : kinds_(std::move(kinds)), volumes_(kinds_.size(), 0x80008000) {}
    UINT NumDevs() override { return static_cast<UINT>(kinds_.size()); }
    UINT GetDevCaps(UINT id, AUXCAPS* caps) override {
        if (id >= kinds_.size()) return MMSYSERR_BADDEVICEID;
        *caps = AUXCAPS{};
        caps->wTechnology = kinds_[id];
        return MMSYSERR_NOERROR;
    }
    UINT GetVolume(UINT id, DWORD* volume) override {
        if (id >= kinds_.size()) return MMSYSERR_BADDEVICEID;
        *volume = volumes_[id];
        return MMSYSERR_NOERROR;
    }
    UINT SetVolume(UINT id, DWORD volume) override {
        if (id >= kinds_.size()) return MMSYSERR_BADDEVICEID;
        volumes_[id] = volume;
        return MMSYSERR_NOERROR;
    }
    std::vector<WORD> kinds_;
    std::vector<DWORD> volumes_;
};

class VolumeTest : public PlayerTest {
protected:
    void StartWithVolume(DWORD volume, const char* lock = nullptr) {
        if (lock) WritePrivateProfileString("Sorvane", "Lock L/R vol", lock, "SORVAN.INI");
        InsertDisc(Tracks(2));
        drive_->SetVolume(volume);
        Start();
    }
    HWND Panel() const { return player_->VolumeDialog()->Handle(); }
    int Thumb(int bar) const { return GetScrollPos(GetDlgItem(Panel(), bar), SB_CTL); }
    void Scroll(int bar, WORD code, WORD thumb = 0) {
        SendMessage(Panel(), WM_VSCROLL, MAKELONG(code, thumb), static_cast<LPARAM>(GetDlgItem(Panel(), bar)));
    }
    int Setting(const char* key) const { return GetPrivateProfileInt("Sorvane", key, -999, "SORVAN.INI"); }
};

TEST_F(VolumeTest, ThumbsShowTheTopFourBitsOfEachChannel) {
    StartWithVolume(MAKELONG(0x8000, 0x4000));
    EXPECT_EQ(Thumb(LeftBar), 7);
    EXPECT_EQ(Thumb(RightBar), 11);
    EXPECT_FALSE(IsWindowVisible(Panel())) << "hidden unless the settings say otherwise";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(player_->Handle(), IdVolume)));

    // Another program changes the volume: the thumbs follow at activation.
    drive_->SetVolume(MAKELONG(0xFFFF, 0x0000));
    SendMessage(Panel(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(Thumb(LeftBar), 0);
    EXPECT_EQ(Thumb(RightBar), 15);
}

TEST_F(VolumeTest, LockedBarsMoveTogether) {
    StartWithVolume(MAKELONG(0x8000, 0x4000));  // "Lock L/R vol" defaults to locked
    EXPECT_EQ(IsDlgButtonChecked(Panel(), Lock), 1u);
    Scroll(LeftBar, SB_THUMBTRACK, 3);
    EXPECT_EQ(Thumb(RightBar), 3);
    EXPECT_EQ(drive_->Volume(), 0xCCCCCCCCu);
    Scroll(RightBar, SB_TOP);  // Home: silent
    EXPECT_EQ(drive_->Volume(), 0u);
    EXPECT_EQ(Thumb(LeftBar), 15);
    Scroll(LeftBar, SB_BOTTOM);  // End: loudest
    EXPECT_EQ(drive_->Volume(), 0xFFFFFFFFu);
}

TEST_F(VolumeTest, UnlockedEachBarSetsItsOwnChannel) {
    StartWithVolume(MAKELONG(0x8000, 0x4000), "256");  // low eight bits 0: unlocked
    EXPECT_EQ(IsDlgButtonChecked(Panel(), Lock), 0u);
    struct Step {
        int bar;
        WORD code;
        WORD thumb;
        DWORD expected;
    } steps[] = {
        {RightBar, SB_THUMBPOSITION, 15, MAKELONG(0x8000, 0x0000)},  // bottom: right silent, left kept
        {RightBar, SB_LINEDOWN, 0, MAKELONG(0x8000, 0x0000)},        // already at 15: sent again
        {RightBar, SB_PAGEUP, 0, MAKELONG(0x8000, 0x1111)},          // a page is one step
        {LeftBar, SB_ENDSCROLL, 0, MAKELONG(0x8888, 0x1111)},        // sends the exact level
        {LeftBar, SB_LINEUP, 0, MAKELONG(0x9999, 0x1111)},
        {LeftBar, SB_TOP, 0, MAKELONG(0x0000, 0x1111)},
        {LeftBar, SB_PAGEDOWN, 0, MAKELONG(0x0000, 0x1111)},
    };
    for (const Step& s : steps) {
        Scroll(s.bar, s.code, s.thumb);
        EXPECT_EQ(drive_->Volume(), s.expected) << "code " << s.code;
    }
    // The lock changes nothing by itself; the next movement evens the channels.
    SendMessage(Panel(), WM_COMMAND, Lock, 0);
    EXPECT_EQ(IsDlgButtonChecked(Panel(), Lock), 1u);
    EXPECT_EQ(drive_->Volume(), MAKELONG(0x0000, 0x1111));
    Scroll(RightBar, SB_LINEUP);
    EXPECT_EQ(drive_->Volume(), MAKELONG(0x2222, 0x2222));
    Press(IdExit);
    EXPECT_EQ(Setting("Lock L/R vol"), 1);
}

TEST_F(VolumeTest, TheVolumeButtonShowsAndHidesAndThePanelIsNeverLost) {
    WritePrivateProfileString("Sorvane", "Show volumedialog", "1", "SORVAN.INI");
    StartWithVolume(0x80008000);
    EXPECT_TRUE(IsWindowVisible(Panel()));
    SendMessage(Panel(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindowVisible(Panel())) << "the user cannot close it";
    h_.KeyDown(Panel(), VK_RETURN);
    EXPECT_TRUE(IsWindowVisible(Panel()));
    h_.KeyDown(Panel(), VK_ESCAPE);  // hides it as "Volume" does
    EXPECT_FALSE(IsWindowVisible(Panel()));
    Press(IdVolume);
    EXPECT_TRUE(IsWindowVisible(Panel()));
    Press(IdVolume);
    EXPECT_FALSE(IsWindowVisible(Panel()));
    Press(IdExit);
    EXPECT_EQ(Setting("Show volumedialog"), 0);
    EXPECT_EQ(Setting("XPosVolume"), 528);
    EXPECT_EQ(Setting("YPosVolume"), 100);
}

TEST_F(VolumeTest, TheLastCdAudioDeviceIsUsed) {
    InsertDisc(Tracks(2));
    auto aux = std::make_shared<FakeAux>(std::vector<WORD>{AUXCAPS_CDAUDIO, AUXCAPS_AUXIN, AUXCAPS_CDAUDIO, AUXCAPS_AUXIN});
    aux->volumes_[2] = MAKELONG(0x3000, 0x3000);
    platform::SetAuxBackend(aux);
    Start();
    EXPECT_EQ(player_->VolumeDialog()->AuxDevice(), 2);
    EXPECT_EQ(Thumb(LeftBar), 12);
    Scroll(LeftBar, SB_LINEUP);
    EXPECT_EQ(aux->volumes_[2], MAKELONG(0x4444, 0x4444));
    EXPECT_EQ(aux->volumes_[0], 0x80008000u);
}

TEST_F(VolumeTest, WithoutACdAudioDeviceThePanelStaysHidden) {
    WritePrivateProfileString("Sorvane", "Show volumedialog", "1", "SORVAN.INI");
    InsertDisc(Tracks(2));
    platform::SetAuxBackend(std::make_shared<FakeAux>(std::vector<WORD>{AUXCAPS_AUXIN}));
    Start();
    EXPECT_EQ(player_->VolumeDialog()->AuxDevice(), -1);
    EXPECT_FALSE(IsWindowVisible(Panel()));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(player_->Handle(), IdVolume)));
    Press(IdExit);
    EXPECT_EQ(Setting("Show volumedialog"), 1) << "written back unchanged";
    EXPECT_EQ(Setting("Lock L/R vol"), 1) << "its own settings are written all the same";
}

// A saved place wholly off every screen is brought back; one on a screen,
// even partly, is kept.
TEST_F(VolumeTest, WindowsSavedOffEveryScreenComeBack) {
    WritePrivateProfileString("Sorvane", "XPosition", "-9000", "SORVAN.INI");
    WritePrivateProfileString("Sorvane", "YPosition", "40", "SORVAN.INI");
    WritePrivateProfileString("Sorvane", "XPosVolume", "50", "SORVAN.INI");
    WritePrivateProfileString("Sorvane", "YPosVolume", "30000", "SORVAN.INI");
    StartWithVolume(0x80008000);
    RECT screen, main, panel;
    GetWindowRect(GetDesktopWindow(), &screen);
    GetWindowRect(player_->Handle(), &main);
    GetWindowRect(Panel(), &panel);
    EXPECT_GE(main.left, screen.left);
    EXPECT_LE(main.right, screen.right);
    EXPECT_EQ(main.top, 40);
    EXPECT_EQ(panel.left, 50);
    EXPECT_GE(panel.top, screen.top);
    EXPECT_LE(panel.bottom, screen.bottom);
    player_.reset();

    WritePrivateProfileString("Sorvane", "XPosition", "-20", "SORVAN.INI");
    WritePrivateProfileString("Sorvane", "XPosVolume", "60", "SORVAN.INI");
    WritePrivateProfileString("Sorvane", "YPosVolume", "70", "SORVAN.INI");
    Start();
    GetWindowRect(player_->Handle(), &main);
    GetWindowRect(Panel(), &panel);
    EXPECT_EQ(main.left, -20);
    EXPECT_EQ(panel.left, 60);
    EXPECT_EQ(panel.top, 70);
}

}  // namespace
