/*
 * Produces a CUE/BIN pair from tracks of samples, and reads WAV files into the same interleaved
 * layout that such tracks use. WriteCueBin writes the audio out track by track while it builds the
 * sheet in memory, and a running frame count ties the two together by giving each INDEX its
 * position. The sheet is put in place only after the audio file has been committed.
 */
#include "cdaudio/testing/image_writer.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>

#include <sndfile.h>

#include "cdaudio/engine/toc.h"
#include "safefile/safe_read.h"
#include "safefile/safe_write.h"

namespace cdaudio {
namespace {

// At the CD's 75 frames a second, frame 4650 is 1 minute (4500 frames) plus 150 frames, which
// gives "01:02:00".
std::string Msf(uint64_t frames) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(frames / kFramesPerMinute),
                  static_cast<unsigned>(frames / kFramesPerSecond % 60), static_cast<unsigned>(frames % kFramesPerSecond));
    return text;
}

// Splits each value into low and high byte by hand, so the file is little-endian on any host:
// 0x1234 is written as 34 12. `count` is in single values, not in left/right pairs.
void WriteSamples(safefile::FileReplacer& out, const int16_t* samples, size_t count) {
    std::vector<char> bytes(count * 2);
    for (size_t i = 0; i < count; ++i) {
        bytes[i * 2] = static_cast<char>(samples[i] & 0xFF);
        bytes[i * 2 + 1] = static_cast<char>((samples[i] >> 8) & 0xFF);
    }
    out.Write(std::string_view(bytes.data(), bytes.size()));
}

// A sheet has no escape for a double quote inside a quoted text.
void TextLine(std::ostream& cue, const char* indent, const char* keyword, std::string text) {
    if (text.empty()) return;
    std::replace(text.begin(), text.end(), '"', '\'');
    cue << indent << keyword << " \"" << text << "\"\n";
}

}  // namespace

// `error` must not be null, as it is written without a check on failure.
bool WriteCueBin(const std::filesystem::path& cuePath, const std::vector<ImageTrack>& tracks, std::string* error,
                 const CdTextFields& disc) {
    auto binPath = std::filesystem::path(cuePath).replace_extension(".bin");
    // Both files are made anew beside their names and take them at the end:
    // a planted link or FIFO under either name is refused, not written to.
    safefile::FileReplacer bin;
    std::string why;
    if (!bin.Open(binPath, {}, &why)) {
        *error = "cannot write " + binPath.string() + ": " + why;
        return false;
    }
    std::ostringstream cue;
    TextLine(cue, "", "PERFORMER", disc.performer);
    TextLine(cue, "", "TITLE", disc.title);
    // Only the file name is written, without its folder, so the pair can be moved together.
    cue << "FILE \"" << binPath.filename().string() << "\" BINARY\n";
    // Counts sectors from the start of the .bin, including pregaps and padding.
    uint64_t frame = 0;
    const std::vector<int16_t> silence(kSamplesPerFrame * 2, 0);
    for (size_t t = 0; t < tracks.size(); ++t) {
        char header[64];
        std::snprintf(header, sizeof header, "  TRACK %02zu AUDIO\n", t + 1);
        cue << header;
        TextLine(cue, "    ", "TITLE", tracks[t].title);
        // A pregap set on the first track is ignored. For a second track after 300 frames, a
        // pregap of 150 puts INDEX 00 at 00:04:00 and INDEX 01 at 00:06:00.
        if (t > 0 && tracks[t].pregapFrames > 0) {
            cue << "    INDEX 00 " << Msf(frame) << "\n";
            for (uint32_t i = 0; i < tracks[t].pregapFrames; ++i) WriteSamples(bin, silence.data(), silence.size());
            frame += tracks[t].pregapFrames;
        }
        cue << "    INDEX 01 " << Msf(frame) << "\n";
        const auto& samples = tracks[t].samples;
        WriteSamples(bin, samples.data(), samples.size());
        size_t perFrame = kSamplesPerFrame * 2;
        // The outer remainder turns a full sector of padding into none when the track already ends
        // on a boundary. With 1176 values to a sector, 3000 values leave 648 over, so 528 zeros
        // are added and the track takes 3 sectors.
        size_t padding = (perFrame - samples.size() % perFrame) % perFrame;
        std::vector<int16_t> pad(padding, 0);
        WriteSamples(bin, pad.data(), pad.size());
        frame += (samples.size() + padding) / perFrame;
    }
    // The order matters: if the commit fails, the || stops before the sheet is replaced, so no new
    // sheet is left describing audio that was not put in place.
    if (!bin.Commit(&why) || !safefile::ReplaceFile(cuePath, cue.str(), {}, &why)) {
        *error = "write failed for " + cuePath.string() + ": " + why;
        return false;
    }
    return true;
}

// libsndfile checks the container; the format is checked here, so a file of
// another rate or channel count is refused rather than converted.
bool ReadWav(const std::filesystem::path& path, std::vector<int16_t>* samples, std::string* error) {
    std::string why;
    int fd = safefile::OpenForReading(path, &why);
    if (fd < 0) {
        *error = path.string() + ": " + why;
        return false;
    }
    SF_INFO info{};
    // SF_TRUE hands the descriptor over to libsndfile, so sf_close closes it as well and it must
    // not be closed separately.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (!file) {
        *error = path.string() + ": not a WAV file (" + sf_strerror(nullptr) + ")";
        return false;
    }
    // The masks separate the container from the sample encoding. WAVEX is the WAV container with
    // the extended header and is accepted too.
    int major = info.format & SF_FORMAT_TYPEMASK, subtype = info.format & SF_FORMAT_SUBMASK;
    bool wav = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX;
    if (!wav || subtype != SF_FORMAT_PCM_16 || info.channels != 2 || info.samplerate != static_cast<int>(kSampleRate)) {
        sf_close(file);
        *error = path.string() + (wav ? ": not 16-bit stereo PCM at 44100 Hz" : ": not a WAV file");
        return false;
    }
    // libsndfile counts frames, and each holds a left and a right value, hence the doubling. The
    // lower bound keeps a negative count from becoming a huge size_t.
    samples->assign(static_cast<size_t>(std::max<sf_count_t>(info.frames, 0)) * 2, 0);
    sf_count_t got = sf_readf_short(file, samples->data(), info.frames);
    sf_close(file);
    // Cuts the buffer to what was really read, so a file that ends early gives fewer samples
    // rather than trailing silence, and still counts as success.
    samples->resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)) * 2);
    return true;
}

}  // namespace cdaudio
