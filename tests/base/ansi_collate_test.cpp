// The sort key orders texts exactly as the system's comparison does.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "base/ansi_collate.h"

namespace {

int Sign(int x) { return (x > 0) - (x < 0); }

int KeyOrder(std::string_view a, std::string_view b) {
    std::string ka, kb;
    base::AppendAnsiSortKey(ka, a);
    base::AppendAnsiSortKey(kb, b);
    return Sign(ka.compare(kb));
}

TEST(AnsiCollate, KeysOrderAsTheComparison) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"", "", 0},
        {"", "a", -1},
        {"abc", "ABC", 0},
        {"abc", "abcd", -1},
        {"Eden", "\xC9" "dith", -1},        // base letters first: EDE before EDI
        {"Edith", "\xC9" "dith", -1},       // alike but for the accent: plain first
        {"\xE9" "dith", "\xC9" "DITH", 0},  // accented capitals fold too
        {"\xC9" "dith", "Edna", -1},
        {"\xC6ther", "AEther", 1},          // a ligature weighs as two letters, then sorts after them
        {"\xC6ther", "Aeon", 1},
        {"\xC6", "AE", 1},                 // ... even where it is the shorter text
        {"stra\xDF" "e", "STRASSE", 1},
        {"\x9C" "uvre", "OEUVRE", 1},       // the small ligature folds to its capital
        {"\xFF", "Y", 1},
        {"a b", "ab", -1},
        {"z", "\xC0", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(base::CompareAnsiNoCase(c.a, c.b)), c.order) << c.a << " : " << c.b;
        EXPECT_EQ(KeyOrder(c.a, c.b), c.order) << c.a << " : " << c.b;
        EXPECT_EQ(KeyOrder(c.b, c.a), -c.order) << c.b << " : " << c.a;
    }
}

// Short texts over the bytes where the two rounds of the comparison differ
// (letters of both cases, accented ones, ligatures, signs that fold to
// nothing), so that ties in the first round are common; then any bytes.
TEST(AnsiCollate, KeysOrderAsTheComparisonOnRandomTexts) {
    const std::string tricky = "aAeEsSyYoO \x80\x8A\x8C\x9A\x9C\x9F\xC0\xC6\xC9\xD7\xDE\xDF\xE0\xE6\xE9\xF7\xFE\xFF";
    std::mt19937 rng(7);
    auto text = [&](bool anyByte) {
        std::string t(rng() % 7, ' ');
        for (char& c : t) c = anyByte ? static_cast<char>(1 + rng() % 255) : tricky[rng() % tricky.size()];
        return t;
    };
    for (int i = 0; i < 40000; ++i) {
        bool anyByte = i % 4 == 0;
        std::string a = text(anyByte), b = text(anyByte);
        ASSERT_EQ(KeyOrder(a, b), Sign(base::CompareAnsiNoCase(a, b))) << '"' << a << "\" : \"" << b << '"';
    }
}

}  // namespace
