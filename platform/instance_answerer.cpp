#include "platform/instance_answerer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

// Taken per wake at most, so that callers connecting as fast as they are
// turned away cannot hold the loop; the rest wait for the next wake.
constexpr int kAcceptsPerWake = 64;

// Whether the peer on a connection runs as this user.
bool SameUser(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
}

// Out of descriptors or memory: the connection stays queued and the listener
// keeps reporting it, so trying again at once would only spin.
bool ShortOfResources(int error) { return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM; }

}  // namespace

InstanceAnswerer::InstanceAnswerer(int listener, std::function<void()> raise, Limits limits)
    : listener_(listener), raise_(std::move(raise)), limits_(limits) {}

InstanceAnswerer::~InstanceAnswerer() {
    for (auto& [descriptor, caller] : callers_) ::close(descriptor);
}

void InstanceAnswerer::Accept(Clock::time_point now) {
    if (!Accepting(now)) return;
    for (int taken = 0; taken < kAcceptsPerWake; ++taken) {
        int caller = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (caller < 0) {
            if (ShortOfResources(errno)) acceptPausedUntil_ = now + limits_.acceptPause;
            return;
        }
        // Beyond the callers heard at once, a caller is hung up on at once:
        // a genuine start tries again a moment later.
        if (!SameUser(caller) || callers_.size() >= limits_.waiting) {
            ::close(caller);
            continue;
        }
        callers_[caller] = {{}, now + limits_.patience};
    }
}

void InstanceAnswerer::Hear(int descriptor) {
    auto found = callers_.find(descriptor);
    if (found == callers_.end()) return;
    TCaller& caller = found->second;
    char bytes[kLongestRequest];
    ssize_t n = ::read(descriptor, bytes, sizeof bytes);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n > 0) caller.heard.append(bytes, static_cast<std::size_t>(n));
    const bool lineEnded = caller.heard.find('\n') != std::string::npos;
    if (n > 0 && !lineEnded && caller.heard.size() <= kLongestRequest) return;
    if (caller.heard == kRaiseRequest) {
        if (raise_) raise_();
        // A few bytes into an empty socket: they fit at once.
        (void)::send(descriptor, kRaisedAnswer.data(), kRaisedAnswer.size(), MSG_NOSIGNAL);
    }
    HangUp(found);
}

void InstanceAnswerer::HangUpOverdue(Clock::time_point now) {
    for (auto caller = callers_.begin(); caller != callers_.end();) {
        auto next = std::next(caller);
        if (caller->second.deadline <= now) HangUp(caller);
        caller = next;
    }
}

std::vector<int> InstanceAnswerer::Callers() const {
    std::vector<int> descriptors;
    descriptors.reserve(callers_.size());
    for (const auto& [descriptor, caller] : callers_) descriptors.push_back(descriptor);
    return descriptors;
}

std::optional<InstanceAnswerer::Clock::time_point> InstanceAnswerer::NextDeadline(Clock::time_point now) const {
    std::optional<Clock::time_point> next;
    if (!Accepting(now)) next = acceptPausedUntil_;
    for (const auto& [descriptor, caller] : callers_)
        if (!next || caller.deadline < *next) next = caller.deadline;
    return next;
}

void InstanceAnswerer::HangUp(std::map<int, TCaller>::iterator caller) {
    ::close(caller->first);
    callers_.erase(caller);
}

}  // namespace platform
