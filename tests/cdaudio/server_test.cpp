// The shared drive: programs reach one device server through the socket in a
// private runtime folder (one per test, so tests never share a server).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#include "cdaudio/cdaudio.h"
#include "cdaudio/client.h"
#include "cdaudio/server_paths.h"

namespace cdaudio {
namespace {

using namespace std::chrono_literals;

std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

std::map<std::string, std::string> Fields(const std::string& text) {
    std::map<std::string, std::string> fields;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (auto colon = line.find(": "); colon != std::string::npos) fields[line.substr(0, colon)] = line.substr(colon + 2);
    return fields;
}

class CdAudioServer : public ::testing::Test {
protected:
    void SetUp() override {
        // Short on purpose: a socket path must fit in 108 bytes.
        static int counter = 0;
        root = std::filesystem::temp_directory_path() / ("cdsrv-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(root / "home");
        std::filesystem::create_directories(root / "run");
        std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        ::setenv("SORVANE_HOME", (root / "home").c_str(), 1);
        ::setenv("SORVANE_CDSERVER_LINGER_MS", "300", 1);
        std::ofstream(root / "home" / "disc.sim") << "track 00:20\ntrack 00:01\ntrack 00:30\n";
        std::ofstream(root / "home" / "platform.ini")
            << "[CD]\nDriver=sim\nSim=" << (root / "home" / "disc.sim").string() << "\nOutput=null\n";
        UseSharedDrive();
        platform::SetMciNotifySink([this](HWND window, WPARAM code, UINT) {
            std::lock_guard lock(mutex);
            notes.push_back({window, code});
        });
        device = Open();
    }
    void TearDown() override {
        platform::SetMciNotifySink(nullptr);
        UninstallDrive();
        if (auto pid = ServerPid(); pid > 0) ::kill(pid, SIGKILL);
        std::filesystem::remove_all(root);
    }

    UINT Open() {
        MCI_OPEN_PARMS open;
        open.lpstrDeviceType = "CDAUDIO";
        EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE | MCI_WAIT, &open), 0u);
        return open.wDeviceID;
    }
    DWORD Status(DWORD item, DWORD* answer) {
        MCI_STATUS_PARMS status;
        status.dwItem = item;
        DWORD result = mciSendCommand(device, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &status);
        *answer = status.dwReturn;
        return result;
    }
    DWORD Play(DWORD flags, DWORD from, DWORD to = 0) {
        MCI_PLAY_PARMS play;
        play.dwCallback = 5;
        play.dwFrom = from;
        play.dwTo = to;
        return mciSendCommand(device, MCI_PLAY, flags, &play);
    }
    int ServerPid() {
        auto info = SharedDriveInfo();
        return info ? info->pid : 0;
    }
    std::string StatusTool(const std::string& args = "") {
        auto tool = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "sorvane-cdstatus";
        return RunCommand(tool.string() + " " + args + " 2>&1");
    }

    std::filesystem::path root;
    UINT device = 0;
    std::mutex mutex;
    std::vector<std::pair<HWND, WPARAM>> notes;
};

TEST_F(CdAudioServer, AnotherProcessSeesTheSameModePositionAndVolume) {
    ASSERT_EQ(Play(MCI_FROM, MCI_MAKE_TMSF(3, 0, 5, 0)), 0u);
    ASSERT_EQ(auxSetVolume(0, MAKELONG(0x4444, 0xCCCC)), MMSYSERR_NOERROR);
    auto other = Fields(StatusTool());
    DWORD mode = 0, position = 0;
    ASSERT_EQ(Status(MCI_STATUS_MODE, &mode), 0u);
    ASSERT_EQ(Status(MCI_STATUS_POSITION, &position), 0u);
    EXPECT_EQ(mode, MCI_MODE_PLAY);
    EXPECT_EQ(other["mode"], "play (526)");
    EXPECT_EQ(other["track"], "03");
    EXPECT_EQ(other["position"].substr(0, 4), "00:0");
    EXPECT_EQ(MCI_TMSF_TRACK(position), 3);
    EXPECT_EQ(other["volume"], "0x4444 0xCCCC");
    EXPECT_EQ(other["server pid"], std::to_string(ServerPid()));
    EXPECT_EQ(other["tracks"], "03");
    EXPECT_EQ(other["track 02 length"], "00:01:00");
    // And the other way round: the tool stops the drive this program sees.
    Fields(StatusTool("stop"));
    ASSERT_EQ(Status(MCI_STATUS_MODE, &mode), 0u);
    EXPECT_EQ(mode, MCI_MODE_STOP);
}

TEST_F(CdAudioServer, NotificationReachesTheCallbackWindowOfThisProcess) {
    ASSERT_EQ(Play(MCI_FROM | MCI_TO | MCI_NOTIFY, 2, 3), 0u);  // one second
    for (int i = 0; i < 1000 && notes.empty(); ++i) std::this_thread::sleep_for(10ms);  // generous: CI is busy
    std::lock_guard lock(mutex);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], std::make_pair(HWND{5}, WPARAM{MCI_NOTIFY_SUCCESSFUL}));
}

