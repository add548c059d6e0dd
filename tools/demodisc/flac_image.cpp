/*
 * Reads the sheet and its BIN into memory, encodes the samples with libsndfile as 16-bit stereo at
 * 44.1 kHz, and then points the sheet at the result. The sheet's FILE line is looked up before
 * encoding starts, so a sheet that does not name the BIN leaves the disc as it was. The sheet is
 * rewritten and the BIN removed after the FLAC has been written and closed without error.
 */
#include "flac_image.h"

#include <sndfile.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace demodisc {
namespace {

bool ReadFile(const std::filesystem::path& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The BIN holds little-endian samples whatever the machine's order.
std::vector<short> Samples(const std::string& bytes) {
    // Two bytes make one sample, so an odd last byte is dropped.
    std::vector<short> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(static_cast<unsigned char>(bytes[2 * i]) |
                                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return samples;
}

bool WriteFlac(const std::filesystem::path& path, const std::vector<short>& samples, std::string* error) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        *error = "cannot write " + path.string() + ": " + sf_strerror(nullptr);
        return false;
    }
    double level = 1.0;  // the smallest file; decoding costs the same
    // The level must be set before the first samples are written.
    sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    // A frame is one left and one right sample: 8 BIN bytes give 4 samples and 2 frames.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / 2);
    const bool whole = sf_writef_short(file, samples.data(), frames) == frames;
    if (!whole) *error = "write failed for " + path.string() + ": " + sf_strerror(file);
    // sf_close comes first in the condition so that the file is closed after a short write too.
    // Its result counts because closing still writes out buffered data.
    return sf_close(file) == 0 && whole;
}

}  // namespace

bool ConvertToFlac(const std::filesystem::path& cuePath, std::string* error) {
    // replace_extension changes its path in place, hence the copies: disc.cue gives disc.bin and
    // disc.flac beside it.
    auto binPath = std::filesystem::path(cuePath).replace_extension(".bin");
    auto flacPath = std::filesystem::path(cuePath).replace_extension(".flac");
    std::string sheet, bytes;
    if (!ReadFile(cuePath, &sheet) || !ReadFile(binPath, &bytes)) {
        *error = "cannot read " + cuePath.string() + " and its BIN";
        return false;
    }
    const std::string binLine = "FILE \"" + binPath.filename().string() + "\" BINARY";
    const auto at = sheet.find(binLine);
    if (at == std::string::npos) {
        *error = cuePath.string() + " does not name " + binPath.filename().string();
        return false;
    }
    if (!WriteFlac(flacPath, Samples(bytes), error)) return false;
    sheet.replace(at, binLine.size(), "FILE \"" + flacPath.filename().string() + "\" WAVE");
    std::ofstream(cuePath, std::ios::binary | std::ios::trunc) << sheet;
    std::error_code ignored;
    std::filesystem::remove(binPath, ignored);
    return true;
}

}  // namespace demodisc
