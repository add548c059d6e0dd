// The player and its editor driven from the keyboard, names in Windows-1252
// through the editor and SORVAN.RCD, and where the editor opens.
#include <QApplication>
#include <QLineEdit>
#include <fstream>
#include <iterator>

#include "platform/dialog_template.h"
#include "platform/profile.h"
#include "player/core/player_ids.h"
#include "tests/player/player_fixture.h"
#include "titledb/title_database.h"

using namespace player;

namespace {

constexpr int IdTrackName = 102, IdTrackNumber = 200, IdArtist = 300, IdTitle = 400;

// "Café €5 “Q”" as the title database holds it.
const std::string kCafeBytes = "Caf\xE9 \x80" "5 \x93Q\x94";

// Every command that reaches the player, in order, whether or not the
// player does something with it yet.
class TCommandLog : public TPlayerDialog {
public:
    std::vector<int> commands;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND) commands.push_back(LOWORD(static_cast<DWORD>(wParam)));
        return TPlayerDialog::WndProc(message, wParam, lParam);
    }
};

class KeyboardTextTest : public PlayerTest {
protected:
    TCommandLog& StartLogged(cdaudio::SimDisc disc) {
        InsertDisc(std::move(disc));
        auto logged = std::make_unique<TCommandLog>();
        TCommandLog& log = *logged;
        player_ = std::move(logged);
        EXPECT_TRUE(player_->Create());
        ShowWindow(player_->Handle(), SW_SHOW);
        Wait(400);
        ShowWindow(Editor(), SW_HIDE);
        ShowWindow(player_->Handle(), SW_SHOW);  // the player is the active window again
        return log;
    }
    BYTE DriveTrack() const { return MCI_TMSF_TRACK(drive_->Position()); }
    HWND Field(int id) const { return GetDlgItem(Editor(), id); }

    std::string StoredSlot(size_t slot) const {
        std::ifstream in(Data() / "SORVAN.RCD", std::ios::binary);
        std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        size_t at = 5 + 41 * slot;
        return at < file.size() ? std::string(file.c_str() + at) : std::string("(none)");
    }

    // What the screen shows in an edit field: the toolkit's own text, in UTF-8.
    static std::string Shown(HWND field) {
        RECT r;
        GetWindowRect(field, &r);
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QLineEdit* edit : top->findChildren<QLineEdit*>())
                if (edit->isVisible() && edit->mapToGlobal(QPoint(0, 0)) == QPoint(r.left, r.top)) return edit->text().toStdString();
        return "(not found)";
    }

    void StoreRecord(DWORD discLength, BYTE tracks, const char* title, const char* firstTrack) {
        StoreSlots(TDiscKey{discLength, tracks}, {{0, title}, {1, firstTrack}});
    }
};

// Alt and a digit, or the digit alone, press that key of the keypad, from
// the window itself or from a focused button.
TEST_F(KeyboardTextTest, KeypadDigitsPlayTheirTrack) {
    struct Case {
        int key;
        bool alt;
        int focus;  // 0: none
    } const cases[] = {{'3', true, 0}, {'1', true, IdStop}, {'9', true, IdKey0 + 4}, {'5', false, IdPlay}};
    StartLogged(Tracks(9));
    for (const auto& c : cases) {
        HWND target = c.focus ? GetDlgItem(player_->Handle(), c.focus) : player_->Handle();
        if (c.focus) SetFocus(target);
        if (c.alt) {
            h_.AltKey(target, c.key);
        } else {
            h_.KeyDown(target, c.key);
            h_.KeyUp(target, c.key);
        }
        Wait(400);
        EXPECT_EQ(DriveTrack(), c.key - '0') << char(c.key);
        EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY) << char(c.key);
    }
    Press(IdStop);
    h_.AltKey(player_->Handle(), 'P');
    Wait(400);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY) << "Alt+P is PLAY";
}

// The mode check boxes carry no letter of their own: the label before each
// moves the focus to it and clicks it, so the box's command reaches the
// player (Alt+R is Repeat's command, whatever Repeat then does).
TEST_F(KeyboardTextTest, ALabelsLetterClicksTheModeBoxItNames) {
    const std::pair<int, int> cases[] = {{'R', IdRepeat}, {'D', IdRandom}, {'I', IdIntroscan}, {'Q', IdQueueMode}};
    TCommandLog& log = StartLogged(Tracks(3));
    for (auto [key, box] : cases) {
        log.commands.clear();
        h_.AltKey(player_->Handle(), key);
        EXPECT_EQ(log.commands, std::vector<int>{box}) << char(key);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), box) << char(key);
    }
}

