// Names a disc brings (its CD-Text) fill the editor for a disc the database
// does not know; they reach SORVAN.RCD only when the user takes them.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "player/names/cd_text_names.h"
#include "player/core/player_ids.h"
#include "tests/player/player_fixture.h"

using namespace player;

namespace {

// Checks how names read from a disc's CD-Text travel through the player: from the simulated disc
// into the editor, and from there to the database once the user steps on or changes a field. The
// window tests share one three-track disc, and compare the editor's fields with the offered texts
// and the database's slots with the taken ones. The last test leaves the window out and puts a
// scripted MCI device under the CD-Text reader, to show when it returns no names.
constexpr int IdTrackName = 102, IdNext = 119, IdTrackNumber = 200, IdArtist = 300, IdTitle = 400;

class OfferedNamesTest : public PlayerTest {
protected:
    static cdaudio::SimDisc NamedDisc() {
        auto disc = Disc({"04:10", "03:00", "02:30"});
        cdaudio::CdText text;
        text.disc = {"Night Ferry", "Harbour Lights", ""};
        // The second title is UTF-8, so C3 A9 must come out as the single ANSI byte E9; the third
        // has 50 letters, ten more than a slot keeps.
        text.tracks = {{"Departure", "", ""}, {"Caf\xC3\xA9 on the Quay", "", ""}, {std::string(50, 'w'), "", ""}};
        disc.text = text;
        return disc;
    }
    void PressEditor(int id) {
        SendMessage(Editor(), WM_COMMAND, static_cast<WPARAM>(id), 0);
        h_.Pump();
    }
    // The user clicks the main window: the editor loses activation.
    void ClickElsewhere() {
        SendMessage(Editor(), WM_ACTIVATE, WA_INACTIVE, 0);
        h_.Pump();
    }
    std::vector<std::string> Fields() const {
        return {Text(Editor(), IdArtist), Text(Editor(), IdTitle), Text(Editor(), IdTrackNumber), Text(Editor(), IdTrackName)};
    }
    // In the order Fields() reads the editor: artist, title, track number, track name.
    const std::vector<std::string> Offered{"Harbour Lights", "Night Ferry", "01", "Departure"};
    // In slot order instead: title, the three tracks, then the artist last.
    const std::vector<std::string> Taken{"Night Ferry", "Departure", "Caf\xE9 on the Quay", std::string(40, 'w'),
                                         "Harbour Lights"};
};

TEST_F(OfferedNamesTest, TheDiscsNamesFillTheEditorAndAreKeptOnlyWhenTaken) {
    InsertDisc(NamedDisc());
    Start();
    Wait(400);
    ASSERT_TRUE(IsWindowVisible(Editor()));
    EXPECT_EQ(Fields(), Offered);
    ClickElsewhere();
    SendMessage(Editor(), WM_CLOSE, 0, 0);
    Press(IdPlay);
    Wait(1000);
    EXPECT_EQ(Rcd(), "") << "shown, clicked away from and closed: nothing is stored";
    EXPECT_EQ(Text(IdStatusLine2), "") << "the player shows no name that was not taken";

    Press(IdEditInfo);
    EXPECT_EQ(Fields(), Offered) << "still offered while the disc stays";
    // Next does two things here: it stores the names and moves the editor from track 1 to track 2,
    // whose name is checked below.
    PressEditor(IdNext);
    EXPECT_EQ(StoredSlots(), Taken) << "one step takes them all, each cut to 40 characters, in ANSI";
    EXPECT_EQ(Text(Editor(), IdTrackName), "Caf\xE9 on the Quay");
    Press(IdStop);
    Wait(400);
    EXPECT_EQ(Text(IdStatusLine2), "Night Ferry");
}

TEST_F(OfferedNamesTest, ChangingAFieldTakesTheOtherNamesWithIt) {
    InsertDisc(NamedDisc());
    Start();
    Wait(400);
    HWND artist = GetDlgItem(Editor(), IdArtist);
    SetFocus(artist);
    h_.Type(artist, " Live");
    ClickElsewhere();
    // The artist is the last slot, so back() is the one text that differs from the names as
    // offered.
    auto wanted = Taken;
    wanted.back() = "Harbour Lights Live";
    EXPECT_EQ(StoredSlots(), wanted);
}

TEST_F(OfferedNamesTest, AKnownDiscKeepsItsStoredNames) {
    InsertDisc(NamedDisc());
    Start();
    Wait(400);
    HWND title = GetDlgItem(Editor(), IdTitle);
    SetFocus(title);
    h_.Type(title, " II");
    PressEditor(IdNext);
    SendMessage(Editor(), WM_CLOSE, 0, 0);
    // The first press opens the tray and the second closes it, so the player meets the same disc
    // again, this time with a record in the database.
    Press(IdEject);
    Wait(400);
    Press(IdEject);
    Wait(600);
    EXPECT_FALSE(IsWindowVisible(Editor())) << "known now: the editor stays away";
    Press(IdEditInfo);
    // The disc's own text still says "Night Ferry"; the suffix proves that the stored title won.
    EXPECT_EQ(Text(Editor(), IdTitle), "Night Ferry II");
}

TEST_F(OfferedNamesTest, TheDemoDiscNamesItselfOnFirstStart) {
    drive_ = cdaudio::InstallLocalDrive(cdaudio::DriveConfig::Image(cdaudio::DemoImagePath(), cdaudio::DriveConfig::Output::Null));
    // InsertDisc() is bypassed, so the drive must be tied to the manual clock here, or Wait()
    // would not move it.
    h_.AddClockFollower([drive = drive_](uint64_t now) { drive->AdvanceTo(now); });
    Start();
    Wait(400);
    ASSERT_TRUE(IsWindowVisible(Editor()));
    EXPECT_EQ(Fields(), (std::vector<std::string>{"The Sorvane Players", "Four Little Pieces", "01", "Morning Arpeggio"}));
    PressEditor(IdNext);
    EXPECT_EQ(Text(Editor(), IdTrackName), "Waltz at the Caf\xE9");
}

// The player's reader of CD-Text, against a device whose answers the test
// chooses: one refused answer, or none with a name, gives no names at all.
class CdTextDevice : public platform::MciBackend {
public:
    std::map<std::pair<DWORD, DWORD>, std::pair<DWORD, std::string>> answers;  // (item, track) -> (result, text)
    DWORD SendCommand(UINT, UINT message, DWORD flags, void* params) override {
        if (message != MCI_INFO) return MCIERR_UNRECOGNIZED_COMMAND;
        auto* info = static_cast<MCI_INFO_PARMS*>(params);
        DWORD item = flags & (MCI_INFO_CDTEXT_TITLE | MCI_INFO_CDTEXT_PERFORMER);
        // A key the test did not set yields result 0 and an empty text: the device accepts the
        // question but has no name. Track 0 stands for the disc as a whole.
        auto [result, text] = answers[{item, (flags & MCI_TRACK) ? info->dwTrack : 0}];
        std::snprintf(info->lpstrReturn, info->dwRetSize, "%s", result ? "" : text.c_str());
        return result;
    }
};

TEST(CdTextNames, ARefusedAnswerOrNoNameAtAllGivesNoNames) {
    auto device = std::make_shared<CdTextDevice>();
    platform::SetMciBackend(device);
    TCdAudio cd(1);
    device->answers[{MCI_INFO_CDTEXT_PERFORMER, 0}] = {0, "Band"};
    device->answers[{MCI_INFO_CDTEXT_TITLE, 2}] = {0, "Two"};
    auto names = CdTextNames(cd, 2);
    ASSERT_TRUE(names);
    EXPECT_EQ(names->Artist, "Band");
    EXPECT_EQ(names->Title, "");
    EXPECT_EQ(names->Tracks, (std::vector<std::string>{"", "Two"}));

    // "Band" and "Two" are still set, so this one refusal is what costs all the names.
    device->answers[{MCI_INFO_CDTEXT_TITLE, 1}] = {MCIERR_PARAM_OVERFLOW, ""};
    EXPECT_FALSE(CdTextNames(cd, 2)) << "a reply refused as too long";
    device->answers[{MCI_INFO_CDTEXT_TITLE, 1}] = {MCIERR_HARDWARE, ""};
    EXPECT_FALSE(CdTextNames(cd, 2)) << "a reply refused as damaged";
    device->answers.clear();
    EXPECT_FALSE(CdTextNames(cd, 2)) << "a disc without CD-Text";
    // The backend is global to the process and must not stay in place for later tests.
    platform::SetMciBackend(nullptr);
}

}  // namespace
