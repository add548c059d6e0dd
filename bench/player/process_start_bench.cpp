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
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/figures.h"
#include "bench/common/median.h"
#include "bench/common/sim_setting.h"
#include "cdaudio/wire/server_paths.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path ProgramBesideBench(const char* name) { return fs::read_symlink("/proc/self/exe").parent_path() / ".." / "bin" / name; }

// An X server of the bench's own, on a display number it picks itself.
class TPrivateX {
public:
    TPrivateX() {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            const std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        // Xvfb writes its display number once it accepts connections.
        char number[16] = {};
        for (std::size_t got = 0; got < sizeof number - 1;) {
            ssize_t n = ::read(ready[0], number + got, sizeof number - 1 - got);
            if (n <= 0 || number[got + static_cast<std::size_t>(n) - 1] == '\n') break;
            got += static_cast<std::size_t>(n);
        }
        ::close(ready[0]);
        if (number[0] >= '0' && number[0] <= '9') display_ = ":" + std::string(number, std::strcspn(number, "\n"));
    }
    ~TPrivateX() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Sees every top-level window mapped on the display.
class TMapWatcher {
public:
    explicit TMapWatcher(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(connection_)) return;
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        ok_ = true;
    }
    ~TMapWatcher() { xcb_disconnect(connection_); }
    bool Ok() const { return ok_; }

    // Waits up to ten seconds for a window whose name holds `title` to be
    // mapped; false when none is.
    bool WaitForWindow(const std::string& title) {
        const auto end = Clock::now() + std::chrono::seconds(10);
        pollfd x{xcb_get_file_descriptor(connection_), POLLIN, 0};
        while (Clock::now() < end) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                bool found = (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                             NameOf(reinterpret_cast<xcb_map_notify_event_t*>(event)->window).find(title) != std::string::npos;
                free(event);
                if (found) return true;
            }
            if (xcb_connection_has_error(connection_)) return false;
            ::poll(&x, 1, 100);
        }
        return false;
    }

private:
    std::string NameOf(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr);
        if (!reply) return {};
        std::string name(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        free(reply);
        return name;
    }

    xcb_connection_t* connection_;
    bool ok_ = false;
};

// From exec until the program's window is mapped; negative when it never is.
double StartToWindow(const fs::path& program, const std::string& title, TMapWatcher& watcher) {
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
    TPrivateX x;
    if (x.Display().empty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    setenv("DISPLAY", x.Display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    TMapWatcher watcher(x.Display());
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
