#include "cdaudio/client/shared_drive_guard.h"

#include "cdaudio/client/shared_drive.h"

namespace cdaudio {

SharedDriveGuard::SharedDriveGuard() { UseSharedDrive(); }
SharedDriveGuard::~SharedDriveGuard() { UninstallDrive(); }

}  // namespace cdaudio
