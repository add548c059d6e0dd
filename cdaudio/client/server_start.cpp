// Finding the device server, and starting it when none runs: the start
// lock that keeps two programs from starting two servers, the spawn, and
// the wait for its socket, each bounded by a time.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cdaudio/client/client.h"
#include "cdaudio/client/server_reach.h"
#include "cdaudio/wire/server_paths.h"

namespace cdaudio {
using namespace reach;
namespace {

// Waits are bounded by a time, not a count of tries: a try may itself take
// up to 500 ms (a connect to a server whose queue is full), and many of
// them would add up to far longer than meant.
constexpr auto kStartTimeout = std::chrono::seconds(5);
// A killed server closes its socket a moment before its lock goes: a socket
// that refuses while the lock is held is watched this long before the
// server is taken for one that lives and refuses.
constexpr auto kLeaving = std::chrono::milliseconds(500);
using Clock = std::chrono::steady_clock;

std::mutex startMutex;
ServerStartOptions startOptions;  // what a server this process starts is told

ServerStartOptions StartOptions() {
    std::lock_guard lock(startMutex);
    return startOptions;
}

// A socket connected to the server, or -1 with the connect's errno in *error.
int TryConnect(const std::filesystem::path& path, int* error = nullptr) {
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (error) *error = fd < 0 ? errno : ENAMETOOLONG;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.string().size() >= sizeof address.sun_path) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    std::strcpy(address.sun_path, path.c_str());
    // Set before connecting: a server that stopped accepting fills its
    // backlog, and a connect without a time limit would then wait forever.
    timeval timeout{0, 500'000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (error) *error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

// Starts the server in a session of its own, so that it outlives the
// program that started it, from the root folder (the starter's working
// folder would otherwise stay busy and an unmount fail), with /dev/null as
// its standard files and no other descriptor of the starter's (they would
// keep the starter's files and sockets open for the server's life).
// Spawned rather than forked twice, so that a program that cannot be run
// is known at once instead of after the start's time limit. A thread waits
// for the server to end, so that it never stays this program's zombie.
// Returns 0, or the error that kept the program from running.
int StartServer(const std::string& program, const ServerStartOptions& options) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    ::posix_spawn_file_actions_addchdir_np(&actions, "/");
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDWR, 0);
    ::posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    std::vector<std::string> words{program};
    if (options.lingerMs) words.insert(words.end(), {"--linger-ms", std::to_string(*options.lingerMs)});
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int error = ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    if (error == 0) std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return error;
}

}  // namespace

void UseServerStartOptions(const ServerStartOptions& options) {
    std::lock_guard lock(startMutex);
    startOptions = options;
}

std::string ServerProgram() {
    if (const char* path = std::getenv("SORVANE_CDSERVER"); path && *path) return path;
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    for (auto candidate : {self / "sorvane-cdserver", platform::HelperProgramDirectory() / "sorvane-cdserver",
                           self.parent_path() / "bin" / "sorvane-cdserver"})
        if (!error && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    return "sorvane-cdserver";
}

namespace {

// Waits up to kStartTimeout for the lock; false when it cannot be had.
bool LockWithin(int fd) {
    const auto deadline = Clock::now() + kStartTimeout;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (Clock::now() >= deadline) return false;
        ::usleep(20'000);
    }
}

// Whether a server process holds the instance lock: it lives, whether or not
// it answers. Unknown (the lock cannot even be opened) counts as living, so
// that a program short of descriptors never starts a second server.
bool ServerLives(const std::filesystem::path& runtime) {
    int fd = ::open(ServerLockPath(runtime).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// Why a living server could not be connected to: its queue of waiting
// connections full (it is stopped or cannot accept), or no listener.
void SayNotConnecting(const std::filesystem::path& runtime, int error) {
    if (error == EAGAIN || error == ETIMEDOUT)
        Found(InFolder(runtime) + " is running but does not answer (no connection within 500 ms); no second server is started");
    else if (error == ECONNREFUSED || error == ENOENT)
        Found(InFolder(runtime) + " is running but refuses connections; no second server is started");
    else
        Found("cannot connect to " + InFolder(runtime) + ": " + std::strerror(error));
}

std::uintmax_t LogSize(const std::filesystem::path& runtime) {
    std::error_code error;
    auto size = std::filesystem::file_size(ServerLogPath(runtime), error);
    return error ? 0 : size;
}

// The last line the server wrote to its log after `from`; empty when none.
std::string LastLogLine(const std::filesystem::path& runtime, std::uintmax_t from) {
    std::ifstream log(ServerLogPath(runtime), std::ios::binary);
    log.seekg(static_cast<std::streamoff>(from));
    std::string line, last;
    while (std::getline(log, line))
        if (!line.empty()) last = line;
    return last.substr(0, 500);
}

// Starts a server and waits for its socket. A server that logs something
// and holds no instance lock has exited: its last line says why. (The lock
// is looked at only then, so that this program never holds it while a
// starting server tries to take it.)
int StartAndConnect(const std::filesystem::path& runtime) {
    auto socket = ServerSocketPath(runtime);
    const auto logged = LogSize(runtime);
    const std::string program = ServerProgram();
    if (int error = StartServer(program, StartOptions()); error != 0) {
        Found("the CD device server cannot be started (" + program + "): " + std::strerror(error));
        return -1;
    }
    int fd = -1;
    for (const auto deadline = Clock::now() + kStartTimeout; fd < 0 && Clock::now() < deadline;) {
        ::usleep(20'000);
        fd = TryConnect(socket);
        if (fd < 0 && LogSize(runtime) != logged && !ServerLives(runtime)) break;
    }
    if (fd >= 0) return fd;
    if (auto line = LastLogLine(runtime, logged); !line.empty() && !ServerLives(runtime))
        Found("the CD device server exited: " + line);
    else
        Found("the CD device server did not start within 5 s (" + program + ")");
    return -1;
}

}  // namespace

int ConnectOrStartServer(const std::filesystem::path& runtime) {
    if (runtime.empty()) {
        Found("no private runtime folder for the CD device server");
        return -1;
    }
    auto socket = ServerSocketPath(runtime);
    if (int fd = TryConnect(socket); fd >= 0) return fd;
    // Two programs starting at once: the start lock makes the second wait for
    // the first one's server instead of starting its own.
    int lock = ::open(ServerStartLockPath(runtime).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        Found("cannot reach " + InFolder(runtime) + ": " + std::strerror(errno));
        return -1;
    }
    int fd = -1;
    if (LockWithin(lock)) {
        int error = 0;
        fd = TryConnect(socket, &error);
        if (fd < 0 && (error == ECONNREFUSED || error == ENOENT))
            for (const auto deadline = Clock::now() + kLeaving; fd < 0 && Clock::now() < deadline && ServerLives(runtime);) {
                ::usleep(10'000);
                fd = TryConnect(socket, &error);
            }
        if (fd < 0 && ServerLives(runtime))
            SayNotConnecting(runtime, error);
        else if (fd < 0)
            fd = StartAndConnect(runtime);
    } else {
        Found(InFolder(runtime) + " is being started by another program that has not finished within 5 s");
    }
    ::close(lock);
    return fd;
}

}  // namespace cdaudio
