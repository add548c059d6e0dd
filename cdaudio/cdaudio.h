// The CD audio device as the programs and the test harness install it.
//
// Real programs call UseSharedDrive() once at start: mciSendCommand and the
// aux* volume calls then talk to the per-user device server, which is
// started on the first MCI_OPEN when none runs and holds the one drive that
// every program shares.
//
// Tests call InstallLocalDrive(config): the same commands run against an
// engine inside the process, advanced by the test's own clock.
#pragma once
#include <memory>

#include "cdaudio/local_drive.h"
#include "cdaudio/settings.h"
#include "cdaudio/shared_drive.h"
#include "cdaudio/sim_disc.h"

namespace cdaudio {

// Installs the MCI and volume backends that talk to the device server. The
// driver choice is read by the server from the platform settings.
void UseSharedDrive();

// What the server runs (its process id, driver and output, or why the driver
// could not be loaded); nullopt when UseSharedDrive was not called or no
// server can be reached.
std::optional<ServerInfo> SharedDriveInfo();

// Installs an in-process drive as the MCI and volume backends and returns it;
// it stays installed until UninstallDrive() or the next install.
std::shared_ptr<LocalDrive> InstallLocalDrive(const DriveConfig& config);

// Removes whichever backends were installed (the shared drive's connection
// closes once the platform lets go of it).
void UninstallDrive();

}  // namespace cdaudio
