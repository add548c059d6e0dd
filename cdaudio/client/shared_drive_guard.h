// What a program needs to use the shared CD drive: one guard object in main,
// made before the first window opens the device. It installs the MCI and
// volume backends that talk to the per-user device server, and lets them go
// when the program ends.
#pragma once

namespace cdaudio {

class SharedDriveGuard {
public:
    SharedDriveGuard();
    ~SharedDriveGuard();
    SharedDriveGuard(const SharedDriveGuard&) = delete;
    SharedDriveGuard& operator=(const SharedDriveGuard&) = delete;
};

}  // namespace cdaudio
