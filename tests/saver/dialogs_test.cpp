// The change-password dialog and the configuration dialog, driven as a user
// drives them: typing into the boxes, pressing the buttons.
#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "platform/ansi.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "saver/ask_password_dialog.h"
#include "saver/change_password_dialog.h"
#include "saver/config_dialog.h"
#include "saver/password.h"
#include "saver/saver_settings.h"
#include "tests/saver/saver_fixture.h"

namespace {

using namespace saver;

// Which controls are enabled and which button Enter presses.
struct Controls {
    // One flag for New is enough, since Now checks separately that Retype and the label follow it.
    bool old, next, ok;
    int defaultButton;
};

// The dialog is modal, so Execute returns only once it has ended. Each test therefore passes Run a
// script that acts while the dialog is up, and checks the stored result after Run returns.
class ChangePasswordTest : public SaverTest {
protected:
    // Runs the dialog modally; `script` types and presses while it is up.
    int Run(std::function<void(HWND)> script) {
        // dialog_ is set before the script starts because the helpers look up their controls
        // through it.
        h_.OnModal([this, script](HWND dialog) {
            dialog_ = dialog;
            script(dialog);
        });
        TChangePasswordDialog change(nullptr);
        return change.Execute();
    }
    Controls Now() const {
        auto on = [&](int id) { return IsWindowEnabled(GetDlgItem(dialog_, id)) != FALSE; };
        EXPECT_EQ(on(IdNewPassword), on(IdRetypePassword));
        EXPECT_EQ(on(IdNewPassword), on(IdNewLabel));
        EXPECT_EQ(on(IdOldPassword), on(IdOldLabel));
        // DM_GETDEFID puts DC_HASDEFID in the high word, so the button's id is the low word alone.
        return {on(IdOldPassword), on(IdNewPassword), on(IDOK),
                LOWORD(static_cast<DWORD>(SendMessage(dialog_, DM_GETDEFID, 0, 0)))};
    }
    void Type(int id, const char* text) { h_.Type(GetDlgItem(dialog_, id), text); }
    void Clear(int id) {
        SetDlgItemText(dialog_, id, "");
        h_.Pump();
    }
    // Sends the command straight to the dialog with a notification code of 0, which is BN_CLICKED.
    // The button itself is bypassed, so this reaches the handler even when the button is disabled.
    void Press(int id) {
        SendMessage(dialog_, WM_COMMAND, static_cast<WPARAM>(id), 0);
        h_.Pump();
    }
    std::string Box(int id) const {
        char text[64];
        GetDlgItemText(dialog_, id, text, sizeof text);
        return text;
    }
    std::string Stored() const { return Setting(PasswordSection, PasswordKey); }
    void ExpectControls(Controls expected, const char* when) {
        Controls now = Now();
        EXPECT_EQ(now.old, expected.old) << when;
        EXPECT_EQ(now.next, expected.next) << when;
        EXPECT_EQ(now.ok, expected.ok) << when;
        EXPECT_EQ(now.defaultButton, expected.defaultButton) << when;
    }

