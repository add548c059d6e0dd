/*
 * Installs the shared drive on construction and uninstalls it on destruction.
 */
#include "cdaudio/shared_drive_guard.h"

#include "cdaudio/cdaudio.h"

namespace cdaudio {

SharedDriveGuard::SharedDriveGuard() { UseSharedDrive(); }
SharedDriveGuard::~SharedDriveGuard() { UninstallDrive(); }

}  // namespace cdaudio
