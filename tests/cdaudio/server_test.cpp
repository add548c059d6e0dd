// The shared drive: programs reach one device server through the socket in a
// private runtime folder (one per test, so tests never share a server).
#include <gtest/gtest.h>
#include <signal.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#include "cdaudio/client/client.h"
#include "base/msf.h"
#include "cdaudio/client/shared_drive.h"
#include "cdaudio/testing/test_drive.h"
#include "cdaudio/wire/server_paths.h"
#include "tests/common/within.h"
#include "tests/cdaudio/server_folders.h"
#include "tests/common/shell.h"

namespace cdaudio {
namespace {

using namespace std::chrono_literals;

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
        root = ::testing::MakeServerFolders("cdsrv-");
        std::ofstream(root / "home" / "disc.sim") << "track 00:20\ntrack 00:01\ntrack 00:30\n";
        std::ofstream(root / "home" / "platform.ini")
            << "[CD]\nDriver=sim\nSim=" << (root / "home" / "disc.sim").string() << "\nOutput=null\n";
        UseSharedDrive();
        platform::SetMciNotifySink([this](HWND window, WPARAM code, UINT) {
            std::lock_guard lock(mutex);
            notes.push_back({window, code});
            noted.notify_all();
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
    // A command that only the server can answer (a status is answered from
    // the program's mirror of the drive).
    DWORD Ask() {
        MCI_GETDEVCAPS_PARMS caps;
        caps.dwItem = MCI_GETDEVCAPS_CAN_EJECT;
        return mciSendCommand(device, MCI_GETDEVCAPS, MCI_GETDEVCAPS_ITEM | MCI_WAIT, &caps);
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
        return RunShell(tool.string() + " " + args + " 2>&1");
    }

    std::filesystem::path root;
    UINT device = 0;
    std::mutex mutex;
    std::condition_variable noted;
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
    // And the other way round: the tool stops the drive this program sees,
    // as soon as the server's word of it has reached this program's mirror.
    Fields(StatusTool("stop"));
    EXPECT_TRUE(Within(30s, [&] { return Status(MCI_STATUS_MODE, &mode) == 0 && mode == MCI_MODE_STOP; })) << mode;
}

// The status a program reads from its mirror is the one the server gives to
// a direct query, in every state the drive can be in, errors included, and
// the position is as exact: the same where the drive stands still, within a
// few sectors while it plays.
TEST_F(CdAudioServer, TheMirrorAnswersAsTheServerDoes) {
    ServerConnection raw;
    ASSERT_TRUE(raw.Connect());
    auto opened = raw.Call(wire::OpenRequest());
    ASSERT_TRUE(opened && opened->result == 0);
    const UINT remote = wire::OpenedInstance(*opened);
    for (DWORD format : {MCI_FORMAT_TMSF, MCI_FORMAT_MSF}) ASSERT_TRUE(raw.Call(wire::TimeFormatRequest(remote, format)));
    MCI_SET_PARMS msf;
    msf.dwTimeFormat = MCI_FORMAT_MSF;
    ASSERT_EQ(mciSendCommand(device, MCI_SET, MCI_SET_TIME_FORMAT, &msf), 0u);
    struct Answer {
        DWORD result = 0;
        DWORD value = 0;
    };
    auto direct = [&](DWORD flags, DWORD item, DWORD track) {
        MCI_STATUS_PARMS status{};
        status.dwItem = item;
        status.dwTrack = track;
        auto reply = raw.Call(wire::CommandRequest(remote, MCI_STATUS, flags, &status));
        EXPECT_TRUE(reply);
        if (!reply) return Answer{MCIERR_HARDWARE_GONE, 0};
        wire::ReadCommandReply(*reply, MCI_STATUS, &status);
        return Answer{reply->result, reply->result == 0 ? status.dwReturn : 0};
    };
    auto mirrored = [&](DWORD flags, DWORD item, DWORD track) {
        MCI_STATUS_PARMS status{};
        status.dwItem = item;
        status.dwTrack = track;
        DWORD result = mciSendCommand(device, MCI_STATUS, flags, &status);
        return Answer{result, result == 0 ? status.dwReturn : 0};
    };
    struct Query {
        const char* what;
        DWORD flags;
        DWORD item;
        DWORD track;
    };
    const Query queries[] = {
        {"mode", MCI_STATUS_ITEM, MCI_STATUS_MODE, 0},
        {"tracks", MCI_STATUS_ITEM, MCI_STATUS_NUMBER_OF_TRACKS, 0},
        {"length", MCI_STATUS_ITEM, MCI_STATUS_LENGTH, 0},
        {"track 2's length", MCI_STATUS_ITEM | MCI_TRACK, MCI_STATUS_LENGTH, 2},
        {"track 3's start", MCI_STATUS_ITEM | MCI_TRACK, MCI_STATUS_POSITION, 3},
        {"a track past the last", MCI_STATUS_ITEM | MCI_TRACK, MCI_STATUS_LENGTH, 4},
        {"track 0", MCI_STATUS_ITEM | MCI_TRACK, MCI_STATUS_POSITION, 0},
        {"an item the device does not know (5)", MCI_STATUS_ITEM, 5, 0},
        {"an item the device does not know (7)", MCI_STATUS_ITEM, 7, 0},
        {"no item", 0, MCI_STATUS_MODE, 0},
    };
    auto compare = [&](const char* state, uint32_t positionSlack) {
        SCOPED_TRACE(state);
        for (const Query& query : queries) {
            SCOPED_TRACE(query.what);
            Answer there = direct(query.flags, query.item, query.track);
            Answer here = mirrored(query.flags, query.item, query.track);
            EXPECT_EQ(here.result, there.result);
            EXPECT_EQ(here.value, there.value);
        }
        Answer there = direct(MCI_STATUS_ITEM, MCI_STATUS_POSITION, 0);
        Answer here = mirrored(MCI_STATUS_ITEM, MCI_STATUS_POSITION, 0);
        ASSERT_EQ(here.result, there.result);
        if (here.result != 0) return;
        int64_t serverFrames = cdtime::MsfToFrames(there.value), mirrorFrames = cdtime::MsfToFrames(here.value);
        std::printf("%s: the server says %lld, the mirror %lld sectors\n", state, static_cast<long long>(serverFrames),
                    static_cast<long long>(mirrorFrames));
        // Read after the direct answer, the mirror may only be ahead.
        EXPECT_GE(mirrorFrames, serverFrames - (positionSlack ? 1 : 0));
        EXPECT_LE(mirrorFrames, serverFrames + positionSlack);
    };
    compare("stopped", 0);
    ASSERT_EQ(Play(MCI_FROM, cdtime::FramesToMsf(21 * 75 + 30)), 0u);
    compare("playing", 3);
    std::this_thread::sleep_for(300ms);  // the mirror works the position out in between
    compare("playing on", 3);
    MCI_GENERIC_PARMS generic{};
    ASSERT_EQ(mciSendCommand(device, MCI_PAUSE, 0, &generic), 0u);
    compare("paused", 0);
    // A point-to-point play of a fifth of a second ends exactly at its end.
    ASSERT_EQ(Play(MCI_FROM | MCI_TO, cdtime::FramesToMsf(30 * 75), cdtime::FramesToMsf(30 * 75 + 15)), 0u);
    DWORD mode = 0;
    ASSERT_TRUE(Within(30s, [&] { return Status(MCI_STATUS_MODE, &mode) == 0 && mode == MCI_MODE_STOP; }, 5ms));
    compare("after a point-to-point play", 0);
    DWORD position = 0;
    ASSERT_EQ(Status(MCI_STATUS_POSITION, &position), 0u);
    EXPECT_EQ(position, cdtime::FramesToMsf(30 * 75 + 15));
}

// Two programs: a command of one shows in the other's mirror within one
// notification, which is read here as it arrives.
TEST_F(CdAudioServer, ACommandOfOneProgramShowsInAnothersMirror) {
    auto other = MakeSharedDrive();
    MCI_OPEN_PARMS open;
    open.lpstrDeviceType = "CDAUDIO";
    ASSERT_EQ(other->SendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE, &open), 0u);
    auto statusThere = [&](DWORD item) {
        MCI_STATUS_PARMS status{};
        status.dwItem = item;
        return other->SendCommand(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, &status) == 0 ? status.dwReturn
                                                                                           : DWORD{0xDEAD};
    };
    MCI_GENERIC_PARMS generic{};
    MCI_PLAY_PARMS play{};
    play.dwFrom = MCI_MAKE_TMSF(3, 0, 5, 0);
    struct Step {
        const char* what;
        std::function<DWORD()> command;
        DWORD mode;
    };
    const Step steps[] = {
        {"play", [&] { return mciSendCommand(device, MCI_PLAY, MCI_FROM, &play); }, MCI_MODE_PLAY},
        {"pause", [&] { return mciSendCommand(device, MCI_PAUSE, 0, &generic); }, MCI_MODE_PAUSE},
        {"resume", [&] { return mciSendCommand(device, MCI_PLAY, 0, &play); }, MCI_MODE_PLAY},
        {"stop", [&] { return mciSendCommand(device, MCI_STOP, 0, &generic); }, MCI_MODE_STOP},
    };
    std::chrono::microseconds longest{};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(step.command(), 0u);
        ASSERT_TRUE(Within(5s, [&] { return statusThere(MCI_STATUS_MODE) == step.mode; }, 100us));
        auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - sent);
        longest = std::max(longest, took);
        std::printf("%s seen by the other program %lld us after it was sent\n", step.what,
                    static_cast<long long>(took.count()));
        if (step.mode != MCI_MODE_PLAY) {
            DWORD here = 0;
            ASSERT_EQ(Status(MCI_STATUS_POSITION, &here), 0u);
            EXPECT_EQ(statusThere(MCI_STATUS_POSITION), here) << "a drive standing still stands at one place for all";
        }
    }
    std::printf("longest: %lld us\n", static_cast<long long>(longest.count()));
    other->SendCommand(open.wDeviceID, MCI_CLOSE, 0, nullptr);
}

