// What the player and the device server cost while nobody touches them, as
// a user has them: the player started on an X server of the bench's own
// (Xvfb) with the demo disc in the drive, named beforehand (so the CD info
// editor stays hidden), played to the null output, in private folders. Over IDLE_BENCH_SECONDS (30 unless set) the bench counts
// how often each process wakes (context switches of all its threads) and
// how much processor time it takes, in two cases: the disc stopped, and the
// disc playing. Run it under dbus-run-session (scripts/bench.sh does): a
// desktop has a session bus, and the player is on it as a media player.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <thread>

#include "bench/common/figures.h"
#include "bench/common/private_folder.h"
#include "bench/common/private_x.h"
#include "bench/idle/process_load.h"
#include "cdaudio/client/shared_drive_guard.h"
#include "cdaudio/wire/server_paths.h"
#include "platform/files.h"
#include "platform/mci.h"
#include "titledb/title_database.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path ProgramBesideBench(const char* name) { return fs::read_symlink("/proc/self/exe").parent_path() / ".." / "bin" / name; }

double MeasuredSeconds() {
    const char* given = std::getenv("IDLE_BENCH_SECONDS");
    double seconds = given ? std::atof(given) : 0;
    return seconds > 0 ? seconds : 30;
}

// A program run with its output thrown away; its process id, or -1.
pid_t Start(const fs::path& program, std::vector<std::string> arguments = {}) {
    std::vector<char*> argv{const_cast<char*>(program.filename().c_str())};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

void End(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// A private home, runtime and data folder with the demo disc as the drive,
// heard nowhere, and names looked up nowhere but in the private database.
struct TIdleFolders {
    bench::PrivateFolder folder{"idle_bench"};
    TIdleFolders() {
        const fs::path root = folder.path;
        fs::create_directories(root / "home");
        fs::create_directories(root / "run");
        fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
        setenv("SORVANE_HOME", (root / "home").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "share").c_str(), 1);
        const fs::path bundle = platform::BundledDataDirectory();
        std::ofstream(root / "home" / "platform.ini")
            << "[CD]\nDriver=image\nImage=" << (bundle / "demo" / "demo.cue").string() << "\nOutput=null\n";
        // Answered beforehand, as a user who said no: otherwise the player
        // asks, for the unknown disc, whether to look its names up online.
        std::ofstream(root / "home" / "SORVAN.INI") << "[Names]\nOnline=0\n";
        fs::copy_file(bundle / "SORVAND.FON", root / "home" / "SORVAND.FON");
        fs::current_path(root);
    }
    ~TIdleFolders() { fs::current_path(fs::temp_directory_path()); }
};

DWORD Status(UINT device, DWORD item) {
    MCI_STATUS_PARMS status;
    status.dwItem = item;
    status.dwTrack = 0;
    mciSendCommand(device, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &status);
    return status.dwReturn;
}

// Names the disc in the drive in the player's database, as a user does the
// first time: the player left open then has its editor hidden, as it is
// every day after. In a process of its own, which ends with its connection.
bool NameTheDisc() {
    pid_t pid = ::fork();
    if (pid == 0) {
        bool stored = false;
        {
            cdaudio::SharedDriveGuard drive;
            MCI_OPEN_PARMS open;
            open.lpstrDeviceType = "CDAUDIO";
            if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE | MCI_WAIT, &open) == 0) {
                MCI_SET_PARMS set;
                set.dwTimeFormat = MCI_FORMAT_TMSF;
                mciSendCommand(open.wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &set);
                BYTE tracks = LOBYTE(Status(open.wDeviceID, MCI_STATUS_NUMBER_OF_TRACKS));
                DWORD length = Status(open.wDeviceID, MCI_STATUS_LENGTH);
                MCI_GENERIC_PARMS close;
                mciSendCommand(open.wDeviceID, MCI_CLOSE, MCI_WAIT, &close);
                const fs::path data = platform::UserDataDirectory();
                std::error_code error;
                fs::create_directories(data, error);
                TTitleDatabase db;
                db.Init();
                if (tracks > 1 && db.Open((data / "SORVAN.RCD").c_str()) == 0) {
                    db.Find(TDiscKey{length, tracks});
                    db.SetSlot(0, "Demo Sessions");
                    db.SetSlot(tracks + 1u, "The Bench");
                    stored = db.Store();
                }
            }
        }
        ::_exit(stored ? 0 : 1);
    }
    int code = -1;
    ::waitpid(pid, &code, 0);
    return WIFEXITED(code) && WEXITSTATUS(code) == 0;
}

// The player's main window is "Sorvane" and a suffix for the drive's state;
// the CD info editor's caption starts with the program's name too.
bool IsMainCaption(const std::string& name) { return name == "Sorvane" || name.rfind("Sorvane (", 0) == 0; }
bool ShowsStop(const std::string& name) { return name == "Sorvane (Stop)"; }
bool ShowsPlaying(const std::string& name) { return IsMainCaption(name) && name != "Sorvane" && !ShowsStop(name); }

