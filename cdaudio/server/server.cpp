#include "cdaudio/server/server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <optional>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "cdaudio/server/device_service.h"
#include "cdaudio/server/renderer.h"
#include "cdaudio/server/settings.h"
#include "cdaudio/wire/server_paths.h"
#include "safefile/safe_read.h"
#include "safefile/safe_write.h"

namespace cdaudio {
namespace {

// While a disc plays, the server wakes this often to hand the played sectors
// to the audio pump: each wake-up costs the main loop and the pump a pass,
// and the output buffers far more than one period (see pulse_output.cpp).
constexpr uint64_t kPlayTickMs = 100;
// Idle, it wakes only to notice that it may leave.
constexpr uint64_t kIdleTickMs = 200;
// How often a quiet server makes sure the socket's name still leads to it: a
// server whose name was taken can no longer be reached, so noticing a second
// late costs nothing, while a stat on every pass adds up over a long play.
constexpr uint64_t kSocketCheckMs = 1'000;

uint64_t NowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Called with the instance lock held: a socket file left at the path
// belongs to a server that is gone, and may be replaced.
int Listen(const std::filesystem::path& path) {
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.string().size() >= sizeof address.sun_path) return -1;
    std::strcpy(address.sun_path, path.c_str());
    ::unlink(path.c_str());
    mode_t old = ::umask(0177);
    int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::umask(old);
    if (bound != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Never waits: a client whose queue is full does not read its replies, and
// it must not hold up the others. False when the client is to be dropped.
bool Send(int fd, const wire::Reply& reply) {
    auto bytes = wire::EncodeReply(reply);
    ssize_t sent;
    do {
        sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(bytes.size());
}

// Takes a lock on a file in the runtime folder without waiting; -1 when it
// cannot be opened or another process holds it.
int TryLock(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The server's small state files in the runtime folder: written whole,
// read only when they are regular files.
constexpr safefile::WriteOptions PrivateFile{safefile::Links::Refuse, 0600};

std::string FirstLine(const std::filesystem::path& path) {
    std::string text = safefile::ReadWholeFile(path, 4096, safefile::Overlong::Truncate).value_or(std::string());
    return text.substr(0, text.find('\n'));
}

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> IdOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

// Says the first bad request at once, then at most one line a minute with
// the count, so a client that floods the server cannot fill the log.
class BadRequestLog {
public:
    void Note(ssize_t size, uint64_t now) {
        ++unsaid_;
        if (said_ != 0 && now - said_ < 60'000) return;
        std::cerr << "sorvane-cdserver: dropped " << unsaid_ << " malformed request(s), the last of " << size
                  << " bytes\n";
        said_ = now;
        unsaid_ = 0;
    }

private:
    uint64_t said_ = 0;
    uint64_t unsaid_ = 0;
};

// Plays the engine's sector ranges on the output, away from the lock that
// guards the engine, so a slow drive never delays a status answer.
class AudioPump {
public:
    AudioPump(Driver& driver, AudioOutput& output) : renderer_(driver, output), thread_([this] { Run(); }) {}
    ~AudioPump() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void Push(uint32_t from, uint32_t to, DWORD volume) {
        std::lock_guard lock(mutex_);
        // Past a few seconds of backlog the drive cannot keep up: skip ahead.
        while (!queue_.empty() && queued_ > 4 * kFramesPerSecond) {
            queued_ -= queue_.front().to - queue_.front().from;
            queue_.pop_front();
        }
        queue_.push_back({from, to, volume});
        queued_ += to - from;
        wake_.notify_one();
    }

private:
    struct Range {
        uint32_t from, to;
        DWORD volume;
    };
    void Run() {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            Range range = queue_.front();
            queue_.pop_front();
            queued_ -= range.to - range.from;
            lock.unlock();
            renderer_.Render(range.from, range.to, range.volume);
            lock.lock();
        }
    }
    Renderer renderer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Range> queue_;
    uint32_t queued_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

class Server {
public:
    explicit Server(const ServerOptions& options) : options_(options), service_(MakeHooks()) {}
    int Run();

private:
    DeviceService::Hooks MakeHooks();
    void LoadDrive();
    void RestoreVolume();
    void SaveVolume();
    void WatchMedia();
    void Accept(uint64_t now);
    void Receive(int fd, uint64_t now);
    void SendOutbox();
    void Drop(int fd);
    bool ShouldExit(uint64_t now, bool playing);
    uint64_t WaitMs(uint64_t now, std::optional<uint64_t> playEnds, bool accepting) const;
    bool SocketIsOurs() const;
    void Leave();

    ServerOptions options_;
    std::mutex mutex_;  // guards service_ and everything the engine touches
    DeviceService service_;
    std::unique_ptr<Driver> driver_;
    std::unique_ptr<AudioOutput> output_;
    std::unique_ptr<AudioPump> pump_;
    int listener_ = -1;
    int instanceLock_ = -1;  // held for the server's whole life
    std::optional<FileId> socketId_;
    uint64_t acceptPausedUntil_ = 0;
    BadRequestLog badRequests_;
    // Notifications made under the lock, sent once it is let go.
    std::vector<std::pair<int, wire::Reply>> outbox_;
    std::set<int> clients_;
    uint64_t idleSince_ = 0;
    std::condition_variable trayWake_;
    uint64_t trayAsked_ = 0;
    bool trayOpen_ = false, stopping_ = false;
};

DeviceService::Hooks Server::MakeHooks() {
    DeviceService::Hooks hooks;
    hooks.notify = [this](int fd, const wire::Reply& note) { outbox_.emplace_back(fd, note); };
    hooks.played = [this](uint32_t from, uint32_t to, DWORD volume) {
        if (pump_) pump_->Push(from, to, volume);
    };
    hooks.tray = [this](bool open) {
        trayOpen_ = open;
        ++trayAsked_;
        trayWake_.notify_all();
    };
    return hooks;
}

// The WAV file a server writes is named in the runtime folder until it
// leaves in good order; a server that finds the name there was started
// after a crash or a kill and goes on behind what the one before wrote.
void Server::LoadDrive() {
    DriveConfig config = ReadPlatformSettings();
    if (config.output == DriveConfig::Output::Wav) {
        std::string written = FirstLine(ServerWavPath(options_.runtimeDir));
        config.continueWav = !config.wavFile.empty() && written == config.wavFile;
        safefile::ReplaceFile(ServerWavPath(options_.runtimeDir), config.wavFile + "\n", PrivateFile);
    }
    auto loaded = LoadDriver(config);
    std::string note;
    output_ = OpenOutput(config, &note);
    if (!note.empty()) std::cerr << "sorvane-cdserver: " << note << "\n";
    std::string driver = "driver: " + (loaded.driver ? loaded.driver->Describe() : "none");
    std::string error;
    if (!loaded.driver) {
        std::cerr << "sorvane-cdserver: " << loaded.error << "\n";
        error = "\nerror: " + loaded.error;
    }
    driver_ = std::move(loaded.driver);
    service_.SetInfo([this, driver, error] { return driver + "\noutput: " + output_->Describe() + error; });
    service_.GetEngine().SetLoadFailed(!driver_);
    if (driver_) {
        service_.GetEngine().SetMedia(driver_->Media());
        pump_ = std::make_unique<AudioPump>(*driver_, *output_);
    }
}

// Polls the drive once a second and carries out tray moves; a snapshot taken
// while a tray move was asked for is stale and is not applied.
void Server::WatchMedia() {
    MediaSnapshot applied = driver_->Media();
    uint64_t done = 0;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        trayWake_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_ || trayAsked_ != done; });
        if (stopping_) return;
        uint64_t asked = trayAsked_;
        bool open = trayOpen_;
        lock.unlock();
        if (asked != done) driver_->SetTray(open);
        MediaSnapshot media = driver_->Media();
        lock.lock();
        done = asked;
        if (trayAsked_ != asked || media == applied) continue;
        applied = media;
        service_.GetEngine().AdvanceTo(NowMs());
        service_.GetEngine().SetMedia(media);
    }
}

void Server::RestoreVolume() {
    std::istringstream in(FirstLine(ServerVolumePath(options_.runtimeDir)));
    unsigned long volume = 0;
    if (in >> volume) service_.GetEngine().SetVolume(static_cast<DWORD>(volume));
}

void Server::SaveVolume() {
    // A volume not kept only costs the next restart its level.
    safefile::ReplaceFile(ServerVolumePath(options_.runtimeDir), std::to_string(service_.GetEngine().Volume()) + "\n",
                          PrivateFile);
}

void Server::Accept(uint64_t now) {
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        // Out of descriptors or memory, the connection stays queued and the
        // listener keeps reporting it: wait a little instead of spinning.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) acceptPausedUntil_ = now + 250;
        return;
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        return;
    }
    clients_.insert(fd);
}

void Server::Receive(int fd, uint64_t now) {
    uint8_t buffer[wire::kMaxPacket];
    ssize_t size = ::recv(fd, buffer, sizeof buffer, MSG_TRUNC | MSG_DONTWAIT);
    if (size < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (size <= 0) return Drop(fd);
    auto request = static_cast<size_t>(size) <= sizeof buffer ? wire::DecodeRequest(buffer, static_cast<size_t>(size))
                                                              : std::nullopt;
    if (!request) return badRequests_.Note(size, now);
    wire::Reply reply;
    {
        std::lock_guard lock(mutex_);
        service_.GetEngine().AdvanceTo(NowMs());
        reply = service_.Handle(fd, *request);
        reply.sequence = request->sequence;
        if (request->kind == wire::Kind::AuxSetVolume && reply.result == 0) SaveVolume();
    }
    if (!Send(fd, reply)) Drop(fd);
}

void Server::SendOutbox() {
    std::vector<std::pair<int, wire::Reply>> notes;
    {
        std::lock_guard lock(mutex_);
        notes.swap(outbox_);
    }
    for (const auto& [fd, note] : notes)
        if (clients_.count(fd) && !Send(fd, note)) Drop(fd);
}

void Server::Drop(int fd) {
    if (!clients_.count(fd)) return;
    std::lock_guard lock(mutex_);
    service_.Disconnected(fd);
    clients_.erase(fd);
    ::close(fd);
}

// Whether the name in the runtime folder still leads to this server's
// socket: a removed and recreated folder may hold another server's.
bool Server::SocketIsOurs() const { return socketId_ && IdOf(ServerSocketPath(options_.runtimeDir)) == socketId_; }

// Gives up the name and then the instance lock, in this order, so that a
// program that finds no socket also finds the lock free and may start the
// next server.
void Server::Leave() {
    if (SocketIsOurs()) ::unlink(ServerSocketPath(options_.runtimeDir).c_str());
    socketId_.reset();
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
    if (instanceLock_ >= 0) ::close(instanceLock_);
    instanceLock_ = -1;
}

// Leaves only while holding the start lock, so a client that is about to
// connect either finds this server still listening or starts a new one.
// `playing` is read by the caller under the lock: the media watcher changes
// the engine under it at any moment.
bool Server::ShouldExit(uint64_t now, bool playing) {
    bool busy = !clients_.empty() || playing;
    if (busy || idleSince_ == 0) idleSince_ = now;
    if (busy || now - idleSince_ < static_cast<uint64_t>(options_.lingerMs)) return false;
    // The runtime folder is gone (the session ended): nobody can reach this
    // server any more, so it must not wait for a lock it can never take.
    if (!std::filesystem::exists(options_.runtimeDir)) return true;
    // A program that is starting a server holds the start lock: it found no
    // socket a moment ago, so stay and let it connect.
    int start = TryLock(ServerStartLockPath(options_.runtimeDir));
    if (start < 0) return false;
    pollfd pending{listener_, POLLIN, 0};
    bool waiting = ::poll(&pending, 1, 0) > 0;
    if (!waiting) {
        ::unlink(ServerWavPath(options_.runtimeDir).c_str());
        Leave();
    }
    ::close(start);
    return !waiting;
}

// How long the main loop may wait for a request: a playing disc is advanced
// once a period, and at the very millisecond its play ends so that the
// notification leaves at once; a paused accept is tried again when its pause
// is over.
uint64_t Server::WaitMs(uint64_t now, std::optional<uint64_t> playEnds, bool accepting) const {
    uint64_t wait = kIdleTickMs;
    if (playEnds) wait = std::min({wait, kPlayTickMs, *playEnds > now ? *playEnds - now : 0});
    if (!accepting) wait = std::min(wait, acceptPausedUntil_ - now);
    return wait;
}

int Server::Run() {
    instanceLock_ = TryLock(ServerLockPath(options_.runtimeDir));
    if (instanceLock_ < 0) {
        // Another server holds the drive; two would show programs different drives.
        std::cerr << "sorvane-cdserver: another server is running in " << options_.runtimeDir << "\n";
        return 0;
    }
    listener_ = Listen(ServerSocketPath(options_.runtimeDir));
    if (listener_ < 0) {
        std::cerr << "sorvane-cdserver: cannot listen in " << options_.runtimeDir << ": " << std::strerror(errno) << "\n";
        Leave();
        return 1;
    }
    socketId_ = IdOf(ServerSocketPath(options_.runtimeDir));
    LoadDrive();
    RestoreVolume();
    std::thread watcher;
    if (driver_) watcher = std::thread([this] { WatchMedia(); });
    uint64_t socketChecked = NowMs();
    bool heardFromClients = false;
    while (true) {
        uint64_t now = NowMs();
        std::optional<uint64_t> playEnds;
        bool playing = false;
        {
            std::lock_guard lock(mutex_);
            service_.GetEngine().AdvanceTo(now);
            playEnds = service_.GetEngine().PlayEndsAtMs();
            playing = service_.GetEngine().Playing();
        }
        SendOutbox();
        if (ShouldExit(now, playing)) break;
        // Right after answering, too: a program still connected to this
        // server then finds it gone at its next call and reaches the new one.
        if (heardFromClients || now - socketChecked >= kSocketCheckMs) {
            socketChecked = now;
            if (!SocketIsOurs()) {
                // The name now leads elsewhere (the folder was removed, or someone
                // replaced the socket): no program can reach this server any more.
                std::cerr << "sorvane-cdserver: the socket in " << options_.runtimeDir << " is no longer this server's\n";
                break;
            }
        }
        bool accepting = now >= acceptPausedUntil_;
        std::vector<pollfd> fds{{accepting ? listener_ : -1, POLLIN, 0}};
        for (int fd : clients_) fds.push_back({fd, POLLIN, 0});
        ::poll(fds.data(), fds.size(), static_cast<int>(WaitMs(now, playEnds, accepting)));
        now = NowMs();
        if (fds[0].revents & POLLIN) Accept(now);
        heardFromClients = false;
        for (size_t i = 1; i < fds.size(); ++i)
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                Receive(fds[i].fd, now);
                heardFromClients = true;
            }
        SendOutbox();
    }
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    trayWake_.notify_all();
    if (watcher.joinable()) watcher.join();
    pump_.reset();
    for (int fd : clients_) ::close(fd);
    Leave();
    return 0;
}

}  // namespace

int RunServer(const ServerOptions& options) {
    Server server(options);
    return server.Run();
}

}  // namespace cdaudio
