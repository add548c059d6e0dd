#include "cdaudio/testing/local_drive.h"

#include <atomic>

#include "cdaudio/client/shared_drive.h"
#include "cdaudio/wire/device_type.h"

namespace cdaudio {

// The configured output, with a sound server that a test can take away: the
// samples are then dropped and the output describes itself as the sound
// server's output does while it connects again.
class LosableOutput : public AudioOutput {
public:
    explicit LosableOutput(std::unique_ptr<AudioOutput> inner) : inner_(std::move(inner)) {}
    void Write(const int16_t* samples, size_t frames, uint64_t run) override {
        if (!lost_) inner_->Write(samples, frames, run);
    }
    std::optional<HeardCount> Heard() const override { return lost_ ? std::nullopt : inner_->Heard(); }
    void Discard(uint64_t run) override { inner_->Discard(run); }
    void Hold(bool held) override { inner_->Hold(held); }
    void Drain(uint64_t run) override { inner_->Drain(run); }
    std::string Describe() const override {
        return lost_ ? "sound server lost, connecting again (no sound)" : inner_->Describe();
    }
    void SetLost(bool lost) { lost_ = lost; }
    AudioOutput* Inner() const { return inner_.get(); }

private:
    std::unique_ptr<AudioOutput> inner_;
    std::atomic<bool> lost_{false};
};

LocalDrive::LocalDrive(const DriveConfig& config) {
    auto loaded = LoadDriver(config);
    loadError_ = loaded.error;
    auto output = std::make_unique<LosableOutput>(OpenOutput(config, &outputNote_));
    output_ = output.get();
    capture_ = dynamic_cast<CaptureOutput*>(output->Inner());
    sim_ = dynamic_cast<SimDriver*>(loaded.driver.get());
    HostOptions options;
    options.threads = false;
    host_ = std::make_unique<DeviceHost>(std::move(loaded.driver), std::move(output), std::move(options));
}

void LocalDrive::SetSoundServerLost(bool lost) { output_->SetLost(lost); }
std::string LocalDrive::OutputProblem() const { return InfoOutputProblem("output: " + output_->Describe()); }

LocalDrive::~LocalDrive() = default;

void LocalDrive::AdvanceTo(uint64_t nowMs) {
    host_->AdvanceTo(nowMs);
    Deliver();
}

DWORD LocalDrive::SendCommand(UINT deviceId, UINT message, DWORD flags, void* params) {
    if (message == MCI_OPEN)
        if (DWORD refused = CheckDeviceType(static_cast<MCI_OPEN_PARMS*>(params))) return refused;
    DWORD result = host_->Command(deviceId, message, flags, params);
    Deliver();
    return result;
}

void LocalDrive::Deliver() {
    for (const auto& note : host_->TakeNotes()) platform::MciNotify(note.callback, note.code, note.instance);
}

DWORD LocalDrive::Mode() const { return host_->State().mode; }
DWORD LocalDrive::Position() const { return host_->State().positionTmsf; }
uint32_t LocalDrive::PositionFrame() const { return host_->State().positionFrame; }
DWORD LocalDrive::Volume() const { return host_->State().volume; }
void LocalDrive::SetVolume(DWORD volume) { host_->SetVolume(volume); }

void LocalDrive::ChangeSim(void (*change)(SimDisc&, const SimDisc*), const SimDisc* argument) {
    if (sim_) {
        SimDisc disc = sim_->Disc();
        change(disc, argument);
        sim_->SetDisc(disc);
        host_->MediaChanged();
    }
    Deliver();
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
    return capture_ ? capture_->Samples() : std::vector<int16_t>{};
}

bool LocalDrive::ConcealedSectors() const { return host_->ConcealedSectors(); }

}  // namespace cdaudio
