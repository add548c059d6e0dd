// Where the programs keep their files when the environment is thin or
// hostile: never in a folder another user controls.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/folder_names.h"

namespace {

// Sets environment variables for one test and puts them back afterwards.
class Environment {
public:
    void Set(const char* name, std::optional<std::string> value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

class PlatformFolders : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "folders-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::filesystem::path root_;
    Environment env_;
};

TEST_F(PlatformFolders, WithoutHomeTheUserDatabaseGivesTheHomeFolder) {
    env_.Set("HOME", std::nullopt);
    env_.Set("SORVANE_HOME", std::nullopt);
    env_.Set("XDG_CONFIG_HOME", std::nullopt);
    env_.Set("XDG_DATA_HOME", std::nullopt);
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(platform::PlatformDirectory(), std::filesystem::path(user->pw_dir) / ".config" / "sorvane");
    EXPECT_EQ(platform::UserDataDirectory(), std::filesystem::path(user->pw_dir) / ".local" / "share" / "sorvane");
}

// The runtime folder's name is taken: by a folder open to others, or (when
// the tests run as root and can make one) by a folder of another user. The
// program says so by name and uses a private folder in its home instead.
TEST_F(PlatformFolders, ATakenRuntimeFolderIsToldAndReplacedByAPrivateOne) {
    env_.Set("XDG_RUNTIME_DIR", (root_ / "run").string());
    env_.Set("HOME", (root_ / "home").string());
    std::filesystem::create_directories(root_ / "run" / "sorvane");
    std::filesystem::create_directories(root_ / "home");
    ASSERT_EQ(::chmod((root_ / "run" / "sorvane").c_str(), 0777), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((root_ / "run" / "sorvane").c_str(), 65534, 65534), 0);
    }

    ::testing::internal::CaptureStderr();
    auto dir = platform::RuntimeDirectory();
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(dir, root_ / "home" / ".cache" / "sorvane" / "run");
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_NE(said.find((root_ / "run" / "sorvane").string()), std::string::npos) << said;
    EXPECT_NE(said.find(dir.string()), std::string::npos) << said;
}

// The folders carry the names the program gave, and its variables move
// them; the names before are the suite's, given to every test program.
TEST_F(PlatformFolders, TheProgramNamesItsFoldersAndTheirVariables) {
    const platform::FolderNames suite = platform::CurrentFolderNames();
    platform::UseFolderNames({"layer-example", "LAYER_EXAMPLE"});
    env_.Set("HOME", (root_ / "home").string());
    env_.Set("XDG_CONFIG_HOME", std::nullopt);
    env_.Set("XDG_DATA_HOME", (root_ / "data").string());
    env_.Set("XDG_RUNTIME_DIR", std::nullopt);
    env_.Set("LAYER_EXAMPLE_HOME", std::nullopt);
    env_.Set("LAYER_EXAMPLE_DATA_DIR", (root_ / "shipped").string());
    const std::string suiteHome = suite.variablePrefix + "_HOME";
    env_.Set(suiteHome.c_str(), (root_ / "not-ours").string());
    EXPECT_EQ(platform::PlatformDirectory(), root_ / "home" / ".config" / "layer-example");
    EXPECT_EQ(platform::UserDataDirectory(), root_ / "data" / "layer-example");
    EXPECT_EQ(platform::BundledDataDirectory(), root_ / "shipped");
    EXPECT_EQ(platform::PreferredRuntimeDirectory(), "/tmp/layer-example-" + std::to_string(::getuid()));
    env_.Set("LAYER_EXAMPLE_HOME", (root_ / "settings").string());
    EXPECT_EQ(platform::PlatformDirectory(), root_ / "settings");
    platform::UseFolderNames(suite);
    EXPECT_EQ(platform::PlatformDirectory(), root_ / "not-ours");
}

}  // namespace