// Voluntary context switches of a process's main thread: each time it slept
// and was woken.
long MainThreadWakeUps(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return -1;
}

// A program polling a stopped drive asks the server nothing: the server's
// loop stays asleep through a second of polls five times as fast as the
// player's.
TEST_F(CdAudioServer, PollingAStoppedDriveWakesNoServer) {
    const int pid = ServerPid();
    ASSERT_GT(pid, 0);
    DWORD mode = 0;
    ASSERT_EQ(Status(MCI_STATUS_MODE, &mode), 0u);
    const long before = MainThreadWakeUps(pid);
    ASSERT_GE(before, 0);
    int answered = 0;
    for (const auto end = std::chrono::steady_clock::now() + 1s; std::chrono::steady_clock::now() < end;) {
        DWORD position = 0;
        answered += Status(MCI_STATUS_MODE, &mode) == 0 && mode == MCI_MODE_STOP;
        answered += Status(MCI_STATUS_POSITION, &position) == 0;
        std::this_thread::sleep_for(5ms);
    }
    const long woken = MainThreadWakeUps(pid) - before;
    std::printf("%d status answers in a second, the server woke %ld times\n", answered, woken);
    EXPECT_GT(answered, 20);
    EXPECT_LE(woken, 5) << "every poll woke the server";
}