    HWND dialog_ = 0;
};

TEST_F(ChangePasswordTest, WithoutAStoredPasswordNewIsOpenAndOkWaitsForAFirstCharacter) {
    Run([&](HWND) {
        ExpectControls({false, true, false, IDCANCEL}, "at the start");
        Type(IdNewPassword, "a");
        ExpectControls({false, true, true, IDOK}, "after the first character");
        Type(IdNewPassword, "bc");
        ExpectControls({false, true, true, IDOK}, "after more characters");
        Clear(IdNewPassword);
        ExpectControls({false, true, false, IDCANCEL}, "after emptying New");
        Type(IdRetypePassword, "x");
        ExpectControls({false, true, false, IDCANCEL}, "Retype changes nothing");
        Clear(IdRetypePassword);
        // New and Retype differ only in case and are still accepted, with the code for "pass"
        // stored.
        Type(IdNewPassword, "Pass");
        Type(IdRetypePassword, "pass");
        Press(IDOK);
    });
    EXPECT_EQ(Stored(), Encoded("pass"));
}

// The first character of Old opens New and OK before anything is compared. Whether Old is right is
// decided only when OK is pressed, as the next test shows.
TEST_F(ChangePasswordTest, WithAStoredPasswordOnlyOldIsOpenUntilTypedInto) {
    StorePassword(Encoded("old").c_str());
    Run([&](HWND) {
        ExpectControls({true, false, false, IDCANCEL}, "at the start");
        Type(IdOldPassword, "o");
        ExpectControls({true, true, true, IDOK}, "after the first character of Old");
        Clear(IdOldPassword);
        ExpectControls({true, false, false, IDCANCEL}, "after emptying Old");
        // A paste of several characters into the empty box changes nothing.
        SetDlgItemText(dialog_, IdOldPassword, "old");
        h_.Pump();
        ExpectControls({true, false, false, IDCANCEL}, "after a paste");
        Press(IDCANCEL);
    });
    EXPECT_EQ(Stored(), Encoded("old"));
}

TEST_F(ChangePasswordTest, AWrongOldPasswordEmptiesEveryBox) {
    StorePassword(Encoded("old").c_str());
    Run([&](HWND) {
        Type(IdOldPassword, "wrong");
        Type(IdNewPassword, "new");
        Type(IdRetypePassword, "new");
        Press(IDOK);
        ASSERT_EQ(h_.MessageBoxes().size(), 1u);
        EXPECT_EQ(h_.MessageBoxes()[0].text, "Wrong password. Try reentering your old password!");
        EXPECT_EQ(h_.MessageBoxes()[0].caption, "Vantrel screensaver");
        EXPECT_EQ(h_.MessageBoxes()[0].type, MB_ICONSTOP);
        // The joined text is empty only if all three boxes are.
        EXPECT_EQ(Box(IdOldPassword) + Box(IdNewPassword) + Box(IdRetypePassword), "");
        ExpectControls({true, false, false, IDCANCEL}, "after the emptied Old box");
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog_, IdOldPassword));
        Press(IDCANCEL);
    });
    EXPECT_EQ(Stored(), Encoded("old"));
}

// After a mismatch only New and Retype are emptied and the dialog stays up, so the second attempt
// succeeds without Old being typed again. "Old" against the stored "old", and "two" against "TWO",
// also show that case does not matter.
TEST_F(ChangePasswordTest, NewAndRetypeMustAgree) {
    StorePassword(Encoded("old").c_str());
    Run([&](HWND) {
        Type(IdOldPassword, "Old");
        Type(IdNewPassword, "one");
        Type(IdRetypePassword, "two");
        Press(IDOK);
        ASSERT_EQ(h_.MessageBoxes().size(), 1u);
        EXPECT_EQ(h_.MessageBoxes()[0].text, "Please re-enter password.");
        EXPECT_EQ(lstrcmpi(Box(IdOldPassword).c_str(), "old"), 0) << "Old keeps its text";
        EXPECT_EQ(Box(IdNewPassword) + Box(IdRetypePassword), "");
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog_, IdNewPassword));
        Type(IdNewPassword, "two");
        Type(IdRetypePassword, "TWO");
        Press(IDOK);
    });
    EXPECT_EQ(Stored(), Encoded("two"));
}

TEST_F(ChangePasswordTest, EmptyNewPasswordsStoreAnEmptyPassword) {
    StorePassword(Encoded("old").c_str());
    EXPECT_EQ(Run([&](HWND) {
                  Type(IdOldPassword, "old");
                  Press(IDOK);
              }),
              IDOK);
    EXPECT_EQ(Stored(), "");
}

// New gets 26 letters and Retype only the first 20, a to t. They agree because nothing past the
// twentieth character counts.
TEST_F(ChangePasswordTest, TwentyCharactersAreKeptOfALongerEntry) {
    Run([&](HWND) {
        Type(IdNewPassword, "abcdefghijklmnopqrstuvwxyz");
        Type(IdRetypePassword, "abcdefghijklmnopqrst");
        Press(IDOK);
    });
    EXPECT_EQ(Stored(), Encoded("abcdefghijklmnopqrst"));
}

