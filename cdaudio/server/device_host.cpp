#include "cdaudio/server/device_host.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "cdaudio/engine/timecode.h"

namespace cdaudio {
namespace {

// How often the watcher asks a drive that changes by itself what it holds.
constexpr auto kMediaPollInterval = std::chrono::seconds(1);

}  // namespace

DeviceHost::DeviceHost(std::unique_ptr<Driver> driver, std::unique_ptr<AudioOutput> output, HostOptions options)
    : options_(std::move(options)), driver_(std::move(driver)), output_(std::move(output)), engine_(*this),
      service_(engine_) {
    engine_.SetLoadFailed(!driver_);
    if (!driver_) return;
    applied_ = driver_->Media();
    engine_.SetMedia(applied_);
    pump_ = std::make_unique<AudioPump>(*driver_, *output_,
                                        options_.threads ? AudioPump::Mode::Threaded : AudioPump::Mode::Inline);
    if (options_.threads) watcher_ = std::thread([this] { Watch(); });
}

DeviceHost::~DeviceHost() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    trayWake_.notify_all();
    if (watcher_.joinable()) watcher_.join();
    pump_.reset();
}

// Every call: the engine is brought to the clock first, so the command sees
// the position of now, and what the command set moving is carried out after.
template <class Work>
auto DeviceHost::Call(Work work) {
    std::unique_lock lock(mutex_);
    if (options_.clock) engine_.AdvanceTo(options_.clock());
    auto result = work();
    Settle(lock);
    return result;
}

void DeviceHost::Settle(std::unique_lock<std::mutex>& lock) {
    if (trayAsked_ == trayDone_ || !driver_) return;
    if (options_.threads) {
        trayWake_.notify_all();
        return;
    }
    while (trayAsked_ != trayDone_) MoveTray(lock);
}

void DeviceHost::SetInfo(std::string driverLine, std::string errorLine) {
    std::lock_guard lock(mutex_);
    service_.SetInfo([this, driverLine = std::move(driverLine), errorLine = std::move(errorLine)] {
        return driverLine + "\noutput: " + output_->Describe() + errorLine;
    });
}

DWORD DeviceHost::Command(UINT instance, UINT message, DWORD flags, void* params) {
    return Call([&] {
        DWORD result = engine_.Command(instance, message, flags, params);
        StartPlay(message, result);
        return result;
    });
}

wire::Reply DeviceHost::Handle(int connection, const wire::Request& request) {
    return Call([&] {
        wire::Reply reply = service_.Handle(connection, request);
        if (request.kind == wire::Kind::Command) StartPlay(request.message, reply.result);
        return reply;
    });
}

// A play starts handing its sectors to the pump from where it starts; the
// head start goes out now, the rest as its time comes.
void DeviceHost::StartPlay(UINT message, DWORD result) {
    if (message != MCI_PLAY || result != 0 || !engine_.Playing()) return;
    handedTo_ = engine_.PositionFrame();
    uint32_t end = std::min(engine_.PlayEndFrame(), handedTo_ + options_.headStartFrames);
    if (end > handedTo_ && pump_) pump_->Push(handedTo_, end, engine_.Volume());
    handedTo_ = std::max(handedTo_, end);
}

void DeviceHost::Disconnected(int connection) {
    Call([&] {
        service_.Disconnected(connection);
        return 0;
    });
}

void DeviceHost::AdvanceTo(uint64_t nowMs) {
    Call([&] {
        engine_.AdvanceTo(nowMs);
        return 0;
    });
}

void DeviceHost::Tick() {
    Call([] { return 0; });
}

void DeviceHost::SetVolume(DWORD volume) {
    Call([&] {
        engine_.SetVolume(volume);
        return 0;
    });
}

void DeviceHost::MediaChanged() {
    if (!driver_) return;
    MediaSnapshot media = driver_->Media();
    Call([&] {
        Apply(media);
        return 0;
    });
}

HostState DeviceHost::State() const {
    std::lock_guard lock(mutex_);
    HostState state;
    state.mode = engine_.Mode();
    state.positionFrame = engine_.PositionFrame();
    state.positionTmsf = FrameToTmsf(engine_.Media().toc, state.positionFrame);
    state.volume = engine_.Volume();
    state.playing = engine_.Playing();
    state.playEndsAtMs = engine_.PlayEndsAtMs();
    state.hasInstances = service_.HasInstances();
    return state;
}

std::vector<DeviceHost::Note> DeviceHost::TakeNotes() {
    std::lock_guard lock(mutex_);
    return std::exchange(notes_, {});
}

bool DeviceHost::ConcealedSectors() const { return pump_ && pump_->Concealed(); }

// Carries out the latest tray move asked for and applies what the drive then
// reports, the tray's real place included (a drive may refuse to move it).
// The lock is let go around the drive's calls; a report taken while a newer
// move was asked for is stale, and that move brings its own.
bool DeviceHost::MoveTray(std::unique_lock<std::mutex>& lock) {
    uint64_t asked = trayAsked_;
    bool open = trayOpen_;
    lock.unlock();
    driver_->SetTray(open);
    MediaSnapshot media = driver_->Media();
    lock.lock();
    trayDone_ = asked;
    if (trayAsked_ != asked) return false;
    Apply(media);
    return true;
}

// Asks the drive what it holds; applies it when it changed and no tray move
// came in between.
bool DeviceHost::PollMedia(std::unique_lock<std::mutex>& lock) {
    uint64_t asked = trayAsked_;
    lock.unlock();
    MediaSnapshot media = driver_->Media();
    lock.lock();
    if (trayAsked_ != asked || media == applied_) return false;
    Apply(media);
    return true;
}

void DeviceHost::Apply(const MediaSnapshot& media) {
    applied_ = media;
    // A play the change ends, ends at the time of the change.
    if (options_.clock) engine_.AdvanceTo(options_.clock());
    engine_.SetMedia(media);
}

// Sleeps until a tray move is wanted; a drive whose disc can change by
// itself is also asked once a period.
void DeviceHost::Watch() {
    const bool poll = driver_->ChangesByItself();
    std::unique_lock lock(mutex_);
    while (true) {
        auto wanted = [this] { return stopping_ || trayAsked_ != trayDone_; };
        if (poll) trayWake_.wait_for(lock, kMediaPollInterval, wanted);
        else trayWake_.wait(lock, wanted);
        if (stopping_) return;
        bool changed = trayAsked_ != trayDone_ ? MoveTray(lock) : PollMedia(lock);
        if (changed && options_.changed) {
            lock.unlock();
            options_.changed();
            lock.lock();
        }
    }
}

void DeviceHost::Notify(UINT instance, HWND callback, WPARAM code) {
    notes_.push_back({service_.OwnerOf(instance), instance, callback, code});
}

// Sectors already handed out as the play's head start are not played twice.
void DeviceHost::Played(uint32_t from, uint32_t to, DWORD volume) {
    from = std::max(from, handedTo_);
    if (to <= from) return;
    handedTo_ = to;
    if (pump_) pump_->Push(from, to, volume);
}

void DeviceHost::TrayRequested(bool open) {
    trayOpen_ = open;
    ++trayAsked_;
}

}  // namespace cdaudio
