// The CD device inside the calling process, on the caller's clock: the test
// harness advances it from its manual clock, so plays, positions and
// notifications are deterministic. Notifications go out through
// platform::MciNotify during AdvanceTo or during the command that causes them,
// after the drive's own lock is released.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cdaudio/engine/engine.h"
#include "cdaudio/engine/sim_driver.h"
#include "cdaudio/server/audio_output.h"
#include "cdaudio/server/settings.h"

namespace cdaudio {

class LocalDrive : private EngineEvents {
public:
    explicit LocalDrive(const DriveConfig& config);
    ~LocalDrive() override;

    void AdvanceTo(uint64_t nowMs);
    DWORD SendCommand(UINT deviceId, UINT message, DWORD flags, void* params);

    DWORD Mode() const;
    DWORD Position() const;        // TMSF
    uint32_t PositionFrame() const;
    DWORD Volume() const;
    void SetVolume(DWORD volume);
    const std::string& LoadError() const { return loadError_; }  // empty when the driver loaded
    const std::string& OutputNote() const { return outputNote_; }

    // The simulated disc (sim driver only, else nullptr) and what a user does
    // with the drive by hand. Each change is seen by the device at once.
    SimDriver* Sim() { return sim_; }
    void OpenTray();
    void CloseTray();
    void RemoveDisc();
    void InsertDisc(SimDisc disc);

    // Everything played so far, after the volume (capture output only).
    std::vector<int16_t> CapturedAudio() const;
    // True once some played sector could not be read and was concealed.
    bool ConcealedSectors() const;

private:
    struct Pending {
        HWND callback;
        WPARAM code;
        UINT instance;
    };
    void Notify(UINT instance, HWND callback, WPARAM code) override;
    void Played(uint32_t from, uint32_t to, DWORD volume) override;
    void TrayRequested(bool open) override;
    void ChangeSim(void (*change)(SimDisc&, const SimDisc*), const SimDisc* argument = nullptr);
    void Flush(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    Engine engine_;
    std::unique_ptr<Driver> driver_;
    SimDriver* sim_ = nullptr;
    std::unique_ptr<AudioOutput> output_;
    CaptureOutput* capture_ = nullptr;
    std::string loadError_, outputNote_;
    std::vector<Pending> pending_;
    bool trayRequested_ = false, trayOpenRequested_ = false, concealed_ = false;
};

}  // namespace cdaudio
