// Drivers on libcdio: a CUE/BIN (or other libcdio-readable) disc image, and a
// real CD-ROM drive. Both read audio through cdio-paranoia with error
// correction on; sectors it has to give up on are concealed so that playback
// goes on.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "cdaudio/driver.h"

namespace cdaudio {

struct DriverResult {
    std::unique_ptr<Driver> driver;
    std::string error;  // why driver is empty
};

DriverResult OpenImageDriver(const std::string& cuePath);
DriverResult OpenDriveDriver(const std::string& devicePath);  // empty: the first drive

// The device path of the first CD-ROM drive libcdio finds.
std::optional<std::string> FindFirstDrive();

}  // namespace cdaudio