TEST_F(CdAudioServer, NotificationReachesTheCallbackWindowOfThisProcess) {
    ASSERT_EQ(Play(MCI_FROM | MCI_TO | MCI_NOTIFY, 2, 3), 0u);  // one second
    // The notification comes on the connection's reader thread.
    auto noted = [this] {
        std::lock_guard lock(mutex);
        return !notes.empty();
    };
    Within(30s, noted, 10ms);
    std::lock_guard lock(mutex);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], std::make_pair(HWND{5}, WPARAM{MCI_NOTIFY_SUCCESSFUL}));
}

TEST_F(CdAudioServer, ProgramsStartingTogetherShareOneServer) {
    UninstallDrive();
    Within(30s, [&] { return !std::filesystem::exists(ServerSocketPath(root / "run" / "sorvane")); });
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
    DWORD mode = 0;
    // The poll reads the mirror, which a stopped drive's server has no
    // reason to change, until a command finds the server silent.
    EXPECT_EQ(Status(MCI_STATUS_MODE, &mode), 0u);
    EXPECT_EQ(mode, static_cast<DWORD>(MCI_MODE_STOP));
    auto started = std::chrono::steady_clock::now();
    int failures = 0;
    for (int tick = 0; tick < 20; ++tick) failures += Ask() != 0;
    failures += Status(MCI_STATUS_MODE, &mode) != 0;
    auto took = std::chrono::steady_clock::now() - started;
    ::kill(pid, SIGCONT);
    EXPECT_EQ(failures, 21) << "a silent server's mirror is not trusted";
    // One wait for the silent server and one for the restart, then the
    // remaining commands fail at once instead of waiting in turn.
    EXPECT_LT(took, 12s);
    EXPECT_TRUE(Within(30s, [&] { return Status(MCI_STATUS_MODE, &mode) == 0; }, 100ms))
        << "the drive is used again once it answers";
}

// Whether a process has let go of its files: gone, or a zombie. A killed
// process does so only when the kernel gets round to its exit, which on a
// busy machine can take a while after the signal.
bool ProcessEnded(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    return !(stat >> field >> field >> field) || field == "Z" || field == "X";
}

