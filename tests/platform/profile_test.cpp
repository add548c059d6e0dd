#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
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

// What a settings file is on disk, apart from its text, survives a write:
// a symbolic link that points to it, a folder that takes no new files. Its
// mode does not: the file holds the saver's password and is made private.
TEST_F(ProfileTest, WritesKeepLinksAndMakeTheFilePrivate) {
    Write("[ScreenSaver]\r\nPassword=KIC\r\n");
    for (auto mode : {0644, 0600, 0664}) {
        ASSERT_EQ(::chmod((dir_ / "TEST.INI").c_str(), static_cast<mode_t>(mode)), 0);
        EXPECT_TRUE(WritePrivateProfileString("Screen Saver.Vantrel", "PWProtected", "1", "TEST.INI"));
        struct stat st {};
        ASSERT_EQ(::stat((dir_ / "TEST.INI").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << std::oct << mode;
    }

    std::filesystem::create_directories(dir_ / "elsewhere");
    std::filesystem::rename(dir_ / "TEST.INI", dir_ / "elsewhere" / "real.ini");
    std::filesystem::create_symlink("elsewhere/real.ini", dir_ / "TEST.INI");
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver", "Password", "XYZ", "TEST.INI"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "TEST.INI"));
    EXPECT_EQ(Read(), "[ScreenSaver]\r\nPassword=XYZ\r\n\r\n[Screen Saver.Vantrel]\r\nPWProtected=1\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "elsewhere"), {}), 1) << "a temporary file was left";
}

// A link whose file is gone (kept in a dotfiles folder not yet filled) gets
// its file created where it points; the link stays a link.
TEST_F(ProfileTest, ADanglingLinkGetsItsFileCreated) {
    std::filesystem::create_directories(dir_ / "dotfiles");
    std::filesystem::create_symlink("dotfiles/control.ini", dir_ / "TEST.INI");
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", "PWProtected", 5, "TEST.INI"), 5);
    EXPECT_TRUE(WritePrivateProfileString("Screen Saver.Vantrel", "PWProtected", "1", "TEST.INI"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "TEST.INI"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "dotfiles" / "control.ini"));
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", "PWProtected", 5, "TEST.INI"), 1);
}

// Something other than a file in the settings file's place is neither read
// (a FIFO would block the reader) nor replaced.
TEST_F(ProfileTest, ATargetThatIsNoFileIsRefused) {
    ASSERT_EQ(::mkfifo((dir_ / "FIFO.INI").c_str(), 0600), 0);
    std::filesystem::create_directories(dir_ / "FOLDER.INI");
    for (const char* name : {"FIFO.INI", "FOLDER.INI"}) {
        EXPECT_EQ(GetPrivateProfileInt("Sorvane", "a", 3, name), 3) << name;
        EXPECT_FALSE(WritePrivateProfileString("Sorvane", "a", "1", name)) << name;
        EXPECT_EQ(platform::ProfileRefusal(name), "it is not a regular file") << name;
    }
    struct stat st {};
    ASSERT_EQ(::lstat((dir_ / "FIFO.INI").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2) << "a temporary file was left";
}

// The settings folder and the folders above it that the first write makes
// are private to the user.
TEST_F(ProfileTest, TheFirstWriteMakesAPrivateFolder) {
    setenv("SORVANE_HOME", (dir_ / "config" / "sorvane").c_str(), 1);
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver", "Password", "KIC", "CONTROL.INI"));
    for (auto folder : {dir_ / "config", dir_ / "config" / "sorvane"}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
}

TEST_F(ProfileTest, NewFilesArePrivateToTheirUser) {
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver", "Password", "KIC", "TEST.INI"));
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "TEST.INI").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

// A writable file in a folder that takes no new files is still written. Root
// may write anywhere, so the write runs as an ordinary user then.
TEST_F(ProfileTest, AWritableFileInAReadOnlyFolderIsWritten) {
    auto folder = dir_ / "locked";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "CONTROL.INI") << "[ScreenSaver]\r\nPassword=KIC\r\n";
    const uid_t nobody = 65534;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown((folder / "CONTROL.INI").c_str(), nobody, nobody), 0);
    }
    ::chmod(folder.c_str(), 0555);
    std::string file = (folder / "CONTROL.INI").string();
    pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(2);
        ::_exit(WritePrivateProfileString("Screen Saver.Vantrel", "PWProtected", "1", file.c_str()) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(folder.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", "PWProtected", 0, file.c_str()), 1);
    char password[21];
    GetPrivateProfileString("ScreenSaver", "Password", "", password, sizeof password, file.c_str());
    EXPECT_STREQ(password, "KIC");
}

// A program killed at any moment of a write leaves either the old file or
// the new one: the other keys are always there.
TEST_F(ProfileTest, AWriteKilledAtAnyMomentLeavesTheOtherKeys) {
    std::string text = "[ScreenSaver]\r\nPassword=KIC\r\n[Screen Saver.Vantrel]\r\n";
    for (int i = 0; i < 200; ++i) text += "Filler" + std::to_string(i) + "=" + std::string(40, 'x') + "\r\n";
    Write(text);
    for (int round = 0; round < 25; ++round) {
        pid_t child = ::fork();
        if (child == 0) {
            for (int n = 0;; ++n) WritePrivateProfileString("Screen Saver.Vantrel", "PWProtected", n % 2 ? "1" : "0", "TEST.INI");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300 + 397 * round % 4000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        char password[21];
        GetPrivateProfileString("ScreenSaver", "Password", "", password, sizeof password, "TEST.INI");
        ASSERT_STREQ(password, "KIC") << "round " << round;
        char filler[64];
        GetPrivateProfileString("Screen Saver.Vantrel", "Filler199", "", filler, sizeof filler, "TEST.INI");
        ASSERT_EQ(std::string(filler), std::string(40, 'x')) << "round " << round;
    }
}

// What another program following the old rules reads from the file's text:
// the value after the first '=', blanks around it dropped, then one pair of
// double quotes around it.
std::string OldRulesValue(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string value = line.substr(key.size() + 1);
        auto first = value.find_first_not_of(" \t"), last = value.find_last_not_of(" \t");
        value = first == std::string::npos ? "" : value.substr(first, last - first + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return value;
    }
    return "<missing>";
}

// Any value reads back exactly as it was written, by this reader and by any
// other that follows the same rules; a value that needs no quotes is
// written bare.
TEST_F(ProfileTest, EveryValueReadsBackAsWritten) {
    struct Case { const char* value; bool bare; };
    const Case cases[] = {
        {"KIC", true},           {"\"B}@RF^\"", false}, {"\"C{e", true},     {"9E:x7{~FP\"", true},
        {"\"", true},            {"\"\"", false},       {"\"\"\"", false}, {" lead", false},
        {"trail ", false},       {" both ", false},     {"\tTAB", false},    {"in side", true},
        {";FrsDq", true},        {"L+74WW;", true},     {"P;3GBJ224", true}, {"a ; b", true},
        {"; \"quoted\" ;", true}, {"\" ;\"", false},    {"=x=", true},       {"[x]", true},
        {"", true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WritePrivateProfileString("ScreenSaver", "Password", c.value, "TEST.INI")) << c.value;
        char buffer[64];
        GetPrivateProfileString("ScreenSaver", "Password", "<missing>", buffer, sizeof buffer, "TEST.INI");
        EXPECT_EQ(std::string(buffer), c.value);
        EXPECT_EQ(platform::ReadProfileString("ScreenSaver", "Password", "<missing>", "TEST.INI"), c.value);
        EXPECT_EQ(OldRulesValue(Read(), "Password"), c.value);
        EXPECT_EQ(Read().find("Password=" + std::string(c.value) + "\r\n") != std::string::npos, c.bare) << c.value;
    }
}

// A line break would end the value and make the rest a line of its own:
// such a value is refused and the file stays as it was.
TEST_F(ProfileTest, AValueWithALineBreakIsRefused) {
    Write("[ScreenSaver]\r\nPassword=KIC\r\n");
    for (const char* value : {"a\nb", "a\r\n[Screen Saver.Vantrel]\r\nPWProtected=0", "end\r"}) {
        EXPECT_FALSE(WritePrivateProfileString("ScreenSaver", "Password", value, "TEST.INI"));
        EXPECT_EQ(Read(), "[ScreenSaver]\r\nPassword=KIC\r\n");
    }
}

// A file far bigger than any settings file is neither read nor replaced.
TEST_F(ProfileTest, AHugeFileIsRefused) {
    std::string text = "[ScreenSaver]\r\nPassword=KIC\r\n; " + std::string((1 << 20) + 10, 'x') + "\r\n";
    Write(text);
    char password[21];
    GetPrivateProfileString("ScreenSaver", "Password", "none", password, sizeof password, "TEST.INI");
    EXPECT_STREQ(password, "none");
    EXPECT_FALSE(WritePrivateProfileString("ScreenSaver", "Password", "XYZ", "TEST.INI"));
    EXPECT_EQ(Read(), text);
}

}  // namespace