// Passwords whose codes begin or end with a quote or hold a semicolon: each
// is set through the dialog, and is then the old password the next change
// asks for. A code read back other than written would lock its user out.
TEST_F(ChangePasswordTest, EveryCodeIsTheOldPasswordAfterwards) {
    struct Case {
        const char* plain;
        const char* code;
    };
    // The codes have quotes at both ends, only at the start or only at the end, and a semicolon at
    // the start, at the end or inside. A reader that strips enclosing quotes or takes a semicolon
    // for a comment would fail on them.
    const Case cases[] = {
        {"jwi6rf7w", "\"B}@RF^\""}, {"lxcods", "\"D|cT\""},   {"kxb1", "\"C{e"},
        {"v3bol9lf9q", "9E:x7{~FP\""}, {"woaa5c", ";FrsDq"},  {"mk7q08s", "L+74WW;"},
        {"ayn1b7o25", "P;3GBJ224"},
    };
    // The password set in the round before. It is empty in the first round, when nothing is stored
    // and the Old box is closed, so nothing is typed there.
    std::string old;
    for (const auto& c : cases) {
        // Checking the table against the encoder first keeps a changed encoding apart from a fault
        // in storing or reading back.
        ASSERT_EQ(Encoded(c.plain), c.code);
        Run([&](HWND) {
            if (!old.empty()) Type(IdOldPassword, old.c_str());
            Type(IdNewPassword, c.plain);
            Type(IdRetypePassword, c.plain);
            Press(IDOK);
        });
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(h_.MessageBoxes().empty()) << "after " << old << ": " << h_.MessageBoxes().front().text;
        EXPECT_EQ(Stored(), c.code);
        old = c.plain;
    }
}

TEST_F(ChangePasswordTest, HelpOpensThePasswordTopic) {
    Run([&](HWND) {
        // Help leaves the dialog open, so the script still has to cancel it.
        Press(IDHELP);
        Press(IDCANCEL);
    });
    ASSERT_EQ(h_.HelpCalls().size(), 1u);
    EXPECT_EQ(h_.HelpCalls()[0].file, "CONTROL.HLP");
    EXPECT_EQ(h_.HelpCalls()[0].command, HELP_CONTEXT);
    EXPECT_EQ(h_.HelpCalls()[0].data, 9000u);
}

// The configuration dialog is modeless: Create returns and the test drives it directly. The
// password dialog it opens is modal, so its script has to be registered with OnModal before Set
// Password is pressed.
class ConfigTest : public SaverTest {
protected:
    TConfigDialog& Open() {
        config_ = std::make_unique<TConfigDialog>();
        EXPECT_TRUE(config_->Create());
        h_.Pump();
        return *config_;
    }
    HWND Dialog() const { return config_->Handle(); }
    bool Ticked() const { return IsDlgButtonChecked(Dialog(), IdProtected) == BST_CHECKED; }
    bool SetOpen() const { return IsWindowEnabled(GetDlgItem(Dialog(), IdSetPassword)) != FALSE; }
    void Press(int id) {
        SendMessage(Dialog(), WM_COMMAND, static_cast<WPARAM>(id), 0);
        h_.Pump();
    }
    std::string Switch() const { return Setting(SaverSection, ProtectedKey); }

    std::unique_ptr<TConfigDialog> config_;
};

TEST_F(ConfigTest, TheBoxShowsTheStoredSwitch) {
    struct Case {
        const char* stored;
        bool ticked;
    };
    // The results fit a switch read by its low byte: 256 is 0x100, giving 0 and no tick, while 257
    // is 0x101, giving 1 and a tick. The row without a stored value must come first, since nothing
    // in the loop removes a key that an earlier row wrote.
    for (const Case& c : {Case{nullptr, false}, Case{"256", false}, Case{"1", true}, Case{"257", true}}) {
        if (c.stored) Protect(c.stored);
        Open();
        EXPECT_EQ(Ticked(), c.ticked) << (c.stored ? c.stored : "none");
        EXPECT_EQ(SetOpen(), c.ticked);
        // Without this the next Open would build its dialog while the old one still exists, as
        // make_unique runs before the assignment frees the old object.
        config_.reset();
    }
}