// Killed at once, or killed after a call found it silent (the program then
// holds it for stalled): either way the next command fails cleanly or
// reaches a new server, and once the old one is gone the drive answers.
TEST_F(CdAudioServer, KilledServerFailsTheNextCommandCleanlyOrIsRestarted) {
    for (bool stalledFirst : {false, true}) {
        SCOPED_TRACE(stalledFirst ? "killed while stalled" : "killed");
        int pid = ServerPid();
        ASSERT_GT(pid, 0);
        DWORD mode = 0;
        if (stalledFirst) {
            ASSERT_EQ(::kill(pid, SIGSTOP), 0);
            EXPECT_EQ(Ask(), static_cast<DWORD>(MCIERR_HARDWARE_GONE));
        }
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        auto started = std::chrono::steady_clock::now();
        DWORD result = Status(MCI_STATUS_MODE, &mode);
        EXPECT_TRUE(result == 0 || result == MCIERR_HARDWARE_GONE) << result;
        EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
        Within(30s, [&] { return ProcessEnded(pid); });
        ASSERT_TRUE(ProcessEnded(pid));
        // The device id this program holds works again, on a new server. A
        // server just started by a call may miss that call's 500 ms on a busy
        // machine (the call then fails cleanly): the next ones reach it.
        DWORD answered = MCIERR_HARDWARE_GONE;
        Within(
            30s,
            [&] {
                answered = Status(MCI_STATUS_MODE, &mode);
                if (answered != 0) {
                    EXPECT_EQ(answered, static_cast<DWORD>(MCIERR_HARDWARE_GONE));
                }
                return answered == 0;
            },
            250ms);
        ASSERT_EQ(answered, 0u);
        EXPECT_EQ(mode, MCI_MODE_STOP);
        EXPECT_NE(ServerPid(), pid);
    }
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

// Door commands reach the drive through the server's media watcher, and the
// drive's report comes back as the mode every program sees.
TEST_F(CdAudioServer, TheTrayOpensAndClosesThroughTheServer) {
    auto door = [this](DWORD flag) {
        MCI_SET_PARMS set;
        return mciSendCommand(device, MCI_SET, flag | MCI_WAIT, &set);
    };
    auto modeBecomes = [this](auto wanted) {
        DWORD mode = 0;
        return Within(30s, [&] { return Status(MCI_STATUS_MODE, &mode) == 0 && wanted(mode); }, 10ms);
    };
    ASSERT_EQ(door(MCI_SET_DOOR_OPEN), 0u);
    EXPECT_TRUE(modeBecomes([](DWORD mode) { return mode == MCI_MODE_OPEN; }));
    EXPECT_EQ(Fields(StatusTool())["mode"].substr(0, 4), "open");
    ASSERT_EQ(door(MCI_SET_DOOR_CLOSED), 0u);
    EXPECT_TRUE(modeBecomes([](DWORD mode) { return mode == MCI_MODE_STOP; }));
    EXPECT_EQ(Play(MCI_FROM, MCI_MAKE_TMSF(1, 0, 0, 0)), 0u) << "the disc is back and plays";
}

// Each instance's time format lives in the server; a restarted server gets
// them back from the program, instance by instance.
TEST_F(CdAudioServer, AReconnectRestoresEachInstancesTimeFormat) {
    UINT second = Open();
    MCI_SET_PARMS set;
    set.dwTimeFormat = MCI_FORMAT_MSF;
    ASSERT_EQ(mciSendCommand(device, MCI_SET, MCI_SET_TIME_FORMAT, &set), 0u);
    auto position = [](UINT instance) {
        MCI_STATUS_PARMS status;
        status.dwItem = MCI_STATUS_POSITION;
        status.dwReturn = 0xDEAD;
        // A killed server may still hold its lock for a moment: the program
        // then finds the drive unreachable for a second before it tries again.
        if (Within(30s, [&] { return mciSendCommand(instance, MCI_STATUS, MCI_STATUS_ITEM, &status) == 0; }, 50ms))
            return status.dwReturn;
        return DWORD{0xDEAD};
    };
    DWORD msf = position(device), tmsf = position(second);
    ASSERT_NE(msf, tmsf);
    int pid = ServerPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    EXPECT_EQ(position(device), msf);
    EXPECT_EQ(position(second), tmsf);
    EXPECT_NE(ServerPid(), pid);
}

// A play's end notification arrives on the connection while this program's
// own calls go back and forth on it: every call gets its own answer and the
// notification reaches its window once.
TEST_F(CdAudioServer, ANotificationArrivingDuringCallsIsDeliveredAndNoAnswerIsMixedUp) {
    ASSERT_EQ(Play(MCI_FROM | MCI_TO | MCI_NOTIFY, 2, 3), 0u);
    auxSetVolume(0, 0x12345678);
    // Until the play ends, however fast or slow the calls go.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    bool noted = false;
    while (!noted && std::chrono::steady_clock::now() < deadline) {
        DWORD mode = 0, volume = 0;
        ASSERT_EQ(Status(MCI_STATUS_MODE, &mode), 0u);
        ASSERT_TRUE(mode == MCI_MODE_PLAY || mode == MCI_MODE_STOP) << mode;
        ASSERT_EQ(auxGetVolume(0, &volume), MMSYSERR_NOERROR);
        ASSERT_EQ(volume, 0x12345678u);
        std::lock_guard lock(mutex);
        noted = !notes.empty();
    }
    ASSERT_TRUE(noted);
    std::lock_guard lock(mutex);
    EXPECT_EQ(notes, (std::vector<std::pair<HWND, WPARAM>>{{5, MCI_NOTIFY_SUCCESSFUL}}));
}

// The device servers that run for this test's runtime folder, whatever
// started them.
std::vector<int> ServersOf(const std::filesystem::path& runtime) {
    std::vector<int> pids;
    std::string wanted = "XDG_RUNTIME_DIR=" + runtime.string();
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code error;
        auto exe = std::filesystem::read_symlink(entry.path() / "exe", error);
        if (error || exe.filename() != "sorvane-cdserver") continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
        std::string state;
        std::ifstream(entry.path() / "stat") >> state >> state >> state;
        if (state != "Z" && text.find(wanted + '\0') != std::string::npos) pids.push_back(std::stoi(name));
    }
    return pids;
}

