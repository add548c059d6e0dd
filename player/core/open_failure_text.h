// What the player says when the CD device cannot be opened: a drive that
// is busy or missing, or a disc image that cannot be read.
#pragma once
#include <string>

// `reason` is the device's own account of the failure (empty when it gave
// none); `platformSettings` the file whose "Image=" names the disc image.
// A drive's failure keeps the usual text, the reason on a line below it. A
// disc image's failure names the image, what is wrong with it and the
// setting that chooses it, since no other program is to blame.
std::string OpenFailureText(const std::string& reason, const std::string& platformSettings);
