#include "cdaudio/testing/local_drive.h"

#include "cdaudio/engine/timecode.h"
#include "cdaudio/server/renderer.h"
#include "cdaudio/wire/device_type.h"

namespace cdaudio {

LocalDrive::LocalDrive(const DriveConfig& config) : engine_(*this) {
    auto loaded = LoadDriver(config);
    driver_ = std::move(loaded.driver);
    loadError_ = loaded.error;
    output_ = OpenOutput(config, &outputNote_);
    capture_ = dynamic_cast<CaptureOutput*>(output_.get());
    sim_ = dynamic_cast<SimDriver*>(driver_.get());
    engine_.SetLoadFailed(!driver_);
    if (driver_) engine_.SetMedia(driver_->Media());
}

LocalDrive::~LocalDrive() = default;

void LocalDrive::AdvanceTo(uint64_t nowMs) {
    std::unique_lock lock(mutex_);
    engine_.AdvanceTo(nowMs);
    Flush(lock);
}

DWORD LocalDrive::SendCommand(UINT deviceId, UINT message, DWORD flags, void* params) {
    if (message == MCI_OPEN)
        if (DWORD refused = CheckDeviceType(static_cast<MCI_OPEN_PARMS*>(params))) return refused;
    std::unique_lock lock(mutex_);
    DWORD result = engine_.Command(deviceId, message, flags, params);
    Flush(lock);
    return result;
}

void LocalDrive::Flush(std::unique_lock<std::mutex>& lock) {
    // A tray move asked for during the command is carried out now, outside
    // the engine's own call, and its result fed back like any media change.
    while (trayRequested_ && driver_) {
        trayRequested_ = false;
        driver_->SetTray(trayOpenRequested_);
        engine_.SetMedia(driver_->Media());
    }
    auto notes = std::move(pending_);
    pending_.clear();
    lock.unlock();
    for (const auto& note : notes) platform::MciNotify(note.callback, note.code, note.instance);
}

void LocalDrive::Notify(UINT instance, HWND callback, WPARAM code) { pending_.push_back({callback, code, instance}); }

void LocalDrive::Played(uint32_t from, uint32_t to, DWORD volume) {
    if (!driver_) return;
    Renderer renderer(*driver_, *output_);
    if (!renderer.Render(from, to, volume)) concealed_ = true;
}

void LocalDrive::TrayRequested(bool open) {
    trayRequested_ = true;
    trayOpenRequested_ = open;
}

DWORD LocalDrive::Mode() const {
    std::lock_guard lock(mutex_);
    return engine_.Mode();
}

DWORD LocalDrive::Position() const {
    std::lock_guard lock(mutex_);
    return FrameToTmsf(engine_.Media().toc, engine_.PositionFrame());
}

uint32_t LocalDrive::PositionFrame() const {
    std::lock_guard lock(mutex_);
    return engine_.PositionFrame();
}

DWORD LocalDrive::Volume() const {
    std::lock_guard lock(mutex_);
    return engine_.Volume();
}

void LocalDrive::SetVolume(DWORD volume) {
    std::lock_guard lock(mutex_);
    engine_.SetVolume(volume);
}

void LocalDrive::ChangeSim(void (*change)(SimDisc&, const SimDisc*), const SimDisc* argument) {
    std::unique_lock lock(mutex_);
    if (sim_) {
        SimDisc disc = sim_->Disc();
        change(disc, argument);
        sim_->SetDisc(disc);
        engine_.SetMedia(sim_->Media());
    }
    Flush(lock);
}

void LocalDrive::OpenTray() {
    ChangeSim([](SimDisc& d, const SimDisc*) { d.trayOpen = true; });
}

void LocalDrive::CloseTray() {
    ChangeSim([](SimDisc& d, const SimDisc*) { d.trayOpen = false; });
}

void LocalDrive::RemoveDisc() {
    ChangeSim([](SimDisc& d, const SimDisc*) { d.disc = SimDisc::DiscState::None; });
}

void LocalDrive::InsertDisc(SimDisc disc) {
    ChangeSim([](SimDisc& d, const SimDisc* next) {
        bool open = d.trayOpen;
        d = *next;
        d.trayOpen = open;
    }, &disc);
}

std::vector<int16_t> LocalDrive::CapturedAudio() const {
    std::lock_guard lock(mutex_);
    return capture_ ? capture_->Samples() : std::vector<int16_t>{};
}

bool LocalDrive::ConcealedSectors() const {
    std::lock_guard lock(mutex_);
    return concealed_;
}

}  // namespace cdaudio