int RawConnect(const std::filesystem::path& socket) {
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sectors into `track` of a TMSF position; 0 for a position in another track.
uint32_t Into(BYTE track, DWORD tmsf) { return MCI_TMSF_TRACK(tmsf) == track ? cdtime::TmsfFrames(tmsf) : 0; }

class CdAudioServerLife : public CdAudioServer {
protected:
    std::filesystem::path Run() const { return root / "run" / "sorvane"; }
    // Asks until the server answers; false when it never does.
    bool AnswersAgain() {
        return Within(30s, [&] { return Ask() == 0; }, 100ms);
    }
    // Kills the server and waits until it is gone and this program's drive
    // answers again, which it does on a new server; that server's mode.
    // `whileGone` runs once the old server has ended.
    DWORD KillAndReachTheNext(const std::function<void()>& whileGone = {}) {
        int pid = ServerPid();
        EXPECT_GT(pid, 0);
        EXPECT_EQ(::kill(pid, SIGKILL), 0);
        EXPECT_TRUE(Within(20s, [&] { return ProcessEnded(pid); }));
        if (whileGone) whileGone();
        // The mirror shows the old server's last state until this program's
        // connection has seen it close, which on a busy machine may be a
        // moment after the process ended: a call to the server is what
        // finds it gone.
        EXPECT_TRUE(Within(20s, [&] {
            int now = ServerPid();
            return now > 0 && now != pid;
        })) << "no new server answers";
        DWORD mode = 0;
        EXPECT_TRUE(Within(20s, [&] { return Status(MCI_STATUS_MODE, &mode) == 0; }));
        return mode;
    }
    // Waits until the play has moved to at least `sector` into `track`.
    void PlayReaches(BYTE track, uint32_t sector) {
        DWORD position = 0;
        ASSERT_TRUE(Within(20s, [&] { return Status(MCI_STATUS_POSITION, &position) == 0 && Into(track, position) >= sector; }));
    }
    bool NoteCame(std::pair<HWND, WPARAM> note) {
        std::unique_lock lock(mutex);
        return noted.wait_for(lock, 30s, [&] { return std::find(notes.begin(), notes.end(), note) != notes.end(); });
    }
    std::vector<std::pair<HWND, WPARAM>> Notes() {
        std::lock_guard lock(mutex);
        return notes;
    }
};

// The server this process started is told the stay the test asked for on
// its command line (the programs ask for none, so it keeps its own).
TEST_F(CdAudioServerLife, TheServerStartedIsToldTheStayAskedFor) {
    const int pid = ServerPid();
    ASSERT_GT(pid, 0);
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> words;
    for (std::string word; std::getline(cmdline, word, '\0');) words.push_back(word);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(std::filesystem::path(words[0]).filename(), "sorvane-cdserver");
    EXPECT_EQ(std::vector<std::string>(words.begin() + 1, words.end()), (std::vector<std::string>{"--linger-ms", "300"}));
}

// A stopped server with twenty programs starting at once: none starts a
// second server, and this program's polls fail quickly instead of
// freezing it; once the server goes on, the drive answers again.
TEST_F(CdAudioServerLife, AStalledServerStaysTheOnlyOneAndThePollKeepsGoing) {
    int pid = ServerPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    std::vector<std::future<std::string>> programs;
    for (int i = 0; i < 20; ++i) programs.push_back(std::async(std::launch::async, [this] { return StatusTool(); }));
    EXPECT_NE(Ask(), 0u) << "a stopped server cannot answer";
    std::chrono::steady_clock::duration longest{};
    DWORD mode = 0;
    for (int tick = 0; tick < 10; ++tick) {
        auto started = std::chrono::steady_clock::now();
        EXPECT_NE(Status(MCI_STATUS_MODE, &mode), 0u) << "a stopped server cannot answer";
        longest = std::max(longest, std::chrono::steady_clock::now() - started);
        std::this_thread::sleep_for(200ms);
    }
    int saidSo = 0;
    for (auto& program : programs) saidSo += program.get().find("does not answer") != std::string::npos;
    EXPECT_EQ(ServersOf(root / "run"), std::vector<int>{pid});
    std::printf("longest poll call while the server was stopped: %lld ms; %d of 20 programs said it does not answer\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()), saidSo);
    ::kill(pid, SIGCONT);
    EXPECT_TRUE(AnswersAgain());
    EXPECT_EQ(ServerPid(), pid);
}

// The connection made ahead, while a program builds its window, starts the
// server then; a program starting meanwhile waits for that server instead
// of starting a second, and the program's first open uses it.
TEST_F(CdAudioServerLife, AConnectionMadeAheadStartsTheOneServerTheFirstOpenUses) {
    UninstallDrive();
    Within(30s, [&] { return ServersOf(root / "run").empty(); });
    ASSERT_TRUE(ServersOf(root / "run").empty()) << "the idle server stayed";
    ConnectAhead();
    Within(30s, [&] { return !ServersOf(root / "run").empty(); }, 10ms);
    const std::vector<int> started = ServersOf(root / "run");
    ASSERT_EQ(started.size(), 1u) << "no server started before anything opened the drive";
    auto other = std::async(std::launch::async, [this] { return Fields(StatusTool()); });
    UseSharedDrive();
    device = Open();
    EXPECT_EQ(ServerPid(), started[0]);
    EXPECT_EQ(other.get()["server pid"], std::to_string(started[0]));
    EXPECT_EQ(ServersOf(root / "run"), started);
}

// The runtime folder removed under a running server: the next server
// starts in a new folder, and the old one leaves without touching the new
// socket, so exactly one server remains and it answers.
TEST_F(CdAudioServerLife, ARemovedRuntimeFolderLeavesOneServer) {
    int old = ServerPid();
    std::filesystem::remove_all(Run());
    ASSERT_TRUE(AnswersAgain());
    int now = ServerPid();
    EXPECT_NE(now, old);
    Within(30s, [&] { return ServersOf(root / "run").size() <= 1; }, 50ms);
    EXPECT_EQ(ServersOf(root / "run"), std::vector<int>{now});
    EXPECT_TRUE(std::filesystem::exists(ServerSocketPath(Run())));
    EXPECT_FALSE(StatusTool().empty());
    EXPECT_EQ(Fields(StatusTool())["server pid"], std::to_string(now));
}

// A server killed and started again keeps the CD volume and goes on
// behind the WAV output the killed one wrote.
TEST_F(CdAudioServerLife, AKilledServersVolumeAndWavOutputSurvive) {
    auto wav = root / "out.wav";
    std::ofstream(root / "home" / "platform.ini") << "[CD]\nDriver=sim\nSim=" << (root / "home" / "disc.sim").string()
                                                   << "\nOutput=wav\nWavFile=" << wav.string() << "\n";
    auto restart = [&] {
        int pid = ServerPid();
        ::kill(pid, SIGKILL);
        Within(30s, [&] { return ServersOf(root / "run").empty(); });
        return AnswersAgain();
    };
    auto playOneSecond = [&] {
        ASSERT_EQ(Play(MCI_FROM | MCI_TO, 2, 3), 0u);
        DWORD mode = MCI_MODE_PLAY;
        Within(60s, [&] { return Status(MCI_STATUS_MODE, &mode) == 0 && mode != MCI_MODE_PLAY; }, 50ms);
        std::this_thread::sleep_for(300ms);  // the last sectors reach the file
    };
    ASSERT_TRUE(restart());  // now writing the WAV file
    ASSERT_EQ(auxSetVolume(0, MAKELONG(0x3333, 0x9999)), MMSYSERR_NOERROR);
    playOneSecond();
    auto first = std::filesystem::file_size(wav);
    ASSERT_GT(first, 44u);
    ASSERT_TRUE(restart());
    DWORD volume = 0;
    ASSERT_EQ(auxGetVolume(0, &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, static_cast<DWORD>(MAKELONG(0x3333, 0x9999)));
    EXPECT_GE(std::filesystem::file_size(wav), first) << "the restart truncated the WAV file";
    playOneSecond();
    EXPECT_GT(std::filesystem::file_size(wav), first);
}

// A FIFO named as the simulated disc once held a new server right after it
// bound its socket, and every program said "no device server" until it was
// killed. Now the server answers and tells why it has no disc.
TEST_F(CdAudioServerLife, ASimFileThatIsAFifoLeavesTheServerAnswering) {
    std::filesystem::remove(root / "home" / "disc.sim");
    ASSERT_EQ(::mkfifo((root / "home" / "disc.sim").c_str(), 0600), 0);
    ::kill(ServerPid(), SIGKILL);
    Within(30s, [&] { return ServersOf(root / "run").empty(); });
    auto said = Fields(StatusTool());
    EXPECT_NE(said["server pid"], "") << "no device server";
    EXPECT_NE(said["error"].find("is not a regular file"), std::string::npos) << said["error"];
    EXPECT_TRUE(std::filesystem::is_fifo(root / "home" / "disc.sim"));
}

// A started server keeps none of its starter's descriptors and does not
// hold its starter's folder.
TEST_F(CdAudioServerLife, AStartedServerLeavesItsStartersFilesAndFolder) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);  // inheritable on purpose
    auto before = std::filesystem::current_path();
    std::filesystem::current_path(root / "home");
    ::kill(ServerPid(), SIGKILL);
    bool answered = AnswersAgain();
    std::filesystem::current_path(before);
    ASSERT_TRUE(answered);
    int pid = ServerPid();
    auto proc = std::filesystem::path("/proc") / std::to_string(pid);
    EXPECT_EQ(std::filesystem::read_symlink(proc / "cwd"), "/");
    struct stat ours {};
    ASSERT_EQ(::fstat(pipe[0], &ours), 0);
    std::string pipeName = "pipe:[" + std::to_string(ours.st_ino) + "]";
    for (const auto& fd : std::filesystem::directory_iterator(proc / "fd")) {
        std::error_code error;
        EXPECT_NE(std::filesystem::read_symlink(fd.path(), error).string(), pipeName) << fd.path();
    }
    ::close(pipe[0]);
    ::close(pipe[1]);
}

// Out of descriptors, the server cannot accept; it must wait rather than
// spin on the listener, and it serves again once descriptors are free.
TEST_F(CdAudioServerLife, AcceptFailuresDoNotSpin) {
    int pid = ServerPid();
    auto proc = std::filesystem::path("/proc") / std::to_string(pid);
    rlim_t open = static_cast<rlim_t>(std::distance(std::filesystem::directory_iterator(proc / "fd"), {}));
    rlimit saved{};
    ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, nullptr, &saved), 0);
    rlimit tight{open, saved.rlim_max};
    ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &tight, nullptr), 0);
    int waiting = RawConnect(ServerSocketPath(Run()));
    ASSERT_GE(waiting, 0);
    auto cpuTicks = [&] {
        std::ifstream stat(proc / "stat");
        std::string field;
        long ticks = 0;
        for (int i = 1; i <= 15 && stat >> field; ++i)
            if (i == 14 || i == 15) ticks += std::stol(field);
        return ticks;
    };
    long startTicks = cpuTicks();
    auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1500ms);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    double busy = static_cast<double>(cpuTicks() - startTicks) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds;
    std::printf("server CPU while out of descriptors: %.0f%%\n", busy * 100);
    EXPECT_LT(busy, 0.5) << "the server spins on a connection it cannot accept";
    std::ifstream log(ServerLogPath(Run()));
    std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &saved, nullptr), 0) << "the server ended; its log:\n" << said;
    ::close(waiting);
    EXPECT_TRUE(AnswersAgain());
}

