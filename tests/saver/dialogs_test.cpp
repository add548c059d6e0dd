// The change-password dialog and the configuration dialog, driven as a user
// drives them: typing into the boxes, pressing the buttons.
#include <cstring>

#include "platform/ansi.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "saver/change_password_dialog.h"
#include "saver/config_dialog.h"
#include "saver/password.h"
#include "tests/saver/saver_fixture.h"

namespace {

using namespace saver;

// Which controls are enabled and which button Enter presses.
struct Controls {
    bool old, next, ok;
    int defaultButton;
};

class ChangePasswordTest : public SaverTest {
protected:
    // Runs the dialog modally; `script` types and presses while it is up.
    int Run(std::function<void(HWND)> script) {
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
        return {on(IdOldPassword), on(IdNewPassword), on(IDOK),
                LOWORD(static_cast<DWORD>(SendMessage(dialog_, DM_GETDEFID, 0, 0)))};
    }
    void Type(int id, const char* text) { h_.Type(GetDlgItem(dialog_, id), text); }
    void Clear(int id) {
        SetDlgItemText(dialog_, id, "");
        h_.Pump();
    }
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
        Type(IdNewPassword, "Pass");
        Type(IdRetypePassword, "pass");
        Press(IDOK);
    });
    EXPECT_EQ(Stored(), Encoded("pass"));
}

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
        EXPECT_EQ(Box(IdOldPassword) + Box(IdNewPassword) + Box(IdRetypePassword), "");
        ExpectControls({true, false, false, IDCANCEL}, "after the emptied Old box");
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog_, IdOldPassword));
        Press(IDCANCEL);
    });
    EXPECT_EQ(Stored(), Encoded("old"));
}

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

TEST_F(ChangePasswordTest, TwentyCharactersAreKeptOfALongerEntry) {
    Run([&](HWND) {
        Type(IdNewPassword, "abcdefghijklmnopqrstuvwxyz");
        Type(IdRetypePassword, "abcdefghijklmnopqrst");
        Press(IDOK);
    });
    EXPECT_EQ(Stored(), Encoded("abcdefghijklmnopqrst"));
}

TEST_F(ChangePasswordTest, HelpOpensThePasswordTopic) {
    Run([&](HWND) {
        Press(IDHELP);
        Press(IDCANCEL);
    });
    ASSERT_EQ(h_.HelpCalls().size(), 1u);
    EXPECT_EQ(h_.HelpCalls()[0].file, "CONTROL.HLP");
    EXPECT_EQ(h_.HelpCalls()[0].command, HELP_CONTEXT);
    EXPECT_EQ(h_.HelpCalls()[0].data, 9000u);
}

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
    for (const Case& c : {Case{nullptr, false}, Case{"256", false}, Case{"1", true}, Case{"257", true}}) {
        if (c.stored) Protect(c.stored);
        Open();
        EXPECT_EQ(Ticked(), c.ticked) << (c.stored ? c.stored : "none");
        EXPECT_EQ(SetOpen(), c.ticked);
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
    Press(IdSetPassword);
    EXPECT_EQ(h_.UnendedModals(), 0) << "no dialog while unprotected";
    Press(IDOK);
    EXPECT_FALSE(IsWindow(Dialog()));
    EXPECT_EQ(Switch(), "0");
    EXPECT_EQ(Setting(PasswordSection, PasswordKey), Encoded("kept")) << "the password stays";
}

TEST_F(ConfigTest, CancelKeepsANewPasswordButNotTheSwitch) {
    Protect("256");
    Open();
    Press(IdProtected);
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
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all), std::filesystem::perms::none);
}

}  // namespace
