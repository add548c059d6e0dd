#include <gtest/gtest.h>

#include "platform/dialog_template.h"
#include "platform/winapi.h"

namespace {

TEST(DialogTemplate, ReadsDialogAndControls) {
    auto result = platform::ParseDialogTemplate(
        "# comment\n"
        "DIALOG MainDlg 27 28 248 177\n"
        "CLASS \"bordlg_sorvane\"\n"
        "CAPTION \"Sorvane\"\n"
        "STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX\n"
        "CONTROL 117 \"BorBtn\" \"&PLAY\" 9 10 32 20 WS_TABSTOP\n"
        "CONTROL 110 \"BorCheck\" \"Introscan\" 67 91 32 30 WS_TABSTOP | 0x1002\n"
        "CONTROL 510 \"STATIC\" \"line\\r\\nbreak \\\"q\\\"\" 0 159 124 9\n");
    ASSERT_TRUE(result.ok) << result.error;
    const auto& d = result.dialog;
    EXPECT_EQ(d.name, "MainDlg");
    EXPECT_EQ(d.className, "bordlg_sorvane");
    EXPECT_EQ(d.style, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    EXPECT_EQ(d.cx, 248);
    ASSERT_EQ(d.controls.size(), 3u);
    EXPECT_EQ(d.controls[1].style, WS_TABSTOP | 0x1002u);
    EXPECT_EQ(d.controls[2].text, "line\r\nbreak \"q\"");
    EXPECT_EQ(d.controls[0].x, 9);
}

TEST(DialogTemplate, FaultsNameTheLine) {
    struct Case { const char* text; const char* error; };
    const Case cases[] = {
        {"DIALOG D 0 0 10 10\nCONTROL 1 \"FancyButton\" \"x\" 0 0 1 1\n", "line 2: unknown control class \"FancyButton\""},
        {"DIALOG D 0 0 10 10\nSTYLE WS_POPUP | WS_SPARKLE\n", "line 2: bad style WS_SPARKLE"},
        {"CONTROL 1 \"BorBtn\" \"x\" 0 0 1 1\n", "line 1: the template must start with DIALOG"},
        {"DIALOG D 0 0 10\n", "line 1: DIALOG needs a name, a position and a size"},
        {"DIALOG D 0 0 10 10\nCAPTION \"open\n", "line 2: unterminated text"},
        {"", "line 0: no DIALOG statement"},
    };
    for (const auto& c : cases) {
        auto result = platform::ParseDialogTemplate(c.text);
        EXPECT_FALSE(result.ok) << c.text;
        EXPECT_EQ(result.error, c.error) << c.text;
    }
}

TEST(DialogTemplate, DialogUnitsAreTwoPixels) {
    EXPECT_EQ(platform::DialogUnitsToPixels(248), 496);
    EXPECT_EQ(platform::DialogUnitsToPixels(177), 354);
    EXPECT_EQ(platform::DialogUnitsToPixels(0), 0);
}

}  // namespace
