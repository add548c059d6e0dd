// A disc image: a CUE sheet and the files it names (one BIN for the whole
// disc, a WAVE or FLAC file per track, or anything between), read directly.
// An image has no scratches to hide, so there is no error correction here;
// a sector that cannot be read plays as silence and the read says so.
#pragma once
#include <chrono>
#include <string>

#include "cdaudio/engine/driver.h"

namespace cdaudio {

// Every file is looked up in the sheet's own folder. Errors name the sheet,
// the line and the file. Opening gives up after `timeLimit` (a file on a
// stalled network share) rather than keep the caller waiting.
DriverResult OpenImageDriver(const std::string& cuePath,
                             std::chrono::milliseconds timeLimit = std::chrono::seconds(10));

}  // namespace cdaudio
