#include "cdaudio/client/client.h"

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
#include <future>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "cdaudio/wire/server_paths.h"

namespace cdaudio {
namespace {

// Long enough for a busy machine, short enough that a window polling the
// drive on its own thread does not freeze: a server that misses it counts
// as stalled, and the calls after it fail at once until its answer comes.
constexpr auto kReplyTimeout = std::chrono::milliseconds(500);
// Waits are bounded by a time, not a count of tries: a try may itself take
// up to 500 ms (a connect to a server whose queue is full), and many of
// them would add up to far longer than meant.
constexpr auto kStartTimeout = std::chrono::seconds(5);
// A killed server closes its socket a moment before its lock goes: a socket
// that refuses while the lock is held is watched this long before the
// server is taken for one that lives and refuses.
constexpr auto kLeaving = std::chrono::milliseconds(500);
using Clock = std::chrono::steady_clock;

std::mutex problemMutex;
std::string problem;      // what the last failure found
std::string problemSaid;  // the last one written to stderr

// Keeps what a failure found for ServerProblem and tells the user once, on
// stderr, rather than on every poll of the drive.
void Found(const std::string& what) {
    std::lock_guard lock(problemMutex);
    problem = what;
    if (what == problemSaid) return;
    problemSaid = what;
    std::cerr << "sorvane: " << what << "\n";
}

void Reached() {
    std::lock_guard lock(problemMutex);
    problem.clear();
}

std::mutex startMutex;
ServerStartOptions startOptions;  // what a server this process starts is told

ServerStartOptions StartOptions() {
    std::lock_guard lock(startMutex);
    return startOptions;
}

std::string InFolder(const std::filesystem::path& runtime) { return "the CD device server in " + runtime.string(); }

// Whether the server's end of the connection is closed. The reader learns
// it only once it is scheduled, which on a busy machine can be long after a
// killed server's files were closed; asking the socket itself keeps a dead
// server from being taken for a slow one.
bool PeerClosed(int fd) {
    pollfd hangup{fd, POLLRDHUP, 0};
    return ::poll(&hangup, 1, 0) > 0 && (hangup.revents & (POLLHUP | POLLRDHUP | POLLERR));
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

namespace {

// The connection ConnectAhead makes, until the program's first Connect
// takes it. Destroyed with the program's statics, which waits for a
// connection still being made.
struct TConnectionAhead {
    std::mutex mutex;
    std::filesystem::path runtime;
    std::future<int> fd;
};

TConnectionAhead& ConnectionAhead() {
    static TConnectionAhead ahead;
    return ahead;
}

// The socket made ahead for this runtime folder, when there is one.
std::optional<int> TakeConnectionAhead(const std::filesystem::path& runtime) {
    TConnectionAhead& ahead = ConnectionAhead();
    std::lock_guard lock(ahead.mutex);
    if (!ahead.fd.valid()) return std::nullopt;
    int fd = ahead.fd.get();
    if (ahead.runtime == runtime) return fd;
    if (fd >= 0) ::close(fd);
    return std::nullopt;
}

}  // namespace

void ConnectAhead() {
    TConnectionAhead& ahead = ConnectionAhead();
    std::lock_guard lock(ahead.mutex);
    if (ahead.fd.valid()) return;
    ahead.runtime = platform::RuntimeDirectory();
    if (ahead.runtime.empty()) return;
    ahead.fd = std::async(std::launch::async, [runtime = ahead.runtime] { return ConnectOrStartServer(runtime); });
}

std::string ServerProblem() {
    std::lock_guard lock(problemMutex);
    return problem;
}

ServerConnection::~ServerConnection() { Disconnect(); }

bool ServerConnection::Connect() {
    Disconnect();
    runtime_ = platform::RuntimeDirectory();
    auto ahead = TakeConnectionAhead(runtime_);
    fd_ = ahead ? *ahead : ConnectOrStartServer(runtime_);
    if (fd_ < 0) return false;
    ucred peer{};
    socklen_t size = sizeof peer;
    serverPid_ = ::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 ? peer.pid : 0;
    {
        std::lock_guard lock(mutex_);
        broken_ = false;
        waiting_.clear();
        abandoned_.clear();
    }
    reader_ = std::thread([this] { Read(); });
    return true;
}

// Shutting the socket down ends the reader's recv(); the reader is gone
// before the descriptor is closed, so it never reads a reused number.
void ServerConnection::Disconnect() {
    if (fd_ < 0) return;
    ::shutdown(fd_, SHUT_RDWR);
    if (reader_.joinable()) reader_.join();
    ::close(fd_);
    fd_ = -1;
    serverPid_ = 0;
}

void ServerConnection::Read() {
    uint8_t buffer[wire::kMaxPacket];
    for (;;) {
        ssize_t size = ::recv(fd_, buffer, sizeof buffer, 0);
        if (size < 0 && errno == EINTR) continue;
        if (size <= 0) break;
        auto packet = wire::DecodeReply(buffer, static_cast<size_t>(size));
        if (!packet) continue;  // malformed: dropped
        if (packet->kind == wire::Kind::Notify) {
            if (onNotify) onNotify(*packet);
            continue;
        }
        if (packet->kind == wire::Kind::State) {
            if (onState) onState(*packet);
            continue;
        }
        bool answered = false, recovered = false;
        {
            std::lock_guard lock(mutex_);
            if (auto call = waiting_.find(packet->sequence); call != waiting_.end()) {
                call->second = std::move(packet);
                answered = true;
            } else if (abandoned_.erase(packet->sequence) && abandoned_.empty()) {
                // The last late answer: the server answers again.
                recovered = true;
            }
        }
        if (recovered) Reached();
        // Woken with the lock still held, the caller would only run into it
        // and sleep a second time until this thread lets go.
        if (answered) answered_.notify_all();
    }
    {
        std::lock_guard lock(mutex_);
        broken_ = true;
    }
    answered_.notify_all();
    if (onClosed) onClosed();
}

std::optional<wire::Reply> ServerConnection::Call(wire::Request request) {
    if (fd_ < 0) return std::nullopt;
    std::unique_lock lock(mutex_);
    // A call that timed out may have been waiting on a server that was dying.
    if (!broken_ && !abandoned_.empty() && PeerClosed(fd_)) broken_ = true;
    if (broken_ || !abandoned_.empty()) return std::nullopt;
    // 0 is left to requests that expect no answer matched to them.
    if (++lastSequence_ == 0) ++lastSequence_;
    request.sequence = lastSequence_;
    auto& reply = waiting_[request.sequence];
    lock.unlock();
    auto bytes = wire::EncodeRequest(request);
    bool sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    lock.lock();
    if (!sent) broken_ = true;
    answered_.wait_for(lock, kReplyTimeout, [&] { return reply || broken_; });
    if (!reply && !broken_ && PeerClosed(fd_)) broken_ = true;
    std::optional<wire::Reply> answer = std::move(reply);
    waiting_.erase(request.sequence);
    bool closed = broken_;
    if (!answer && !closed) abandoned_.insert(request.sequence);
    lock.unlock();
    if (answer)
        Reached();
    else if (closed)
        Found(InFolder(runtime_) + " closed the connection without an answer");
    else
        Found(InFolder(runtime_) + " does not answer within 500 ms");
    return answer;
}

bool ServerConnection::Stalled() const {
    std::lock_guard lock(mutex_);
    return !abandoned_.empty() && !broken_;
}

bool ServerConnection::Closed() const {
    std::lock_guard lock(mutex_);
    return broken_;
}

bool ServerConnection::SendRaw(const void* data, size_t size) {
    return fd_ >= 0 && ::send(fd_, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}

}  // namespace cdaudio
