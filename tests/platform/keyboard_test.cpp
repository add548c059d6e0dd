// The keyboard interface of dialogs: underlined letters and the tab order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/harness.h"
#include "platform/window.h"

namespace {

constexpr int IdName = 21, IdGo = 22, IdAuto = 23, IdRepeat = 24, IdOff = 25, IdPlain = 26, IdOne = 27;

class TKeys : public TDialog {
public:
    TKeys() : TDialog(nullptr, "KeysDlg") {}
    std::vector<int> clicks;

protected:
    void Command(int id, int code) override {
        if (code == BN_CLICKED) clicks.push_back(id);
    }
};

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dialog_.Create());
        ShowWindow(dialog_.Handle(), SW_SHOW);
        h_.Pump();
    }
    HWND Item(int id) const { return GetDlgItem(dialog_.Handle(), id); }
    std::string Text(int id) const {
        char text[64] = "";
        GetWindowText(Item(id), text, sizeof text);
        return text;
    }

    platform::Harness h_;
    TKeys dialog_;
};

struct LetterCase {
    const char* what;
    int focus;           // where the key is pressed
    bool alt;
    int key;
    std::vector<int> clicks;
    int focusAfter;
    const char* nameText;  // what the edit field holds afterwards
};

TEST_F(KeyboardTest, UnderlinedLettersAct) {
    const LetterCase cases[] = {
        {"bare letter on a button clicks its button", IdGo, false, 'G', {IdGo}, IdGo, ""},
        {"Alt+letter in an edit field clicks and types nothing", IdName, true, 'G', {IdGo}, IdName, ""},
        {"a bare letter in an edit field is text", IdName, false, 'G', {}, IdName, "g"},
        {"Alt+letter nobody answers still types nothing", IdName, true, 'Z', {}, IdName, ""},
        {"a label before an edit field moves the focus there", IdGo, true, 'N', {}, IdName, ""},
        {"a label before a check box focuses and clicks it", IdGo, true, 'R', {IdRepeat}, IdRepeat, ""},
        {"a digit", IdName, true, '1', {IdOne}, IdName, ""},
        {"a disabled button does not answer", IdGo, true, 'O', {}, IdGo, ""},
        {"\"&&\" underlines nothing", IdGo, true, 'P', {}, IdGo, ""},
        {"a label that shows \"&\" as it is underlines nothing", IdGo, true, 'X', {}, IdGo, ""},
    };
    for (const auto& c : cases) {
        SetDlgItemText(dialog_.Handle(), IdName, "");
        dialog_.clicks.clear();
        SetFocus(Item(c.focus));
        if (c.alt) {
            h_.AltKey(Item(c.focus), c.key);
        } else {
            h_.KeyDown(Item(c.focus), c.key);
            h_.KeyUp(Item(c.focus), c.key);
        }
        EXPECT_EQ(dialog_.clicks, c.clicks) << c.what;
        EXPECT_EQ(GetFocus(), Item(c.focusAfter)) << c.what;
        EXPECT_EQ(Text(IdName), c.nameText) << c.what;
    }
}

TEST_F(KeyboardTest, ACheckBoxThatChecksItselfTogglesByItsLetter) {
    h_.AltKey(dialog_.Handle(), 'A');
    EXPECT_EQ(IsDlgButtonChecked(dialog_.Handle(), IdAuto), 1u);
    h_.AltKey(dialog_.Handle(), 'A');
    EXPECT_EQ(IsDlgButtonChecked(dialog_.Handle(), IdAuto), 0u);
    EXPECT_EQ(dialog_.clicks, (std::vector<int>{IdAuto, IdAuto}));
}

TEST_F(KeyboardTest, TabFollowsTheTemplateOrderPastDisabledControls) {
    SetFocus(Item(IdName));
    std::vector<int> visited;
    for (int i = 0; i < 6; ++i) {
        h_.KeyDown(GetFocus(), VK_TAB);
        visited.push_back(GetDlgCtrlID(GetFocus()));
    }
    EXPECT_EQ(visited, (std::vector<int>{IdGo, IdAuto, IdRepeat, IdPlain, IdOne, IdName}));
    EXPECT_TRUE(dialog_.clicks.empty());
}

}  // namespace
