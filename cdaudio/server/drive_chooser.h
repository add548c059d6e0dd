// The drive the device server takes when the settings name none: the first
// drive holding an audio disc, else the first drive, else the bundled demo
// disc. While it plays the demo disc it looks for drives at every poll, so a
// drive plugged in later (USB) is taken without a restart.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "cdaudio/engine/driver.h"
#include "cdaudio/server/drive_list.h"

namespace cdaudio {

struct DriveSource {
    std::function<std::vector<DriveEntry>()> list;              // the drives there are now
    std::function<DriverResult(const std::string&)> openDrive;  // one of them
    std::function<DriverResult()> openDemo;
};

DriverResult ChooseDriver(DriveSource source);

}  // namespace cdaudio
