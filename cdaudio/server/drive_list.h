// The CD-ROM drives on this machine, as libcdio finds them, and which one
// the device server takes when none is named.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace cdaudio {

struct DriveEntry {
    std::string device;  // "/dev/sr0"
    std::string vendor, model;  // empty when the drive does not say
    bool disc = false;   // a disc with a readable table of contents is in
    bool audio = false;  // ... and it has an audio track
};

std::vector<DriveEntry> ListDrives();

// The first drive holding an audio disc, else the first drive; nothing
// without a drive.
std::optional<std::string> ChooseDrive(const std::vector<DriveEntry>& drives);

}  // namespace cdaudio
