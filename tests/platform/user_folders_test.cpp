// The programs' start in the user's folders: shipped files read where they
// are installed, the copies earlier versions made cleared away, the user's
// own kept, and a broken folder named before anything starts.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/harness.h"
#include "platform/msgbox.h"
#include "platform/user_folders.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class UserFolders : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "start-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        cwd_ = fs::current_path();
        for (const char* name : {"SORVANE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "HOME", "SORVANE_DATA_DIR"})
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
        Set("SORVANE_HOME", root_ / "settings");
        Set("XDG_DATA_HOME", root_ / "share");
        Set("XDG_RUNTIME_DIR", root_ / "run");
        Set("HOME", root_ / "home");
        Set("SORVANE_DATA_DIR", root_ / "bundle");
        fs::create_directories(root_ / "run");
        ::chmod((root_ / "run").c_str(), 0700);
        Write(root_ / "bundle" / "SORVAND.FON", "shipped font");
        Write(root_ / "bundle" / "m0.bmp", "shipped picture");
        Write(root_ / "bundle" / "m1.bmp", "shipped picture 1");
        Write(root_ / "bundle" / "SORVAN.html", "shipped guide");
    }
    void TearDown() override {
        fs::current_path(cwd_);
        for (const char* name : {"SORVANE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "HOME", "SORVANE_DATA_DIR"})
            ::unsetenv(name);
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
        std::error_code error;
        fs::permissions(root_ / "share" / "sorvane", fs::perms::owner_all, error);
        fs::remove_all(root_);
    }
    static void Set(const char* name, const fs::path& value) { ::setenv(name, value.c_str(), 1); }
    fs::path Data() const { return root_ / "share" / "sorvane"; }

    static platform::UserFolderNeeds PlayerNeeds() {
        return {true, {"SORVAND.FON", "SORVAN.html"}, {"m0.bmp", "m1.bmp"}, true};
    }

    fs::path root_, cwd_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(UserFolders, AFreshHomeGetsNoCopiesAndTheProgramWorksInTheDataFolder) {
    EXPECT_EQ(platform::PrepareUserFolders(PlayerNeeds()), "");
    EXPECT_TRUE(fs::is_empty(root_ / "settings"));
    EXPECT_TRUE(fs::is_empty(Data()));
    EXPECT_EQ(fs::current_path(), Data());
    EXPECT_TRUE(fs::is_directory(root_ / "run" / "sorvane"));
}

// What an earlier version copied at its start: a copy with the shipped
// file's bytes goes, whatever its age; one that differs, or anything else
// under the name, is the user's and stays.
TEST_F(UserFolders, CopiesLeftAsTheyWereGoAndChangedOnesStay) {
    struct Case {
        fs::path file;
        std::string text;
        bool stays;
    };
    const Case cases[] = {
        {root_ / "settings" / "SORVAND.FON", "shipped font", false},
        {root_ / "settings" / "SORVAN.html", "my own notes in the guide", true},
        {Data() / "m0.bmp", "shipped picture", false},
        {Data() / "m1.bmp", "shipped picture 2", true},  // same size, other bytes
        {Data() / "m2.bmp", "shipped picture", true},    // not one the program names
    };
    for (const auto& c : cases) Write(c.file, c.text);
    fs::create_symlink(root_ / "bundle" / "m0.bmp", root_ / "settings" / "m0.bmp");
    fs::last_write_time(Data() / "m0.bmp", fs::last_write_time(root_ / "bundle" / "m0.bmp") - std::chrono::hours(24));

    EXPECT_EQ(platform::PrepareUserFolders(PlayerNeeds()), "");
    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(c.file), c.stays) << c.file;
        if (c.stays) {
            EXPECT_EQ(Read(c.file), c.text) << c.file;
        }
    }
    auto link = platform::UserFolderNeeds{true, {"m0.bmp"}, {}, false};
    EXPECT_EQ(platform::PrepareUserFolders(link), "");
    EXPECT_TRUE(fs::is_symlink(root_ / "settings" / "m0.bmp")) << "a link is not a copy";
    EXPECT_TRUE(fs::exists(root_ / "bundle" / "m0.bmp"));
}

// The shipped files are read in place; a picture of the user's own in the
// data folder stands in for the shipped one, and only a file does.
TEST_F(UserFolders, ShippedFilesAreReadInPlaceAndTheUsersPictureFirst) {
    EXPECT_EQ(platform::ResolveShippedFile("SORVAND.FON"), root_ / "bundle" / "SORVAND.FON");
    EXPECT_EQ(platform::ResolveShippedFile("/elsewhere/SORVAND.FON"), fs::path("/elsewhere/SORVAND.FON"));
    EXPECT_EQ(platform::PrepareUserFolders(PlayerNeeds()), "");
    EXPECT_EQ(platform::UserOrShippedFile("m0.bmp"), root_ / "bundle" / "m0.bmp");
    Write(Data() / "m0.bmp", "my picture");
    fs::create_directories(Data() / "m1.bmp");
    EXPECT_EQ(fs::absolute(platform::UserOrShippedFile("m0.bmp")), Data() / "m0.bmp");
    EXPECT_EQ(platform::UserOrShippedFile("m1.bmp"), root_ / "bundle" / "m1.bmp");
}

struct Broken {
    const char* name;       // the case, for the test's name
    const char* what;       // the folder as the message calls it
    const char* file;       // a file put where a folder belongs, under the root
    const char* named;      // the folder the message names, under the root
};

void PrintTo(const Broken& broken, std::ostream* out) { *out << broken.name; }

class BrokenFolder : public UserFolders, public ::testing::WithParamInterface<Broken> {};

// Nothing is started half-way: the program stays where it was started.
TEST_P(BrokenFolder, IsNamedWithItsProblemAndNothingStarts) {
    Write(root_ / GetParam().file, "in the way");
    auto problem = platform::PrepareUserFolders(PlayerNeeds());
    EXPECT_NE(problem.find(std::string("The ") + GetParam().what + " " + (root_ / GetParam().named).string()),
              std::string::npos)
        << problem;
    EXPECT_EQ(fs::current_path(), cwd_);
}

INSTANTIATE_TEST_SUITE_P(
    Start, BrokenFolder,
    ::testing::Values(Broken{"SettingsFolderIsAFile", "settings folder", "settings", "settings"},
                      Broken{"DataFolderIsAFile", "data folder", "share/sorvane", "share/sorvane"},
                      Broken{"DataFoldersParentIsAFile", "data folder", "share", "share/sorvane"}),
    [](const ::testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });

TEST_F(UserFolders, TheRuntimeFolderIsBrokenOnlyWhenTheHomeCannotStandIn) {
    Write(root_ / "run" / "sorvane", "in the way");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(platform::PrepareUserFolders(PlayerNeeds()), "");
    fs::current_path(cwd_);
    fs::remove_all(root_ / "home" / ".cache");
    Write(root_ / "home" / ".cache", "in the way too");
    auto problem = platform::PrepareUserFolders(PlayerNeeds());
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(problem.find("The runtime folder " + (root_ / "run" / "sorvane").string()), std::string::npos) << problem;
    EXPECT_EQ(fs::current_path(), cwd_);
    // The manager never opens the drive, so it starts all the same.
    EXPECT_EQ(platform::PrepareUserFolders({}), "");
}

// Permissions do not stop root, who runs the tests at times: a folder is
// made read-only here by the check the start asks.
class ReadOnlyFolder : public UserFolders {
protected:
    void MakeReadOnly(const fs::path& folder) {
        platform::SetFolderWriteCheck(
            [folder](const fs::path& asked) { return asked == folder ? std::string("Permission denied") : std::string(); });
    }
    void TearDown() override {
        platform::SetFolderWriteCheck({});
        UserFolders::TearDown();
    }
};

TEST_F(ReadOnlyFolder, ASettingsFolderWithoutWritePermissionIsNamed) {
    MakeReadOnly(root_ / "settings");
    auto problem = platform::PrepareUserFolders(PlayerNeeds());
    EXPECT_EQ(problem, "The settings folder " + (root_ / "settings").string() +
                           " cannot be used: it cannot be written (Permission denied).");
    EXPECT_EQ(fs::current_path(), cwd_);
}

// A data folder that can be read but not written: the program starts in it,
// knows it cannot save there, and changes nothing there.
TEST_F(ReadOnlyFolder, AReadOnlyDataFolderIsEnteredButNothingIsTakenFromIt) {
    Write(Data() / "m0.bmp", "shipped picture");
    MakeReadOnly(Data());
    EXPECT_EQ(platform::PrepareUserFolders(PlayerNeeds()), "");
    EXPECT_EQ(fs::current_path(), Data());
    EXPECT_FALSE(platform::DataFolderWritable());
    EXPECT_TRUE(fs::exists(Data() / "m0.bmp"));
    platform::SetFolderWriteCheck({});
    EXPECT_TRUE(platform::DataFolderWritable()) << "the test's check goes with what it made the start find";
}

// Said once at start by a program that asks for it (the manager), in the
// box and on stderr; the others start without a word.
TEST_F(ReadOnlyFolder, AReadOnlyDataFolderIsToldOnceWhenTheProgramAsks) {
    platform::Harness h;
    fs::create_directories(Data());
    MakeReadOnly(Data());
    for (bool tell : {false, true}) {
        h.ClearMessageBoxes();
        platform::UserFolderNeeds needs;
        needs.tellReadOnlyData = tell;
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(platform::EnterUserFolders(needs, "Catalorn"));
        std::string said = ::testing::internal::GetCapturedStderr();
        if (!tell) {
            EXPECT_TRUE(h.MessageBoxes().empty());
            EXPECT_EQ(said, "");
            continue;
        }
        const std::string notice = "The data folder " + Data().string() +
                                   " cannot be written (Permission denied).\nWhat it holds is shown, but changes cannot be saved.";
        ASSERT_EQ(h.MessageBoxes().size(), 1u);
        EXPECT_EQ(h.MessageBoxes()[0].text, notice);
        EXPECT_EQ(h.MessageBoxes()[0].caption, "Catalorn");
        EXPECT_EQ(h.MessageBoxes()[0].type, MB_ICONEXCLAMATION);
        EXPECT_EQ(said, "Catalorn: " + notice + "\n");
    }
}

// The folder's name is UTF-8 on stderr and code page 1252 in the box.
TEST_F(UserFolders, AProblemIsShownInAMessageBoxWithTheProgramsCaption) {
    platform::Harness h;
    Set("SORVANE_HOME", root_ / "R\xC3\xA9glages");
    Write(root_ / "R\xC3\xA9glages", "in the way");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(platform::EnterUserFolders(PlayerNeeds(), "Sorvane"));
    std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(h.MessageBoxes().size(), 1u);
    EXPECT_EQ(h.MessageBoxes()[0].caption, "Sorvane");
    EXPECT_EQ(h.MessageBoxes()[0].type, MB_ICONSTOP);
    EXPECT_EQ(h.MessageBoxes()[0].text, "The settings folder " + (root_ / "R\xE9glages").string() +
                                            " cannot be used: it is not a folder.");
    EXPECT_NE(said.find("Sorvane: The settings folder " + (root_ / "R\xC3\xA9glages").string()), std::string::npos)
        << said;
}

}  // namespace