// A client that sends and never reads fills its queue; the server drops it
// and goes on answering the others.
TEST_F(CdAudioServerLife, AClientThatNeverReadsIsDropped) {
    int greedy = RawConnect(ServerSocketPath(Run()));
    ASSERT_GE(greedy, 0);
    auto ping = wire::EncodeRequest({wire::Kind::Ping, 0, 0, 0, {}});
    // Keeps asking, never reading, until the server has had enough.
    bool dropped = false;
    int sent = 0;
    Within(
        30s,
        [&] {
            while (::send(greedy, ping.data(), ping.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) ++sent;
            dropped = errno != EAGAIN && errno != EWOULDBLOCK;
            return dropped;
        },
        10ms);
    EXPECT_TRUE(AnswersAgain());
    // What it still finds queued ends with the server closing the connection.
    uint8_t buffer[wire::kMaxPacket];
    for (int i = 0; i < 100000 && !dropped; ++i) {
        pollfd ready{greedy, POLLIN, 0};
        if (::poll(&ready, 1, 5000) <= 0) break;
        dropped = ::recv(greedy, buffer, sizeof buffer, 0) <= 0;
    }
    EXPECT_TRUE(dropped) << sent << " requests sent";
    ::close(greedy);
}

// A flood of bad requests leaves a line or two in the log, not one each.
TEST_F(CdAudioServerLife, BadRequestsAreLoggedWithARateLimit) {
    ServerConnection raw;
    ASSERT_TRUE(raw.Connect());
    uint8_t junk[7] = {1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 300; ++i) raw.SendRaw(junk, sizeof junk);
    ASSERT_TRUE(raw.Call({wire::Kind::Ping, 0, 0, 0, {}}));
    std::ifstream log(ServerLogPath(Run()));
    int lines = 0;
    for (std::string line; std::getline(log, line);) lines += line.find("malformed") != std::string::npos;
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 2);
}