TEST_F(KeyboardTextTest, AltNInTheEditorStepsOnAndTypesNothing) {
    InsertDisc(Tracks(3));
    Start();
    Wait(400);
    ASSERT_TRUE(IsWindowVisible(Editor()));
    SetFocus(Field(IdTrackName));
    h_.Type(Field(IdTrackName), "One");
    h_.AltKey(Field(IdTrackName), 'N');
    EXPECT_EQ(Text(Editor(), IdTrackNumber), "02");
    EXPECT_EQ(Text(Editor(), IdTrackName), "");
    EXPECT_EQ(StoredSlot(1), "One");
    EXPECT_EQ(GetFocus(), Field(IdTrackName)) << "the next name can be typed at once";
    h_.Type(Field(IdTrackName), "no");  // bare letters in a field are text, never "&next"
    EXPECT_EQ(Text(Editor(), IdTrackName), "no");
    EXPECT_EQ(Text(Editor(), IdTrackNumber), "02");
}

TEST_F(KeyboardTextTest, ANameInWindows1252IsStoredAndKeptAfterARestart) {
    InsertDisc(Tracks(2));
    Start();
    Wait(400);
    SetFocus(Field(IdTitle));
    h_.TypeUnicode(Field(IdTitle), u"Café €5 “Q”");
    h_.TypeUnicode(Field(IdArtist), u"Ωmega");  // Ω has no byte in the code page
    EXPECT_EQ(Text(Editor(), IdArtist), "mega");
    h_.AltKey(Field(IdTitle), 'N');
    EXPECT_EQ(StoredSlot(0), kCafeBytes);
    EXPECT_EQ(StoredSlot(3), "mega") << "never a \"?\" in the file";

    Press(IdExit);
    player_.reset();
    Start();
    Wait(400);
    EXPECT_EQ(Text(IdStatusLine2), kCafeBytes);
    Press(IdEditInfo);
    EXPECT_EQ(Shown(Field(IdTitle)), "Café €5 “Q”");
}

TEST_F(KeyboardTextTest, BytesOfTheHighRangeInAnExistingFileShowTheirCharacters) {
    StoreRecord(MCI_MAKE_MSF(6, 0, 0), 2, "\x80 Hits", "Don\x92t \x81");
    InsertDisc(Tracks(2));
    Start();
    Wait(400);
    Press(IdEditInfo);
    EXPECT_EQ(Shown(Field(IdTitle)), "€ Hits");
    EXPECT_EQ(Shown(Field(IdTrackName)), "Don’t \u0081") << "a byte with no character keeps its number";
    SetFocus(Field(IdTrackName));
    h_.KeyDown(Field(IdTrackName), VK_END);
    h_.Type(Field(IdTrackName), "!");
    h_.AltKey(Field(IdTrackName), 'N');
    EXPECT_EQ(StoredSlot(1), "Don\x92t \x81!") << "edited and stored again, every byte is kept";
}

// Until the user moves it, the editor opens against one side of the player,
// wherever the player has been moved to, covering none of it.
TEST_F(KeyboardTextTest, TheEditorOpensBesideThePlayerWhereverItIs) {
    auto expectBesidePlayer = [this](const char* where) {
        RECT main, editor;
        GetWindowRect(player_->Handle(), &main);
        GetWindowRect(Editor(), &editor);
        bool touching = editor.left == main.right || editor.right == main.left || editor.top == main.bottom;
        EXPECT_TRUE(touching) << where;
        EXPECT_TRUE(editor.left >= main.right || editor.right <= main.left || editor.top >= main.bottom) << where;
    };
    WritePrivateProfileString("Sorvane", "XPosition", "0", "SORVAN.INI");  // room on the right of the test screen
    InsertDisc(Tracks(2));
    Start();
    Wait(400);
    ASSERT_TRUE(IsWindowVisible(Editor())) << "an unknown disc brings the editor up";
    expectBesidePlayer("at the start position");
    ShowWindow(Editor(), SW_HIDE);
    SetWindowPos(player_->Handle(), 0, 420, 260, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Press(IdEditInfo);
    expectBesidePlayer("after the player was moved");
}

}  // namespace
