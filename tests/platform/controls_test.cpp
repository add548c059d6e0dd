#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/harness.h"
#include "platform/harness_input.h"
#include "platform/window.h"

namespace {

class TNotified : public TDialog {
public:
    TNotified() : TDialog(nullptr, "TestDlg") {}
    std::vector<std::pair<int, int>> commands;

protected:
    void Command(int id, int code) override { commands.emplace_back(id, code); }
};

std::vector<std::string> Lines(HWND list) {
    std::vector<std::string> lines;
    int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[64];
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        lines.emplace_back(text);
    }
    return lines;
}

TEST(Controls, SortedListIgnoresCaseAndSelectsByPrefix) {
    platform::Harness h;
    TNotified dialog;
    ASSERT_TRUE(dialog.Create());
    HWND sorted = GetDlgItem(dialog.Handle(), 14), plain = GetDlgItem(dialog.Handle(), 15);
    for (const char* name : {"banana", "Apple", "cherry", "apricot", "Blueberry"}) {
        SendMessage(sorted, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        SendMessage(plain, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    EXPECT_EQ(Lines(sorted), (std::vector<std::string>{"Apple", "apricot", "banana", "Blueberry", "cherry"}));
    EXPECT_EQ(Lines(plain), (std::vector<std::string>{"banana", "Apple", "cherry", "apricot", "Blueberry"}));

    struct Case { int start; const char* prefix; LRESULT expected; };
    const Case cases[] = {{-1, "AP", 0}, {0, "ap", 1}, {1, "ap", 0}, {-1, "BL", 3}, {-1, "c", 4}, {-1, "kiwi", LB_ERR}};
    for (const auto& c : cases) {
        EXPECT_EQ(SendMessage(sorted, LB_SELECTSTRING, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.prefix)),
                  c.expected) << c.prefix << " from " << c.start;
    }
    EXPECT_EQ(SendMessage(sorted, LB_GETCURSEL, 0, 0), 4) << "a failed search keeps the selection";
    EXPECT_TRUE(dialog.commands.empty()) << "selection by the program does not notify";
    SendMessage(sorted, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(sorted, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessage(sorted, LB_GETCURSEL, 0, 0), LB_ERR);
}

// Accented letters sort beside their base letters, a ligature as its two
// letters, case of any letter aside; the plain letter comes first.
TEST(Controls, SortedListPutsAccentedLettersBesideTheirBaseLetters) {
    platform::Harness h;
    TNotified dialog;
    ASSERT_TRUE(dialog.Create());
    HWND sorted = GetDlgItem(dialog.Handle(), 14);
    for (const char* name : {"Zed", "\xC9" "dith", "Edna", "Eden", "edith", "\xC6ther", "Aeon", "\xE9" "DITH", "Ozone", "\xD6rjan"})
        SendMessage(sorted, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    EXPECT_EQ(Lines(sorted), (std::vector<std::string>{"Aeon", "\xC6ther", "Eden", "edith", "\xC9" "dith", "\xE9" "DITH", "Edna",
                                                       "\xD6rjan", "Ozone", "Zed"}));
    EXPECT_EQ(SendMessage(sorted, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("\xE9" "d")), 4)
        << "prefixes fold accented capitals too";
}

// The owner hears of a new selection when it is made: LB_GETCURSEL then
// answers the line chosen, by a click as by the arrow keys.
TEST(Controls, ListTellsASelectionOnceItIsMade) {
    platform::Harness h;
    struct TAsking : TNotified {
        std::vector<LRESULT> selectedWhenTold;
        void Command(int id, int code) override {
            if (code == LBN_SELCHANGE) selectedWhenTold.push_back(SendDlgItemMessage(Handle(), id, LB_GETCURSEL, 0, 0));
        }
    } dialog;
    ASSERT_TRUE(dialog.Create());
    ShowWindow(dialog.Handle(), SW_SHOW);
    HWND list = GetDlgItem(dialog.Handle(), 14);  // sorted: one, three, two
    for (const char* name : {"one", "two", "three"}) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    platform::ClickLine(h, list, 1);
    SetFocus(list);
    h.KeyDown(list, VK_DOWN);
    h.KeyUp(list, VK_DOWN);
    platform::ClickLine(h, list, 0);
    EXPECT_EQ(dialog.selectedWhenTold, (std::vector<LRESULT>{1, 2, 0}));
}

TEST(Controls, EditKeepsItsLimitAndModifyFlag) {
    platform::Harness h;
    TNotified dialog;
    ASSERT_TRUE(dialog.Create());
    HWND edit = GetDlgItem(dialog.Handle(), 13);
    SendMessage(edit, EM_LIMITTEXT, 5, 0);
    SetWindowText(edit, "preset");
    EXPECT_EQ(GetWindowTextLength(edit), 5) << "text set by the program obeys the limit too";
    EXPECT_FALSE(SendMessage(edit, EM_GETMODIFY, 0, 0)) << "only the user modifies";
    SetWindowText(edit, "");
    h.Type(edit, "abcdefg");
    char text[16];
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "abcde");
    EXPECT_TRUE(SendMessage(edit, EM_GETMODIFY, 0, 0));
    EXPECT_EQ(SendMessage(edit, EM_LINELENGTH, 0, 0), 5);
    SendMessage(edit, EM_SETMODIFY, FALSE, 0);
    EXPECT_FALSE(SendMessage(edit, EM_GETMODIFY, 0, 0));
    int changes = 0;
    for (auto [id, code] : dialog.commands) changes += id == 13 && code == EN_CHANGE;
    EXPECT_GE(changes, 5) << "every change is told to the owner";
}

TEST(Controls, LowerCaseEditLowersEveryTypedLetter) {
    platform::Harness h;
    TNotified dialog;
    ASSERT_TRUE(dialog.Create());
    HWND edit = GetDlgItem(dialog.Handle(), 17);
    h.Type(edit, "OLD \xC9t\xC9");
    char text[16];
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "old \xE9t\xE9");
}

}  // namespace
