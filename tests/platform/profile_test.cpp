#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/profile.h"

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("profile_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        setenv("SORVANE_HOME", dir_.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    void Write(const std::string& text) { std::ofstream(dir_ / "TEST.INI") << text; }
    std::string Read() {
        std::ifstream in(dir_ / "TEST.INI");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path dir_;
};

TEST_F(ProfileTest, IntegersFollowTheOldRules) {
    Write("[Sorvane]\r\nplain=12\r\ntrailing=12abc\r\nnegative=-5\r\nplus=+7\r\nword=abc\r\nempty=\r\n"
          "spaced =  42 \r\n[Other]\r\nplain=99\r\n");
    struct Case { const char* section; const char* key; int expected; };
    const Case cases[] = {
        {"Sorvane", "plain", 12},   {"Sorvane", "trailing", 12}, {"Sorvane", "negative", -5},
        {"Sorvane", "plus", 7},     {"Sorvane", "word", 77},     {"Sorvane", "empty", 77},
        {"Sorvane", "spaced", 42},  {"SORVANE", "PLAIN", 12},    {"sorvane", "Missing", 77},
        {"Nowhere", "plain", 77},   {"Other", "plain", 99},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, 77, "TEST.INI"), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(GetPrivateProfileInt("Sorvane", "plain", 77, "MISSING.INI"), 77);
}

TEST_F(ProfileTest, StringsAreCutToTheBuffer) {
    Write("[s]\nname=Sorvane player\n");
    char buffer[8];
    EXPECT_EQ(GetPrivateProfileString("S", "NAME", "x", buffer, sizeof buffer, "TEST.INI"), 7u);
    EXPECT_STREQ(buffer, "Sorvane");
    GetPrivateProfileString("s", "none", "fallback", buffer, sizeof buffer, "TEST.INI");
    EXPECT_STREQ(buffer, "fallbac");
}

TEST_F(ProfileTest, WritesKeepEveryOtherLine) {
    Write("; my settings\r\n[Sorvane]\r\nXPosition=30\r\nCustom=keep me\r\n\r\n[Other]\r\nkey=1\r\n");
    EXPECT_TRUE(WritePrivateProfileString("sorvane", "xposition", "55", "TEST.INI"));
    EXPECT_TRUE(WritePrivateProfileString("Sorvane", "New key", "-3", "TEST.INI"));
    EXPECT_TRUE(WritePrivateProfileString("Fresh", "a", "b", "TEST.INI"));
    EXPECT_EQ(Read(),
              "; my settings\r\n[Sorvane]\r\nxposition=55\r\nCustom=keep me\r\nNew key=-3\r\n\r\n[Other]\r\nkey=1\r\n"
              "\r\n[Fresh]\r\na=b\r\n");
    EXPECT_EQ(GetPrivateProfileInt("Sorvane", "New key", 0, "TEST.INI"), -3);
}

TEST_F(ProfileTest, FirstWriteCreatesTheFileAndFailedWritesSaySo) {
    EXPECT_TRUE(WritePrivateProfileString("Sorvane", "Intro length", "5", "TEST.INI"));
    EXPECT_EQ(Read(), "[Sorvane]\r\nIntro length=5\r\n");
    std::ofstream(dir_ / "plain-file") << "x";  // a file where a folder should be
    std::string blocked = (dir_ / "plain-file" / "SORVAN.INI").string();
    EXPECT_FALSE(WritePrivateProfileString("Sorvane", "a", "1", blocked.c_str()));
    EXPECT_EQ(GetPrivateProfileInt("Sorvane", "a", 8, blocked.c_str()), 8);
}

TEST_F(ProfileTest, MalformedFilesReadAsDefaults) {
    Write(std::string("\0\0garbage[[[\n=novalue\n[unterminated\nkey=1\n", 40));
    EXPECT_EQ(GetPrivateProfileInt("unterminated", "key", 3, "TEST.INI"), 3);
    EXPECT_EQ(GetPrivateProfileInt("", "", 4, "TEST.INI"), 4);
}

}  // namespace
