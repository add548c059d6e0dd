// Texts are Windows ANSI (code page 1252) on the programs' side, in both
// directions through the window layer.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/ansi.h"
#include "platform/harness.h"
#include "platform/window.h"

namespace {

TEST(AnsiText, EveryByteComesBackAndTheHighRangeHoldsItsTypography) {
    for (int b = 0; b < 256; ++b) {
        unsigned char back = 0;
        ASSERT_TRUE(platform::UnicodeToAnsi(platform::AnsiToUnicode(static_cast<unsigned char>(b)), back)) << b;
        EXPECT_EQ(back, b);
    }
    const std::pair<unsigned char, char32_t> known[] = {
        {0x80, U'€'}, {0x93, U'“'}, {0x94, U'”'}, {0x8A, U'Š'}, {0x9F, U'Ÿ'},
        {0x81, 0x81}, {0x9D, 0x9D},  // no character: the control character of the same number
        {0xE9, U'é'}, {'Q', U'Q'},
    };
    for (auto [byte, character] : known) EXPECT_EQ(platform::AnsiToUnicode(byte), character) << int(byte);
}

TEST(AnsiText, CharactersOutsideTheCodePageHaveNoByte) {
    unsigned char byte = 0;
    for (char32_t c : {char32_t{0x80}, char32_t{0x9F}, U'Ω', U'ő', U'\uFFFD', U'😀'})
        EXPECT_FALSE(platform::UnicodeToAnsi(c, byte)) << static_cast<unsigned>(c);
}

// Every byte survives a trip through UTF-8; text that is not strict UTF-8
// is told apart, so that a reader can take it as the code page instead.
TEST(AnsiText, Utf8BothWays) {
    std::string every;
    for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
    EXPECT_EQ(platform::AnsiFromUtf8(platform::Utf8FromAnsi(every)), every);
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xE9 \x80"},
        {"\xE6\x97\xA5\xF0\x9F\x98\x80", "??"},  // characters the code page lacks
        {"Caf\xE9", std::nullopt},                  // the code page itself
        {"\xC0\xAF", std::nullopt},                  // overlong
        {"\xED\xA0\x80", std::nullopt},              // a surrogate
        {"\xE2\x82", std::nullopt},                  // cut short
        {"", ""},
    };
    for (const auto& [utf8, ansi] : cases) EXPECT_EQ(platform::AnsiFromUtf8(utf8), ansi) << utf8;
}

class EditText : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dialog_.Create());
        ShowWindow(dialog_.Handle(), SW_SHOW);
        edit_ = GetDlgItem(dialog_.Handle(), 13);
        SetFocus(edit_);
    }
    std::string Text() const {
        char text[64] = "";
        GetWindowText(edit_, text, sizeof text);
        return text;
    }

    platform::Harness h_;
    TDialog dialog_{nullptr, "TestDlg"};
    HWND edit_ = 0;
};

TEST_F(EditText, TypedCharactersArriveAsTheirCodePageBytes) {
    h_.TypeUnicode(edit_, u"Café €5 “Q”");
    EXPECT_EQ(Text(), "Caf\xE9 \x80" "5 \x93Q\x94");
}

TEST_F(EditText, ACharacterTheCodePageCannotHoldIsRefused) {
    h_.TypeUnicode(edit_, u"AΩB😀C");
    EXPECT_EQ(Text(), "ABC");
}

// Set by the program, shown, typed after and read back: every byte of the
// high range, the five without a character included, survives unchanged.
TEST_F(EditText, TheHighRangeSurvivesAFieldTheUserEdits) {
    std::string high;
    for (int b = 0x80; b < 0xA0; ++b) high += static_cast<char>(b);
    SetWindowText(edit_, high.c_str());
    h_.KeyDown(edit_, VK_END);
    h_.Type(edit_, "x");
    EXPECT_EQ(Text(), high + "x");
    EXPECT_EQ(SendMessage(edit_, EM_GETMODIFY, 0, 0), TRUE);
}

}  // namespace