// A program that cannot use the drive says what it found, not a guess: a
// server that holds its lock but refuses connections, one that exited (its
// last log line), one that is stopped (no answer in time).
TEST_F(CdAudioServerLife, AProgramThatCannotReachTheServerSaysWhatItFound) {
    int running = ServerPid();
    ASSERT_GT(running, 0);
    UninstallDrive();
    ::kill(running, SIGKILL);
    Within(30s, [&] { return ServersOf(root / "run").empty(); });

    {  // A living server (it holds the lock) with no listener on its socket.
        int lock = ::open(ServerLockPath(Run()).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_EQ(::flock(lock, LOCK_EX), 0);
        std::filesystem::remove(ServerSocketPath(Run()));
        int unbound = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, ServerSocketPath(Run()).c_str());
        ASSERT_EQ(::bind(unbound, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        std::string said = StatusTool();
        EXPECT_NE(said.find("refuses connections"), std::string::npos) << said;
        EXPECT_EQ(said.find("no device server"), std::string::npos) << said;
        ::close(unbound);
        ::close(lock);
        std::filesystem::remove(ServerSocketPath(Run()));
    }
    {  // A server that cannot run: its last words in the log are shown.
        auto fake = root / "home" / "fake-server";
        std::ofstream(fake) << "#!/bin/sh\necho 'sorvane-cdserver: starting' >> \"$XDG_RUNTIME_DIR/sorvane/cdserver.log\"\n"
                            << "echo 'sorvane: HOME is not set and the user database has no home folder' >> "
                            << "\"$XDG_RUNTIME_DIR/sorvane/cdserver.log\"\nexit 1\n";
        std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
        ::setenv("SORVANE_CDSERVER", fake.c_str(), 1);
        auto started = std::chrono::steady_clock::now();
        std::string said = StatusTool();
        auto took = std::chrono::steady_clock::now() - started;
        ::unsetenv("SORVANE_CDSERVER");
        EXPECT_NE(said.find("the CD device server exited: sorvane: HOME is not set"), std::string::npos) << said;
        EXPECT_LT(took, 4s) << "an exited server is seen before the start's time is up";
    }
    {  // A server program that is not there: told at once, by its name.
        const auto missing = root / "home" / "no-such-server";
        ::setenv("SORVANE_CDSERVER", missing.c_str(), 1);
        auto started = std::chrono::steady_clock::now();
        std::string said = StatusTool();
        auto took = std::chrono::steady_clock::now() - started;
        ::unsetenv("SORVANE_CDSERVER");
        EXPECT_NE(said.find("the CD device server cannot be started (" + missing.string() + "): No such file or directory"),
                  std::string::npos)
            << said;
        EXPECT_LT(took, 2s) << "a missing program is known without waiting for a server";
    }
    {  // A stopped server: no answer within the bound.
        UseSharedDrive();
        device = Open();
        int pid = ServerPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        std::string said = StatusTool();
        EXPECT_NE(Ask(), 0u);
        std::string here = ServerProblem();
        ::kill(pid, SIGCONT);
        EXPECT_NE(said.find("does not answer"), std::string::npos) << said;
        EXPECT_NE(here.find("does not answer within 500 ms"), std::string::npos) << here;
        EXPECT_TRUE(AnswersAgain());
        EXPECT_EQ(ServerProblem(), "") << "an answer clears it";
    }
}



// A server killed during play is followed by one that plays on: the program
// that started the play brings it back, from about where it had got to and
// to its own end, and the window that asked hears of that end. A program
// that only looks (the status tool, here the first to reach the new server)
// starts nothing. The earlier play, replaced before the kill, is not the one
// that comes back.
TEST_F(CdAudioServerLife, APlayGoesOnToItsOwnEndAndNotifiesItsWindow) {
    MCI_PLAY_PARMS earlier{6, MCI_MAKE_TMSF(1, 0, 1, 0), MCI_MAKE_TMSF(1, 0, 19, 0)};
    ASSERT_EQ(mciSendCommand(device, MCI_PLAY, MCI_FROM | MCI_TO | MCI_NOTIFY, &earlier), 0u);
    ASSERT_EQ(Play(MCI_FROM | MCI_TO | MCI_NOTIFY, MCI_MAKE_TMSF(3, 0, 2, 0), MCI_MAKE_TMSF(3, 0, 10, 0)), 0u);
    PlayReaches(3, 3 * 75);
    DWORD position = 0;
    ASSERT_EQ(Status(MCI_STATUS_POSITION, &position), 0u);
    const uint32_t seen = Into(3, position);
    const auto seenAt = std::chrono::steady_clock::now();

    int pid = ServerPid();
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(Within(20s, [&] { return ProcessEnded(pid); }));
    EXPECT_EQ(Fields(StatusTool())["mode"], "stop (525)") << "a program with no play of its own set the drive going";
    ASSERT_TRUE(AnswersAgain()) << "no new server answers";
    EXPECT_NE(ServerPid(), pid);
    DWORD mode = 0;
    ASSERT_EQ(Status(MCI_STATUS_MODE, &mode), 0u);
    EXPECT_EQ(mode, MCI_MODE_PLAY) << "the play did not come back";
    ASSERT_EQ(Status(MCI_STATUS_POSITION, &position), 0u);
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - seenAt);
    std::printf("play brought back %lld ms after it was last seen, at %u sectors into track 3 (seen at %u)\n",
                static_cast<long long>(since.count()), Into(3, position), seen);
    EXPECT_GE(Into(3, position), seen) << "it started over";
    EXPECT_LE(Into(3, position), seen + since.count() * 75 / 1000 + 75) << "it went on further than the time since";

    ASSERT_TRUE(NoteCame({5, MCI_NOTIFY_SUCCESSFUL})) << "the end of the play never reached its window";
    EXPECT_EQ(Notes(), (std::vector<std::pair<HWND, WPARAM>>{{6, MCI_NOTIFY_SUPERSEDED}, {5, MCI_NOTIFY_SUCCESSFUL}}));
    ASSERT_EQ(Status(MCI_STATUS_MODE, &mode), 0u);
    EXPECT_EQ(mode, MCI_MODE_STOP);
    ASSERT_EQ(Status(MCI_STATUS_POSITION, &position), 0u);
    EXPECT_EQ(position, static_cast<DWORD>(MCI_MAKE_TMSF(3, 0, 10, 0))) << "the play ended elsewhere than its own end";
}

// A paused play comes back paused where it stood (a moment's play places it
// there, as the player's own moves of a paused drive do), and nothing is
// notified again: the pause already ended the play's notification.
TEST_F(CdAudioServerLife, APauseStaysPausedWhereItStood) {
    ASSERT_EQ(Play(MCI_FROM | MCI_TO | MCI_NOTIFY, MCI_MAKE_TMSF(3, 0, 2, 0), MCI_MAKE_TMSF(3, 0, 20, 0)), 0u);
    PlayReaches(3, 3 * 75);
    MCI_GENERIC_PARMS pause{0};
    ASSERT_EQ(mciSendCommand(device, MCI_PAUSE, MCI_WAIT, &pause), 0u);
    ASSERT_TRUE(NoteCame({5, MCI_NOTIFY_ABORTED}));
    DWORD position = 0;
    ASSERT_EQ(Status(MCI_STATUS_POSITION, &position), 0u);
    const uint32_t pausedAt = Into(3, position);

    EXPECT_EQ(KillAndReachTheNext(), static_cast<DWORD>(MCI_MODE_PAUSE));
    ASSERT_EQ(Status(MCI_STATUS_POSITION, &position), 0u);
    EXPECT_GE(Into(3, position), pausedAt);
    EXPECT_LE(Into(3, position), pausedAt + 75) << "paused a second or more away from where it stood";
    EXPECT_EQ(Notes(), (std::vector<std::pair<HWND, WPARAM>>{{5, MCI_NOTIFY_ABORTED}}));
}

// Only the program whose play was running brings one back, and only onto
// the same disc: a play another program replaced, one this program stopped,
// and one whose disc was changed while no server ran all stay ended.
TEST_F(CdAudioServerLife, APlayThatWasReplacedStoppedOrOnAnotherDiscIsNotBroughtBack) {
    ASSERT_EQ(Play(MCI_FROM | MCI_NOTIFY, MCI_MAKE_TMSF(3, 0, 2, 0)), 0u);
    StatusTool("play 1");
    ASSERT_TRUE(NoteCame({5, MCI_NOTIFY_SUPERSEDED}));
    EXPECT_EQ(KillAndReachTheNext(), static_cast<DWORD>(MCI_MODE_STOP)) << "another program's play came back";

    ASSERT_EQ(Play(MCI_FROM, MCI_MAKE_TMSF(3, 0, 2, 0)), 0u);
    MCI_GENERIC_PARMS stop{0};
    ASSERT_EQ(mciSendCommand(device, MCI_STOP, MCI_WAIT, &stop), 0u);
    EXPECT_EQ(KillAndReachTheNext(), static_cast<DWORD>(MCI_MODE_STOP)) << "a stopped play came back";

    ASSERT_EQ(Play(MCI_FROM | MCI_NOTIFY, MCI_MAKE_TMSF(3, 0, 2, 0)), 0u);
    auto anotherDisc = [&] { std::ofstream(root / "home" / "disc.sim") << "track 00:20\ntrack 00:01\ntrack 00:31\n"; };
    EXPECT_EQ(KillAndReachTheNext(anotherDisc), static_cast<DWORD>(MCI_MODE_STOP)) << "the play came back on another disc";
    DWORD length = 0;
    ASSERT_EQ(Status(MCI_STATUS_LENGTH, &length), 0u);
    EXPECT_EQ(length, static_cast<DWORD>(MCI_MAKE_MSF(0, 52, 0))) << "the new server did not take the new disc";
}

}  // namespace
}  // namespace cdaudio
