// The MCI and volume backends over an in-process drive.
#include "cdaudio/testing/test_drive.h"

#include "cdaudio/server/aux_device.h"

namespace cdaudio {
namespace {

// Forwards MCI commands to one shared drive and holds no state besides the pointer.
class LocalMci : public platform::MciBackend {
public:
    explicit LocalMci(std::shared_ptr<LocalDrive> drive) : drive_(std::move(drive)) {}
    DWORD SendCommand(UINT deviceId, UINT message, DWORD flags, void* params) override {
        return drive_->SendCommand(deviceId, message, flags, params);
    }
    std::string OutputProblem() override { return drive_->OutputProblem(); }

private:
    std::shared_ptr<LocalDrive> drive_;
};

}  // namespace

std::shared_ptr<LocalDrive> InstallLocalDrive(const DriveConfig& config) {
    // The MCI adapter and both volume callbacks share ownership of this one drive, so a volume set
    // through the aux backend is the one the caller sees through the returned pointer.
    auto drive = std::make_shared<LocalDrive>(config);
    platform::SetMciBackend(std::make_shared<LocalMci>(drive));
    platform::SetAuxBackend(std::make_shared<CdAuxDevice>([drive] { return drive->Volume(); },
                                                          [drive](DWORD volume) { drive->SetVolume(volume); }));
    return drive;
}

}  // namespace cdaudio
