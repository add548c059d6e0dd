#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <map>
#include <thread>

#include "platform/files.h"

// The socket is a plain Unix one watched by the toolkit's loop: the
// toolkit's own local socket comes with its network module, whose
// libraries (Kerberos, proxy look-up) every start of a program would load
// for the sake of one line between two copies of it.

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// What a later start says, and what the first copy answers once its
// windows are in front.
constexpr char kRequest[] = "raise\n";
constexpr char kAnswer[] = "raised\n";
// A line longer than a request is no request.
constexpr std::size_t kLongestRequest = 64;
// A first copy still starting up may hold the lock before it listens.
constexpr auto kAnswerWait = std::chrono::seconds(10);

// Brings the program's shown windows to the front, a modal dialog last so
// that it stays above the window it belongs to.
void RaiseWindows() {
    QWidget* modal = QApplication::activeModalWidget();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget == modal) continue;
        if (widget->isMinimized()) widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
        widget->raise();
        widget->activateWindow();
    }
    if (modal) {
        modal->raise();
        modal->activateWindow();
    }
}

// False when the path is longer than a socket's address takes.
bool AddressOf(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int NewSocket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); }

class TDescriptor {
public:
    explicit TDescriptor(int fd) : fd_(fd) {}
    ~TDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Whether fd became ready for `events` before the deadline.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd ready{fd, events, 0};
        int n = ::poll(&ready, 1, static_cast<int>(left));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

// One try at the running copy: connected, asked, and answered in full.
bool AskOnce(const sockaddr_un& address, Clock::time_point deadline) {
    TDescriptor socket(NewSocket());
    if (socket.get() < 0) return false;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
    if (::send(socket.get(), kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof kRequest - 1))
        return false;
    std::string reply;
    while (reply.find('\n') == std::string::npos && reply.size() <= kLongestRequest) {
        if (!WaitFor(socket.get(), POLLIN, deadline)) return false;
        char bytes[32];
        ssize_t n = ::read(socket.get(), bytes, sizeof bytes);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return false;
        reply.append(bytes, static_cast<std::size_t>(n));
    }
    return reply == kAnswer;
}

// True once the running copy has answered that its windows are in front.
bool AskToRaise(const std::string& socketPath) {
    sockaddr_un address;
    if (!AddressOf(socketPath, address)) return false;
    const auto deadline = Clock::now() + kAnswerWait;
    while (Clock::now() < deadline) {
        if (AskOnce(address, deadline)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Whether the peer on a connection runs as this user.
bool SameUser(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
}

}  // namespace

// Listens on the socket in the toolkit's loop and answers each request on
// its connection.
struct SingleInstance::Listener {
    struct TCaller {
        std::string heard;
        QSocketNotifier* readable;
    };

    std::string path;
    int fd = -1;
    std::unique_ptr<QSocketNotifier> incoming;
    std::map<int, TCaller> callers;  // by descriptor

    explicit Listener(std::string socketPath) : path(std::move(socketPath)) {
        if (const char* problem = Listen()) {
            std::cerr << "cannot answer later starts at " << path << ": " << problem << "\n";
            return;
        }
        incoming = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(incoming.get(), &QSocketNotifier::activated, [this] { Accept(); });
    }

    ~Listener() {
        for (auto& [descriptor, caller] : callers) {
            delete caller.readable;
            ::close(descriptor);
        }
        incoming.reset();
        if (fd >= 0) {
            ::close(fd);
            ::unlink(path.c_str());
        }
    }

    // Null once listening, else what stood in the way.
    const char* Listen() {
        sockaddr_un address;
        if (!AddressOf(path, address)) return "the path is too long for a socket";
        fd = NewSocket();
        if (fd < 0) return std::strerror(errno);
        // The lock is ours, so a socket file left there is a dead copy's.
        ::unlink(path.c_str());
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
            const char* problem = std::strerror(errno);
            ::close(fd);
            fd = -1;
            return problem;
        }
        return nullptr;
    }

    void Accept() {
        for (int caller; (caller = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
            if (!SameUser(caller)) {
                ::close(caller);
                continue;
            }
            auto* readable = new QSocketNotifier(caller, QSocketNotifier::Read);
            callers[caller] = {{}, readable};
            QObject::connect(readable, &QSocketNotifier::activated, [this, caller] { Hear(caller); });
        }
    }

    void Hear(int descriptor) {
        auto found = callers.find(descriptor);
        if (found == callers.end()) return;
        TCaller& caller = found->second;
        char bytes[kLongestRequest];
        ssize_t n = ::read(descriptor, bytes, sizeof bytes);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (n > 0) caller.heard.append(bytes, static_cast<std::size_t>(n));
        const bool lineEnded = caller.heard.find('\n') != std::string::npos;
        if (n > 0 && !lineEnded && caller.heard.size() <= kLongestRequest) return;
        if (caller.heard == kRequest) {
            RaiseWindows();
            // A few bytes into an empty socket: they fit at once.
            (void)::send(descriptor, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
        }
        HangUp(found);
    }

    // Called from the caller's own notifier, which therefore goes later.
    void HangUp(std::map<int, TCaller>::iterator caller) {
        caller->second.readable->setEnabled(false);
        caller->second.readable->deleteLater();
        ::close(caller->first);
        callers.erase(caller);
    }
};

SingleInstance::SingleInstance(const std::string& name) {
    const auto folder = RuntimeDirectory();
    if (folder.empty()) return;  // nowhere to meet: every start runs
    const auto socketPath = folder / (name + ".instance");
    const auto lockPath = folder / (name + ".instance.lock");
    lock_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_ < 0) return;
    if (::flock(lock_, LOCK_EX | LOCK_NB) == 0) {
        listener_ = std::make_unique<Listener>(socketPath.string());
        return;
    }
    ::close(lock_);
    lock_ = -1;
    role_ = AskToRaise(socketPath.string()) ? Role::Handed : Role::Unanswered;
    if (role_ == Role::Unanswered) std::cerr << name << ": another copy is running but does not answer\n";
}

SingleInstance::~SingleInstance() {
    listener_.reset();
    if (lock_ >= 0) ::close(lock_);
}

}  // namespace platform
