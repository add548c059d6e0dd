// The player started as a user starts it, from exec until its main window is
// mapped, against the window layer's example program started the same way:
// both on an X server of the bench's own (Xvfb), alternately, the player
// cold (no device server running, so it starts one) on a simulated disc.
// player_bench times the windows' construction inside one process; this
// adds what only a new process pays: loading the libraries, the toolkit's
// start, the device server's start and the first connection to it. Run it
// under dbus-run-session: a desktop has a session bus, and without one each
// program that asks for it tries to launch one first.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/figures.h"
#include "bench/common/median.h"
#include "bench/common/private_x.h"
#include "bench/common/sim_setting.h"
#include "cdaudio/wire/server_paths.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path ProgramBesideBench(const char* name) { return fs::read_symlink("/proc/self/exe").parent_path() / ".." / "bin" / name; }

// From exec until the program's window is mapped; negative when it never is.
double StartToWindow(const fs::path& program, const std::string& title, bench::TMapWatcher& watcher) {
    const auto start = Clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execl(program.c_str(), program.filename().c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    bool shown = watcher.WaitForWindow(title);
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return shown ? elapsed : -1;
}

// A cold start finds no device server: the one the last start brought up
// would stay a few seconds after its program, so it is ended (its process
// id is the socket's peer) and waited for until it lets go of its instance
// lock; its socket goes with it, as after a server that left by itself.
void EndTheServer() {
    const fs::path runtime = platform::RuntimeDirectory();
    const fs::path socket = cdaudio::ServerSocketPath(runtime);
    int lock = ::open(cdaudio::ServerLockPath(runtime).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return;
    for (const auto deadline = Clock::now() + std::chrono::seconds(10);
         ::flock(lock, LOCK_EX | LOCK_NB) != 0 && Clock::now() < deadline;) {
        int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        ucred peer{};
        socklen_t length = sizeof peer;
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.pid > 0)
            ::kill(peer.pid, SIGTERM);
        if (fd >= 0) ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    fs::remove(socket);
}

void BM_ColdStartToWindowMapped(benchmark::State& state) {
    bench::SimSetting setting("process_start_bench");
    bench::TPrivateX x;
    if (x.Display().empty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    setenv("DISPLAY", x.Display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    bench::TMapWatcher watcher(x.Display());
    if (!watcher.Ok()) {
        state.SkipWithError("cannot watch the X server");
        return;
    }
    const fs::path player = ProgramBesideBench("SORVAN"), example = ProgramBesideBench("platform-example");
    std::vector<double> players, examples;
    for (auto _ : state) {
        EndTheServer();
        players.push_back(StartToWindow(player, "Sorvane", watcher));
        examples.push_back(StartToWindow(example, "Window layer example", watcher));
        if (players.back() < 0 || examples.back() < 0) {
            state.SkipWithError("a window never came");
            return;
        }
    }
    state.counters["player_ms"] = bench::Median(players) * 1000;
    state.counters["example_ms"] = bench::Median(examples) * 1000;
    state.counters["ratio"] = bench::Median(players) / bench::Median(examples);
}
BENCHMARK(BM_ColdStartToWindowMapped)->Iterations(16)->Unit(benchmark::kMillisecond);

const bench::Figure figures[] = {
    {"BM_ColdStartToWindowMapped", "player_ms", bench::AtMost(300), "ms from exec to the player's window mapped, cold"},
    {"BM_ColdStartToWindowMapped", "ratio", bench::AtMost(1.2), "x the window layer's example program"},
};

}  // namespace

int main(int argc, char** argv) { return bench::RunAndReport(argc, argv, figures); }