// The device server and the player, started and seen to come up; an error
// text when something did not.
class TIdleScene {
public:
    TIdleScene() {
        if (x_.Display().empty()) {
            error_ = "Xvfb did not start";
            return;
        }
        setenv("DISPLAY", x_.Display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        // Started here, so that the bench knows its process; the player
        // finds it running. It stays while the bench has it.
        server_ = Start(ProgramBesideBench("sorvane-cdserver"), {"--linger-ms", "3600000"});
        if (!WaitForServer()) {
            error_ = "the device server did not come up";
            return;
        }
        if (!NameTheDisc()) {
            error_ = "the disc could not be named in the player's database";
            return;
        }
        if (!watcher_.Ok()) {
            error_ = "cannot watch the X server";
            return;
        }
        player_ = Start(ProgramBesideBench("SORVAN"));
        window_ = watcher_.WaitForMapped(IsMainCaption);
        if (!window_) error_ = "the player's window never came";
        else if (!watcher_.WaitForName(window_, ShowsStop)) error_ = "the player never showed the disc stopped";
    }
    ~TIdleScene() {
        End(player_);
        End(server_);
    }

    // Plays the disc from track 1, as another program would command it,
    // and waits for the player to show it.
    bool PlayFromTrackOne() {
        pid_t pid = ::fork();
        if (pid == 0) {
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            const fs::path status = ProgramBesideBench("sorvane-cdstatus");
            ::execl(status.c_str(), "sorvane-cdstatus", "play", "1", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int code = -1;
        ::waitpid(pid, &code, 0);
        return WIFEXITED(code) && WEXITSTATUS(code) == 0 && watcher_.WaitForName(window_, ShowsPlaying);
    }

    const std::string& Error() const { return error_; }
    pid_t Player() const { return player_; }
    pid_t Server() const { return server_; }

private:
    bool WaitForServer() const {
        const fs::path socket = cdaudio::ServerSocketPath(platform::RuntimeDirectory());
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (!fs::exists(socket)) {
            if (Clock::now() > end || ::waitpid(server_, nullptr, WNOHANG) != 0) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    TIdleFolders folders_;
    bench::TPrivateX x_;
    bench::TMapWatcher watcher_{x_.Display()};
    pid_t server_ = -1;
    pid_t player_ = -1;
    xcb_window_t window_ = 0;
    std::string error_;
};

// Waits out what a start leaves running (the editor coming up, the first
// pictures, the names), then counts both processes for the measured time.
void Measure(benchmark::State& state, const TIdleScene& scene) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    bench::TLoadSince player(scene.Player()), server(scene.Server());
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(MeasuredSeconds()));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto playerThreads = player.Threads(), serverThreads = server.Threads();
    const bench::TThreadLoad p = bench::TLoadSince::Sum(playerThreads), s = bench::TLoadSince::Sum(serverThreads);
    if (!player.Alive() || ::waitpid(scene.Player(), nullptr, WNOHANG) != 0) {
        state.SkipWithError("the player ended while it was measured");
        return;
    }
    if (!server.Alive() || ::waitpid(scene.Server(), nullptr, WNOHANG) != 0) {
        state.SkipWithError("the device server ended while it was measured");
        return;
    }
    auto percent = [seconds](uint64_t ns) { return ns / 1e9 / seconds * 100; };
    // Where the wake-ups are, for whoever looks into the log.
    for (const auto* threads : {&playerThreads, &serverThreads}) {
        std::printf("%s threads:", threads == &playerThreads ? "player" : "server");
        for (const auto& [tid, load] : *threads)
            std::printf(" %s %.1f/s %.3f%%", load.name.c_str(), load.switches / seconds, percent(load.cpuNs));
        std::printf("\n");
    }
    state.counters["player_wakeups_per_s"] = p.switches / seconds;
    state.counters["server_wakeups_per_s"] = s.switches / seconds;
    state.counters["player_cpu_percent"] = percent(p.cpuNs);
    state.counters["server_cpu_percent"] = percent(s.cpuNs);
    state.counters["together_cpu_percent"] = percent(p.cpuNs + s.cpuNs);
}

void BM_DiscStopped(benchmark::State& state) {
    for (auto _ : state) {
        TIdleScene scene;
        if (!scene.Error().empty()) {
            state.SkipWithError(scene.Error().c_str());
            return;
        }
        Measure(state, scene);
    }
}
BENCHMARK(BM_DiscStopped)->Iterations(1)->Unit(benchmark::kSecond);

void BM_DiscPlaying(benchmark::State& state) {
    for (auto _ : state) {
        TIdleScene scene;
        if (!scene.Error().empty()) {
            state.SkipWithError(scene.Error().c_str());
            return;
        }
        if (!scene.PlayFromTrackOne()) {
            state.SkipWithError("the player never showed the disc playing");
            return;
        }
        Measure(state, scene);
    }
}
BENCHMARK(BM_DiscPlaying)->Iterations(1)->Unit(benchmark::kSecond);

const bench::Figure figures[] = {
    {"BM_DiscStopped", "player_wakeups_per_s", bench::AtMost(6), "wake-ups a second of the player, disc stopped"},
    {"BM_DiscStopped", "server_wakeups_per_s", bench::AtMost(0), "wake-ups a second of the device server, disc stopped"},
    {"BM_DiscStopped", "together_cpu_percent", bench::AtMost(0.03), "% of a core, player and server, disc stopped"},
    {"BM_DiscStopped", "player_cpu_percent", bench::NoGoal(), "% of a core, the player, disc stopped"},
    {"BM_DiscStopped", "server_cpu_percent", bench::NoGoal(), "% of a core, the server, disc stopped"},
    {"BM_DiscPlaying", "player_wakeups_per_s", bench::AtMost(12), "wake-ups a second of the player, demo playing"},
    {"BM_DiscPlaying", "player_cpu_percent", bench::AtMost(0.1), "% of a core, the player, demo playing"},
    {"BM_DiscPlaying", "server_wakeups_per_s", bench::NoGoal(), "wake-ups a second of the server, demo playing"},
    {"BM_DiscPlaying", "server_cpu_percent", bench::NoGoal(), "% of a core, the server, demo playing (null output)"},
};

}  // namespace

int main(int argc, char** argv) { return bench::RunAndReport(argc, argv, figures); }
