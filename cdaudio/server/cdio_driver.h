// The real CD-ROM drive, on libcdio: audio is read through cdio-paranoia with
// error correction on; sectors it has to give up on are concealed so that
// playback goes on.
#pragma once
#include <optional>
#include <string>

#include "cdaudio/engine/driver.h"

namespace cdaudio {

DriverResult OpenDriveDriver(const std::string& devicePath);  // empty: the first drive

// The device path of the first CD-ROM drive libcdio finds.
std::optional<std::string> FindFirstDrive();

}  // namespace cdaudio
