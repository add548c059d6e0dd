#include "cdaudio/client/client.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <iostream>

#include "cdaudio/wire/server_paths.h"

namespace cdaudio {
namespace {

// Long enough for a busy machine, short enough that a window polling the
// drive on its own thread does not freeze: a server that misses it counts
// as stalled, and the calls after it fail at once until its answer comes.
constexpr auto kReplyTimeout = std::chrono::milliseconds(500);
constexpr int kStartTimeoutMs = 5000;

int TryConnect(const std::filesystem::path& path) {
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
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
        ::close(fd);
        return -1;
    }
    return fd;
}

// Starts the server detached from this process (double fork), so it outlives
// the program that started it and never becomes its zombie.
// It leaves the starter's working folder, which it would otherwise keep busy
// (an unmount would fail), and closes every descriptor it inherited, which
// would otherwise keep the starter's files and sockets open for its life.
void StartServer(const std::string& program) {
    const char* argv[] = {program.c_str(), nullptr};
    pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        if (::fork() == 0) {
            if (::chdir("/") != 0) ::_exit(127);
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::close_range(STDERR_FILENO + 1, ~0U, 0);
            ::execvp(argv[0], const_cast<char* const*>(argv));
            ::_exit(127);
        }
        ::_exit(0);
    }
    if (child > 0) ::waitpid(child, nullptr, 0);
}

}  // namespace

std::string ServerProgram() {
    if (const char* path = std::getenv("SORVANE_CDSERVER"); path && *path) return path;
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    for (auto candidate : {self / "sorvane-cdserver", self.parent_path() / "bin" / "sorvane-cdserver"})
        if (!error && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    return "sorvane-cdserver";
}

namespace {

// Waits up to kStartTimeoutMs for the lock; false when it cannot be had.
bool LockWithin(int fd) {
    for (int waited = 0; waited < kStartTimeoutMs; waited += 20) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        ::usleep(20'000);
    }
    return false;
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

void SayNotAnswering(const std::filesystem::path& runtime) {
    static bool said = false;
    if (said) return;
    said = true;
    std::cerr << "sorvane: the CD device server in " << runtime.string()
              << " is running but does not answer; no second server is started\n";
}

}  // namespace

int ConnectOrStartServer(const std::filesystem::path& runtime) {
    if (runtime.empty()) return -1;
    auto socket = ServerSocketPath(runtime);
    if (int fd = TryConnect(socket); fd >= 0) return fd;
    // Two programs starting at once: the start lock makes the second wait for
    // the first one's server instead of starting its own.
    int lock = ::open(ServerStartLockPath(runtime).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return -1;
    int fd = -1;
    if (LockWithin(lock)) {
        fd = TryConnect(socket);
        if (fd < 0 && ServerLives(runtime)) {
            SayNotAnswering(runtime);
        } else if (fd < 0) {
            StartServer(ServerProgram());
            for (int waited = 0; fd < 0 && waited < kStartTimeoutMs; waited += 20) {
                ::usleep(20'000);
                fd = TryConnect(socket);
            }
        }
    }
    ::close(lock);
    return fd;
}

ServerConnection::~ServerConnection() { Disconnect(); }

bool ServerConnection::Connect() {
    Disconnect();
    fd_ = ConnectOrStartServer(platform::RuntimeDirectory());
    if (fd_ < 0) return false;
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
        std::lock_guard lock(mutex_);
        if (auto call = waiting_.find(packet->sequence); call != waiting_.end()) {
            call->second = std::move(packet);
            answered_.notify_all();
        } else {
            abandoned_.erase(packet->sequence);  // late, or no call's at all
        }
    }
    std::lock_guard lock(mutex_);
    broken_ = true;
    answered_.notify_all();
}

std::optional<wire::Reply> ServerConnection::Call(wire::Request request) {
    if (fd_ < 0) return std::nullopt;
    std::unique_lock lock(mutex_);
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
    std::optional<wire::Reply> answer = std::move(reply);
    waiting_.erase(request.sequence);
    if (!answer && !broken_) abandoned_.insert(request.sequence);
    return answer;
}

bool ServerConnection::Stalled() const {
    std::lock_guard lock(mutex_);
    return !abandoned_.empty() && !broken_;
}

bool ServerConnection::SendRaw(const void* data, size_t size) {
    return fd_ >= 0 && ::send(fd_, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}

}  // namespace cdaudio