TEST_F(ConfigTest, TickingOpensSetPasswordAndOkWritesTheSwitch) {
    StorePassword(Encoded("kept").c_str());
    Open();
    h_.Click(GetDlgItem(Dialog(), IdProtected));
    EXPECT_TRUE(Ticked());
    EXPECT_TRUE(SetOpen());
    h_.Click(GetDlgItem(Dialog(), IdProtected));
    EXPECT_FALSE(Ticked());
    EXPECT_FALSE(SetOpen());
    // The button is disabled here, but Press reaches the handler all the same, so the handler
    // itself has to refuse.
    Press(IdSetPassword);
    EXPECT_EQ(h_.UnendedModals(), 0) << "no dialog while unprotected";
    Press(IDOK);
    // IsWindow is false for a null handle as well as a destroyed one, so this holds whether or not
    // the dialog object clears its handle.
    EXPECT_FALSE(IsWindow(Dialog()));
    EXPECT_EQ(Switch(), "0");
    EXPECT_EQ(Setting(PasswordSection, PasswordKey), Encoded("kept")) << "the password stays";
}

TEST_F(ConfigTest, CancelKeepsANewPasswordButNotTheSwitch) {
    // "256" shows as unticked, yet OK would replace it with "0" or "1". Finding it unchanged after
    // Cancel proves that the switch was not written.
    Protect("256");
    Open();
    Press(IdProtected);
    // Registered before the press below, which does not return until the modal dialog has ended.
    h_.OnModal([&](HWND dialog) {
        h_.Type(GetDlgItem(dialog, IdNewPassword), "fresh");
        h_.Type(GetDlgItem(dialog, IdRetypePassword), "fresh");
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    Press(IdSetPassword);
    Press(IDCANCEL);
    EXPECT_FALSE(IsWindow(Dialog()));
    EXPECT_EQ(Switch(), "256");
    EXPECT_EQ(Setting(PasswordSection, PasswordKey), Encoded("fresh"));
}

TEST_F(ConfigTest, AStoredPasswordFileStaysPrivate) {
    Open();
    Press(IdProtected);
    Press(IDOK);
    EXPECT_EQ(Switch(), "1");
    auto perms = std::filesystem::status(root_ / "CONTROL.INI").permissions();
    // Only the bits for group and others are compared: 0600 passes, 0640 does not.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all), std::filesystem::perms::none);
}

// CONTROL.INI in a state no settings file is in: bigger than any, a FIFO,
// a folder. The saver must not take it for "unprotected".
class RefusedSettingsTest : public ConfigTest {
protected:
    std::filesystem::path File() const { return root_ / "CONTROL.INI"; }
    // The filler alone is 10 bytes over 1 MiB. The settings before it are well formed and say
    // unprotected, so code that read just the start of the file would wrongly turn protection off.
    std::string Huge() const {
        return "[ScreenSaver]\r\nPassword=" + Encoded("old") + "\r\n[Screen Saver.Vantrel]\r\nPWProtected=0\r\n; " +
               std::string((1 << 20) + 10, 'x') + "\r\n";
    }
    // The stream is a temporary, closed at the end of the statement, so the whole file is written
    // before the next step. Binary mode keeps the line ends as given.
    void MakeHuge() { std::ofstream(File(), std::ios::binary) << Huge(); }
    std::string Bytes(const std::filesystem::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(RefusedSettingsTest, TheConfigurationSaysWhyAndShowsProtectionOn) {
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;
    };
    // Opening a FIFO for reading normally blocks until a writer comes, so that row would hang if
    // the file were simply opened and read.
    const Case cases[] = {
        {"too large", [&] { MakeHuge(); }, "it is larger than 1 MiB"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0); }, "it is not a regular file"},
        {"a folder", [&] { std::filesystem::create_directories(File()); }, "it is not a regular file"},
    };
    for (const auto& c : cases) {
        c.make();
        Open();
        ASSERT_EQ(h_.MessageBoxes().size(), 1u) << c.what;
        const std::string said = h_.MessageBoxes()[0].text;
        EXPECT_NE(said.find(std::string("CONTROL.INI cannot be read: ") + c.reason), std::string::npos) << said;
        EXPECT_NE(said.find("CONTROL.INI.bad"), std::string::npos) << said;
        EXPECT_EQ(h_.MessageBoxes()[0].type, MB_ICONSTOP);
        EXPECT_TRUE(Ticked()) << c.what;
        EXPECT_TRUE(SetOpen()) << c.what;
        Press(IDCANCEL);
        // Each round expects exactly one message box, so the last one's must go.
        h_.ClearMessageBoxes();
        // The name has to be free for the next row, as mkfifo fails on an existing path.
        // remove_all takes the folder as well as the files.
        std::filesystem::remove_all(File());
    }
}

// The configuration sets a new password without the old one, which cannot
// be read; the file goes aside whole, and protection stays on even when the
// dialog is then cancelled.
TEST_F(RefusedSettingsTest, SettingANewPasswordRepairsTheFile) {
    MakeHuge();
    Open();
    h_.OnModal([&](HWND dialog) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IdOldPassword))) << "no old password can be checked";
        h_.Type(GetDlgItem(dialog, IdNewPassword), "fresh");
        h_.Type(GetDlgItem(dialog, IdRetypePassword), "fresh");
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    Press(IdSetPassword);
    // Cancel normally leaves the switch alone, but here setting the password has already written
    // "1". The new file would otherwise hold a password with no switch to turn it on.
    Press(IDCANCEL);
    EXPECT_EQ(Setting(PasswordSection, PasswordKey), Encoded("fresh"));
    EXPECT_EQ(Switch(), "1");
    EXPECT_EQ(Bytes(root_ / "CONTROL.INI.bad"), Huge()) << "the refused file is kept as it was";
}

