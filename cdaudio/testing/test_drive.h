// The CD device as tests, benchmarks and tools install it: the same MCI and
// volume commands a program sends run against an engine inside the process,
// advanced by the caller's own clock. UninstallDrive (client/shared_drive.h)
// removes it again, or ScopedLocalDrive does both.
#pragma once
#include <memory>

#include "cdaudio/client/shared_drive.h"
#include "cdaudio/engine/sim_disc.h"
#include "cdaudio/server/settings.h"
#include "cdaudio/testing/local_drive.h"

namespace cdaudio {

// Installs an in-process drive as the MCI and volume backends and returns it;
// it stays installed until UninstallDrive() or the next install.
std::shared_ptr<LocalDrive> InstallLocalDrive(const DriveConfig& config);

// An in-process drive installed for this object's lifetime, so that a tool
// or fixture never leaves it behind for the next one.
class ScopedLocalDrive {
public:
    explicit ScopedLocalDrive(const DriveConfig& config) : drive_(InstallLocalDrive(config)) {}
    ~ScopedLocalDrive() { UninstallDrive(); }
    ScopedLocalDrive(const ScopedLocalDrive&) = delete;
    ScopedLocalDrive& operator=(const ScopedLocalDrive&) = delete;

    const std::shared_ptr<LocalDrive>& Drive() const { return drive_; }

private:
    std::shared_ptr<LocalDrive> drive_;
};

}  // namespace cdaudio