TEST_F(CdAudioServer, ProgramsStartingTogetherShareOneServer) {
    UninstallDrive();
    for (int i = 0; i < 500 && std::filesystem::exists(ServerSocketPath(root / "run" / "sorvane")); ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_FALSE(std::filesystem::exists(ServerSocketPath(root / "run" / "sorvane"))) << "the idle server stayed";
    auto first = std::async(std::launch::async, [this] { return Fields(StatusTool()); });
    auto second = std::async(std::launch::async, [this] { return Fields(StatusTool()); });
    auto a = first.get(), b = second.get();
    EXPECT_FALSE(a["server pid"].empty());
    EXPECT_EQ(a["server pid"], b["server pid"]);
}

TEST_F(CdAudioServer, AServerThatStopsAnsweringDoesNotHangTheProgram) {
    int pid = ServerPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    auto started = std::chrono::steady_clock::now();
    DWORD mode = 0;
    int failures = 0;
    for (int tick = 0; tick < 20; ++tick) failures += Status(MCI_STATUS_MODE, &mode) != 0;
    auto took = std::chrono::steady_clock::now() - started;
    ::kill(pid, SIGCONT);
    EXPECT_EQ(failures, 20);
    // One wait for the silent server and one for the restart, then the
    // remaining commands fail at once instead of waiting in turn.
    EXPECT_LT(took, 12s);
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(Status(MCI_STATUS_MODE, &mode), 0u) << "the drive is used again once it answers";
}

TEST_F(CdAudioServer, KilledServerFailsTheNextCommandCleanlyOrIsRestarted) {
    int pid = ServerPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    std::this_thread::sleep_for(50ms);
    auto started = std::chrono::steady_clock::now();
    DWORD mode = 0;
    DWORD result = Status(MCI_STATUS_MODE, &mode);
    EXPECT_TRUE(result == 0 || result == MCIERR_HARDWARE_GONE) << result;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
    ASSERT_EQ(Status(MCI_STATUS_MODE, &mode), 0u);  // the device id this program holds still works
    EXPECT_EQ(mode, MCI_MODE_STOP);
    EXPECT_NE(ServerPid(), pid);
}

TEST_F(CdAudioServer, MalformedAndOversizedRequestsAreDroppedAndTheServerLivesOn) {
    ServerConnection raw;
    ASSERT_TRUE(raw.Connect());
    std::vector<uint8_t> huge(64 * 1024, 0x41);
    auto valid = wire::EncodeRequest({wire::Kind::Ping, 0, 0, 0, {}});
    auto badKind = valid;
    badKind[6] = 99;
    EXPECT_TRUE(raw.SendRaw(huge.data(), huge.size()));
    EXPECT_TRUE(raw.SendRaw(valid.data(), 10));
    EXPECT_TRUE(raw.SendRaw(badKind.data(), badKind.size()));
    auto command = wire::EncodeRequest({wire::Kind::Command, 12345, MCI_PLAY, MCI_FROM, {}});
    EXPECT_TRUE(raw.SendRaw(command.data(), command.size()));  // an instance this connection does not own
    auto reply = raw.Call({wire::Kind::Ping, 0, 0, 0, {}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, wire::Kind::Reply);
    DWORD mode = 0;
    EXPECT_EQ(Status(MCI_STATUS_MODE, &mode), 0u);
}

TEST_F(CdAudioServer, SocketAndFolderAreOpenToTheirUserOnly) {
    struct stat folder {}, socket {};
    auto run = root / "run" / "sorvane";
    ASSERT_EQ(::stat(run.c_str(), &folder), 0);
    ASSERT_EQ(::stat(ServerSocketPath(run).c_str(), &socket), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(socket.st_mode & 0777, 0600u);
    EXPECT_TRUE(S_ISSOCK(socket.st_mode));
}

TEST_F(CdAudioServer, AuxiliaryDeviceIsOneCdAudioDeviceWithExactLevels) {
    ASSERT_EQ(auxGetNumDevs(), 1u);
    AUXCAPS caps;
    ASSERT_EQ(auxGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.wTechnology, AUXCAPS_CDAUDIO);
    EXPECT_STREQ(caps.szPname, "CD Audio");
    for (DWORD level : {0x00000000u, 0x1111EEEEu, 0xFFFF8000u}) {
        ASSERT_EQ(auxSetVolume(0, level), MMSYSERR_NOERROR);
        DWORD read = 0;
        ASSERT_EQ(auxGetVolume(0, &read), MMSYSERR_NOERROR);
        EXPECT_EQ(read, level);
    }
    DWORD untouched = 7;
    EXPECT_NE(auxGetVolume(1, &untouched), MMSYSERR_NOERROR);
    EXPECT_EQ(untouched, 7u);
}

}  // namespace
}  // namespace cdaudio
