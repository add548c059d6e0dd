// Why a program cannot use the drive reaches the user: the device server's
// reason comes back with the failed open, for the player's message and for
// sorvane-cdstatus.
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "cdaudio/client/shared_drive.h"
#include "tests/cdaudio/server_folders.h"

namespace cdaudio {
namespace {

std::string StatusTool(const std::string& args) {
    auto tool = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "sorvane-cdstatus";
    std::string out;
    if (FILE* pipe = ::popen((tool.string() + " " + args + " 2>&1").c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

class CdioPermission : public ::testing::Test {
protected:
    void SetUp() override { root = ::testing::MakeServerFolders("cdperm-"); }
    void TearDown() override {
        if (auto info = SharedDriveInfo(); info && info->pid > 0) ::kill(info->pid, SIGKILL);
        UninstallDrive();
        std::filesystem::remove_all(root);
    }
    // Opens the device with these [CD] settings; the error and the reason.
    std::pair<DWORD, std::string> OpenWith(const std::string& settings) {
        std::ofstream(root / "home" / "platform.ini") << "[CD]\n" << settings << "Output=null\n";
        UseSharedDrive();
        MCI_OPEN_PARMS open;
        open.lpstrDeviceType = "CDAUDIO";
        DWORD result = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE | MCI_WAIT, &open);
        return {result, platform::MciOpenProblem()};
    }
    std::filesystem::path root;
};

// A write-only sysctl file stands in for a drive the user may not read: the
// kernel refuses to open it for reading even to root, where a file of mode
// 000 would open.
TEST_F(CdioPermission, AUserWhoMayNotOpenTheDriveIsToldByDeviceAndGroup) {
    const std::string device = "/proc/sys/vm/drop_caches";
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0) GTEST_SKIP() << device << " is not there";
    group* owner = getgrgid(info.st_gid);
    ASSERT_TRUE(owner);
    std::string group = std::string("group \"") + owner->gr_name + "\"";

    auto [result, why] = OpenWith("Driver=drive\nDevice=" + device + "\n");
    EXPECT_EQ(result, MCIERR_CANNOT_LOAD_DRIVER);
    EXPECT_NE(why.find("no permission to open CD-ROM drive \"" + device + "\""), std::string::npos) << why;
    EXPECT_NE(why.find(group), std::string::npos) << why;

    std::string said = StatusTool("");
    EXPECT_NE(said.find("cannot open the CD device (error " + std::to_string(MCIERR_CANNOT_LOAD_DRIVER) +
                        "): no permission to open CD-ROM drive \"" + device + "\""),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(group), std::string::npos) << said;
}

TEST_F(CdioPermission, AMissingDiscImageGivesItsReason) {
    auto image = (root / "home" / "gone.cue").string();
    auto [result, why] = OpenWith("Driver=image\nImage=" + image + "\n");
    EXPECT_EQ(result, MCIERR_CANNOT_LOAD_DRIVER);
    EXPECT_NE(why.find(image), std::string::npos) << why;
    EXPECT_NE(why.find("not found"), std::string::npos) << why;
}

// An open that succeeds leaves no reason behind.
TEST_F(CdioPermission, AnOpenThatWorksHasNoReason) {
    std::ofstream(root / "home" / "disc.sim") << "track 00:20\n";
    auto [result, why] = OpenWith("Driver=sim\nSim=" + (root / "home" / "disc.sim").string() + "\n");
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(why, "");
}

TEST(CdioDrives, TheStatusToolListsTheDrivesOrSaysThereAreNone) {
    std::string said = StatusTool("drives");
    EXPECT_TRUE(said == "no CD-ROM drive found\n" || said.rfind("drive: /dev/", 0) == 0) << said;
}

}  // namespace
}  // namespace cdaudio
