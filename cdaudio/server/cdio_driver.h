// The real CD-ROM drive, on libcdio: audio is read through cdio-paranoia;
// sectors it has to give up on are concealed so that playback goes on. The
// driver reaches libcdio only through a CdioAccess, so it runs on a disc
// image in a drive's place, and with faults put in between, as well.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "cdaudio/engine/driver.h"
#include "cdaudio/server/cdio_access.h"

namespace cdaudio {

// How hard cdio-paranoia works on each sector: Full verifies every read
// against a second one and repairs scratches (for ripping), Overlap only
// lines up consecutive reads against jitter, Off takes what the drive gives.
enum class ParanoiaMode { Full, Overlap, Off };

struct DriveOptions {
    // Playing needs 1x; a drive spinning at 48x for it is loud for nothing.
    // 0 leaves the drive's speed alone.
    int readSpeed = 4;
    // A player reads in real time: full paranoia's re-reads double the drive's
    // work and stall on a scratch for seconds, which is heard as a gap.
    // Overlap corrects the jitter of drives without accurate streaming,
    // the fault that is heard most, at little cost.
    ParanoiaMode paranoia = ParanoiaMode::Overlap;
};

std::optional<ParanoiaMode> ParseParanoiaMode(const std::string& word);

// `device` is a device path, or a disc image libcdio opens in its place;
// empty: the first drive.
DriverResult OpenDriveDriver(const std::string& device, const DriveOptions& options = {});
DriverResult OpenDriveDriver(std::shared_ptr<CdioAccess> access, const DriveOptions& options = {});

// Why the disc in the drive cannot be played, in words ("damaged table of
// contents: ..."); empty while it can, or when `driver` is not a drive's.
std::string DriveProblem(Driver& driver);

// The device path of the first CD-ROM drive libcdio finds.
std::optional<std::string> FindFirstDrive();

}  // namespace cdaudio
