// The password encoding, checked against the bytes the platform's other
// programs store for the same texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "saver/password.h"

using saver::ConditionalXor;
using saver::EncodePassword;

namespace {

std::string Encoded(const char* plain) {
    char text[64];
    std::strncpy(text, plain, sizeof text - 1);
    text[sizeof text - 1] = '\0';
    EncodePassword(text);
    return text;
}

TEST(EncodePassword, KnownTextsGiveTheirBytes) {
    EXPECT_EQ(Encoded("abc"), "\x6B\x69\x43");
    EXPECT_EQ(Encoded("ABC"), "\x6B\x69\x43") << "the case of letters never matters";
    EXPECT_EQ(Encoded(""), "");
}

bool Reserved(unsigned char b) {
    return b <= 0x20 || b == 0x3D || b == 0x5B || b == 0x5D || (b >= 0x7F && b <= 0x90) || (b >= 0x93 && b <= 0x9F);
}

// Typed letters, digits and signs (1 to 20 of them) give a code of the same
// length with no byte the settings file could not keep on its line.
TEST(EncodePassword, KeepsTheLengthAndAvoidsTheReservedBytes) {
    const std::string typeable = "abcdefghijklmnopqrstuvwxyz0123456789!#$%&'()*+,-./:;<>?@^_`{|}~\xe9\xfc";
    for (size_t length = 1; length <= 20; ++length) {
        for (size_t seed = 0; seed < typeable.size(); ++seed) {
            std::string plain;
            for (size_t i = 0; i < length; ++i) plain += typeable[(seed * 7 + i * 13) % typeable.size()];
            const std::string code = Encoded(plain.c_str());
            ASSERT_EQ(code.size(), length) << plain;
            for (unsigned char b : code) ASSERT_FALSE(Reserved(b)) << plain;
        }
    }
}

TEST(EncodePassword, TwentyCharactersAreEncodedWhole) {
    const std::string twenty = Encoded("abcdefghijklmnopqrst");
    ASSERT_EQ(twenty.size(), 20u);
    EXPECT_NE(Encoded("abcdefghijklmnopqrsu").back(), twenty.back());
    EXPECT_NE(Encoded("bbcdefghijklmnopqrst").front(), twenty.front()) << "the backward pass carries changes forward";
}

// The step leaves the byte alone exactly when the result would be reserved.
TEST(ConditionalXor, ReservedResultsLeaveTheByte) {
    struct Case {
        unsigned char x;
        unsigned v;
        unsigned char expected;
    };
    const Case cases[] = {
        {0x41, 0x41, 0x41},   // 0x00
        {0x41, 0x61, 0x41},   // 0x20, the top of the control range
        {0x41, 0x60, 0x21},   // 0x21, just above it
        {0x41, 0x7C, 0x41},   // 0x3D '='
        {0x41, 0x1A, 0x41},   // 0x5B '['
        {0x41, 0x1C, 0x41},   // 0x5D ']'
        {0x41, 0x1D, 0x5C},   // 0x5C between them
        {0x41, 0x3E, 0x41},   // 0x7F
        {0x41, 0xD1, 0x41},   // 0x90
        {0x41, 0xD0, 0x91},   // 0x91 is free
        {0x41, 0xD3, 0x92},   // 0x92 is free
        {0x41, 0xD2, 0x41},   // 0x93
        {0x41, 0xDE, 0x41},   // 0x9F
        {0x41, 0xE1, 0xA0},   // 0xA0 is free
        {0x41, 0x141, 0x41},  // only the low byte of v counts: 0x41
    };
    for (const auto& c : cases) {
        BYTE x = c.x;
        ConditionalXor(x, c.v);
        EXPECT_EQ(x, c.expected) << std::hex << "x " << int(c.x) << " v " << c.v;
    }
}

}  // namespace
