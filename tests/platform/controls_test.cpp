#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <string>
#include <vector>

#include "platform/combo_box.h"
#include "platform/harness.h"
#include "platform/harness_input.h"
#include "platform/qt/internal.h"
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

// What the list's view shows, line by line.
std::vector<std::string> Shown(HWND list) {
    std::vector<std::string> lines;
    auto* view = qobject_cast<QAbstractItemView*>(WindowImpl::Find(list)->widget.data());
    if (!view) return {"(no view)"};
    for (int row = 0; row < view->model()->rowCount(); ++row)
        lines.push_back(platform::detail::FromQt(view->model()->index(row, 0).data().toString()));
    return lines;
}

std::string Text(HWND window) {
    char text[64] = "";
    GetWindowText(window, text, sizeof text);
    return text;
}

std::vector<LRESULT> ItemData(HWND list) {
    std::vector<LRESULT> data;
    for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i)
        data.push_back(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    return data;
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

// Lines keep their item data and the selection through insertions and
// deletions before and after the view has been told of them; the view,
// once the loop turns, shows what the messages answer.
TEST(Controls, ListLinesKeepTheirDataAndTheViewFollows) {
    platform::Harness h;
    TNotified dialog;
    ASSERT_TRUE(dialog.Create());
    HWND sorted = GetDlgItem(dialog.Handle(), 14), plain = GetDlgItem(dialog.Handle(), 15);
    auto add = [](HWND list, const std::string& line, LRESULT data) {
        LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), data);
        return at;
    };
    for (const char* line : {"delta", "alpha", "charlie"}) add(sorted, line, line[0]);
    h.Pump();
    EXPECT_EQ(Shown(sorted), Lines(sorted));
    SendMessage(sorted, LB_SETCURSEL, 2, 0);
    EXPECT_EQ(add(sorted, "bravo", 'b'), 1) << "among the lines the view knows";
    EXPECT_EQ(add(sorted, "echo", 'e'), 4) << "behind them";
    EXPECT_EQ(SendMessage(sorted, LB_DELETESTRING, 4, 0), 4);
    EXPECT_EQ(SendMessage(sorted, LB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(SendMessage(sorted, LB_DELETESTRING, 3, 0), LB_ERR);
    EXPECT_EQ(Lines(sorted), (std::vector<std::string>{"bravo", "charlie", "delta"}));
    EXPECT_EQ(ItemData(sorted), (std::vector<LRESULT>{'b', 'c', 'd'}));
    EXPECT_EQ(SendMessage(sorted, LB_GETCURSEL, 0, 0), 2) << "the selected line moves with its text";
    h.Pump();
    EXPECT_EQ(Shown(sorted), Lines(sorted));

    // Many long lines removed: what is left keeps its text and data.
    EXPECT_GE(SendMessage(plain, LB_INITSTORAGE, 100, 100 * 60), 100);
    EXPECT_EQ(SendMessage(plain, LB_INITSTORAGE, 10, -1), LB_ERRSPACE) << "more text than memory holds";
    std::vector<std::string> kept;
    std::vector<LRESULT> keptData;
    for (int i = 0; i < 100; ++i) add(plain, std::string(50, static_cast<char>('A' + i % 26)) + std::to_string(i), i);
    h.Pump();
    for (int i = 99; i >= 0; --i)
        if (i % 5 != 2) SendMessage(plain, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
    for (int i = 2; i < 100; i += 5) {
        kept.push_back(std::string(50, static_cast<char>('A' + i % 26)) + std::to_string(i));
        keptData.push_back(i);
    }
    EXPECT_EQ(Lines(plain), kept);
    EXPECT_EQ(ItemData(plain), keptData);
    h.Pump();
    EXPECT_EQ(Shown(plain), kept);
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

// A text set again as it stands changes nothing on the screen: a program
// that sets its texts on every tick of a timer repaints only what changed.
// An edit field still tells its owner, as it does for every text it is given.
TEST(Controls, TextSetAsItStandsRepaintsNothing) {
    platform::Harness h;
    TNotified dialog;
    ASSERT_TRUE(dialog.Create());
    ShowWindow(dialog.Handle(), SW_SHOW);
    HWND label = GetDlgItem(dialog.Handle(), 16), button = GetDlgItem(dialog.Handle(), 11);
    HWND edit = GetDlgItem(dialog.Handle(), 13);
    h.Pump();
    const int labelPaints = h.Paints(label), buttonPaints = h.Paints(button);
    ASSERT_GT(labelPaints, 0) << "the harness sees the paints of a shown window";
    for (int tick = 0; tick < 3; ++tick) {
        SetWindowText(label, "label");
        SetWindowText(button, "&Go");
        SetWindowText(dialog.Handle(), "Test");
        h.Pump();
    }
    EXPECT_EQ(h.Paints(label), labelPaints);
    EXPECT_EQ(h.Paints(button), buttonPaints);
    SetWindowText(label, "other");
    h.Pump();
    EXPECT_GT(h.Paints(label), labelPaints);
    EXPECT_EQ(Text(label), "other");

    dialog.commands.clear();
    SetWindowText(edit, "same");
    SendMessage(edit, EM_SETMODIFY, TRUE, 0);
    SetWindowText(edit, "same");
    EXPECT_FALSE(SendMessage(edit, EM_GETMODIFY, 0, 0)) << "text set by the program clears the flag";
    int changes = 0;
    for (auto [id, code] : dialog.commands) changes += id == 13 && code == EN_CHANGE;
    EXPECT_EQ(changes, 2);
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

// The drop-down list answers the program's messages in the order its lines
// were added; only a line the user chooses is told to the owner.
TEST(Controls, DropDownListAnswersItsMessagesAndTellsTheUsersChoice) {
    platform::Harness h;
    struct TCombo : TDialog {
        TCombo() : TDialog(nullptr, "ComboDlg") {}
        std::vector<std::pair<int, LRESULT>> told;  // notification, CB_GETCURSEL when told
        void Command(int id, int code) override { told.emplace_back(code, SendDlgItemMessage(Handle(), id, CB_GETCURSEL, 0, 0)); }
    } dialog;
    ASSERT_TRUE(dialog.Create());
    ShowWindow(dialog.Handle(), SW_SHOW);
    HWND combo = GetDlgItem(dialog.Handle(), 20);
    auto send = [combo](UINT message, WPARAM w = 0, LPARAM l = 0) { return SendMessage(combo, message, w, l); };
    EXPECT_EQ(send(CB_GETCURSEL), CB_ERR) << "empty, nothing is chosen";
    for (const char* line : {"Zed - First", "abba - Second", "\xC9" "dith - Third"})
        send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    EXPECT_EQ(send(CB_GETCURSEL), CB_ERR) << "adding lines chooses none";

    struct Case { UINT message; WPARAM w; LRESULT expected; const char* text; };
    const Case cases[] = {
        {CB_GETCOUNT, 0, 3, nullptr},
        {CB_GETLBTEXT, 0, 11, "Zed - First"},  // unsorted: the order they came in
        {CB_GETLBTEXT, 2, 13, "\xC9" "dith - Third"},  // the code page's bytes come back as given
        {CB_GETLBTEXT, 3, CB_ERR, nullptr},
        {CB_GETLBTEXTLEN, 1, 13, nullptr},
        {CB_SETCURSEL, 1, 1, nullptr},
        {CB_GETCURSEL, 0, 1, nullptr},
        {CB_SETCURSEL, 7, CB_ERR, nullptr},
        {CB_GETCURSEL, 0, CB_ERR, nullptr},  // a line out of range clears the choice
        {CB_SETCURSEL, 2, 2, nullptr},
    };
    for (const Case& c : cases) {
        char text[64] = "";
        LPARAM l = c.message == CB_GETLBTEXT ? reinterpret_cast<LPARAM>(text) : 0;
        EXPECT_EQ(send(c.message, c.w, l), c.expected) << std::hex << c.message << " " << c.w;
        if (c.text) {
            EXPECT_STREQ(text, c.text) << c.w;
        }
    }
    char shown[64];
    GetWindowText(combo, shown, sizeof shown);
    EXPECT_STREQ(shown, "\xC9" "dith - Third") << "the box's text is the line it shows";
    EXPECT_TRUE(dialog.told.empty()) << "choices the program makes are not told";

    platform::ClickLine(h, combo, 0);
    SetFocus(combo);
    h.KeyDown(combo, VK_DOWN);
    h.KeyUp(combo, VK_DOWN);
    EXPECT_EQ(dialog.told, (std::vector<std::pair<int, LRESULT>>{{CBN_SELCHANGE, 0}, {CBN_SELCHANGE, 1}}));
    EXPECT_FALSE(send(CB_GETDROPPEDSTATE)) << "choosing a line closes the list";

    send(CB_RESETCONTENT);
    EXPECT_EQ(send(CB_GETCOUNT), 0);
    EXPECT_EQ(send(CB_GETCURSEL), CB_ERR);
}

}  // namespace