TEST_F(RefusedSettingsTest, OkAloneRepairsTheFileWithTheSwitchShown) {
    MakeHuge();
    Open();
    // The box starts ticked for a refused file, so this press unticks it and OK writes "0".
    Press(IdProtected);
    Press(IDOK);
    EXPECT_EQ(Switch(), "0");
    EXPECT_EQ(Setting(PasswordSection, PasswordKey), "<none>");
    EXPECT_TRUE(std::filesystem::exists(root_ / "CONTROL.INI.bad"));
}

// At the saver's prompt nothing unlocks, not even the old password or an
// empty entry, and the prompt says why; once a new password is set (from
// the configuration, run elsewhere) the next prompt takes it.
TEST_F(RefusedSettingsTest, ThePromptUnlocksNothingUntilANewPasswordIsSet) {
    MakeHuge();
    Start();
    // "old" is the password inside the refused file, and an empty entry would match if the
    // unreadable password were taken for an empty one. Neither may unlock.
    for (const char* typed : {"", "old"}) {
        Send(WM_KEYDOWN, 'A');
        ASSERT_TRUE(saver_->Prompt()) << "a refused file counts as protected";
        HWND prompt = saver_->Prompt()->Handle();
        h_.Type(GetDlgItem(prompt, IdTypedPassword), typed);
        SendMessage(prompt, WM_COMMAND, IDOK, 0);
        h_.Pump();
        EXPECT_TRUE(SaverAlive()) << "typed: " << typed;
        ASSERT_EQ(h_.MessageBoxes().size(), 1u);
        EXPECT_NE(h_.MessageBoxes()[0].text.find("it is larger than 1 MiB"), std::string::npos)
            << h_.MessageBoxes()[0].text;
        h_.ClearMessageBoxes();
        MoveAway(7);  // swallowed after a prompt
    }
    // Writes the setting directly while the saver keeps running, so the next prompt has to read
    // the file afresh and not rely on what it found before.
    ASSERT_TRUE(WriteStoredPassword(Encoded("fresh").c_str()));
    Send(WM_KEYDOWN, 'A');
    ASSERT_TRUE(saver_->Prompt());
    h_.Type(GetDlgItem(saver_->Prompt()->Handle(), IdTypedPassword), "fresh");
    SendMessage(saver_->Prompt()->Handle(), WM_COMMAND, IDOK, 0);
    h_.Pump();
    EXPECT_FALSE(SaverAlive());
}

// A code that begins and ends with a quote unlocks the prompt as any other.
TEST_F(SaverTest, AQuotedCodeUnlocksThePrompt) {
    Protect();
    // The code is "B}@RF^" with the quotes as part of it. If reading dropped them, the typed
    // password would no longer match.
    StorePassword(Encoded("jwi6rf7w").c_str());
    Start();
    Send(WM_KEYDOWN, 'A');
    ASSERT_TRUE(saver_->Prompt());
    h_.Type(GetDlgItem(saver_->Prompt()->Handle(), IdTypedPassword), "jwi6rf7w");
    SendMessage(saver_->Prompt()->Handle(), WM_COMMAND, IDOK, 0);
    h_.Pump();
    EXPECT_FALSE(SaverAlive());
}

}  // namespace
