// Turns a CUE/BIN disc image into a CUE/FLAC one: the same samples, losslessly
// compressed, in <base>.flac, which the sheet then names as its file. The
// BIN is removed. Shipping the demo disc this way keeps it a few megabytes.
#pragma once
#include <filesystem>
#include <string>

namespace demodisc {

bool ConvertToFlac(const std::filesystem::path& cuePath, std::string* error);

}  // namespace demodisc
