// The CD device inside the calling process, on the caller's clock: the
// device server's own host, advanced by the test harness from its manual
// clock and without threads, so plays, positions, tray moves and
// notifications are deterministic. Notifications go out through
// platform::MciNotify during AdvanceTo or during the command that causes
// them, after the host's lock is released.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cdaudio/engine/sim_driver.h"
#include "cdaudio/server/audio_output.h"
#include "cdaudio/server/device_host.h"
#include "cdaudio/server/settings.h"

namespace cdaudio {

class LosableOutput;

class LocalDrive {
public:
    explicit LocalDrive(const DriveConfig& config);
    ~LocalDrive();

    void AdvanceTo(uint64_t nowMs);
    DWORD SendCommand(UINT deviceId, UINT message, DWORD flags, void* params);

    DWORD Mode() const;
    DWORD Position() const;        // TMSF
    uint32_t PositionFrame() const;
    DWORD Volume() const;
    void SetVolume(DWORD volume);
    const std::string& LoadError() const { return loadError_; }  // empty when the driver loaded
    const std::string& OutputNote() const { return outputNote_; }
    // The sound server going away and coming back, as the server's output
    // sees it: while lost, nothing is played and the output says so.
    void SetSoundServerLost(bool lost);
    // What the device says of its output (InfoOutputProblem).
    std::string OutputProblem() const;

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
    void ChangeSim(void (*change)(SimDisc&, const SimDisc*), const SimDisc* argument = nullptr);
    void Deliver();

    std::string loadError_, outputNote_;
    SimDriver* sim_ = nullptr;          // owned by the host
    CaptureOutput* capture_ = nullptr;  // owned by the host
    LosableOutput* output_ = nullptr;   // owned by the host
    std::unique_ptr<DeviceHost> host_;
};

}  // namespace cdaudio
