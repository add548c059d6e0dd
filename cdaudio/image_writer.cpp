#include "cdaudio/image_writer.h"

#include <ext/stdio_filebuf.h>  // a stream over a descriptor opened safely

#include <algorithm>
#include <cstdio>
#include <istream>
#include <sstream>

#include "cdaudio/toc.h"
#include "safefile/safe_read.h"
#include "safefile/safe_write.h"

namespace cdaudio {
namespace {

std::string Msf(uint64_t frames) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(frames / kFramesPerMinute),
                  static_cast<unsigned>(frames / kFramesPerSecond % 60), static_cast<unsigned>(frames % kFramesPerSecond));
    return text;
}

void WriteSamples(safefile::FileReplacer& out, const int16_t* samples, size_t count) {
    std::vector<char> bytes(count * 2);
    for (size_t i = 0; i < count; ++i) {
        bytes[i * 2] = static_cast<char>(samples[i] & 0xFF);
        bytes[i * 2 + 1] = static_cast<char>((samples[i] >> 8) & 0xFF);
    }
    out.Write(std::string_view(bytes.data(), bytes.size()));
}

uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A sheet has no escape for a double quote inside a quoted text.
void TextLine(std::ostream& cue, const char* indent, const char* keyword, std::string text) {
    if (text.empty()) return;
    std::replace(text.begin(), text.end(), '"', '\'');
    cue << indent << keyword << " \"" << text << "\"\n";
}

}  // namespace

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
    cue << "FILE \"" << binPath.filename().string() << "\" BINARY\n";
    uint64_t frame = 0;
    const std::vector<int16_t> silence(kSamplesPerFrame * 2, 0);
    for (size_t t = 0; t < tracks.size(); ++t) {
        char header[64];
        std::snprintf(header, sizeof header, "  TRACK %02zu AUDIO\n", t + 1);
        cue << header;
        TextLine(cue, "    ", "TITLE", tracks[t].title);
        if (t > 0 && tracks[t].pregapFrames > 0) {
            cue << "    INDEX 00 " << Msf(frame) << "\n";
            for (uint32_t i = 0; i < tracks[t].pregapFrames; ++i) WriteSamples(bin, silence.data(), silence.size());
            frame += tracks[t].pregapFrames;
        }
        cue << "    INDEX 01 " << Msf(frame) << "\n";
        const auto& samples = tracks[t].samples;
        WriteSamples(bin, samples.data(), samples.size());
        size_t perFrame = kSamplesPerFrame * 2;
        size_t padding = (perFrame - samples.size() % perFrame) % perFrame;
        std::vector<int16_t> pad(padding, 0);
        WriteSamples(bin, pad.data(), pad.size());
        frame += (samples.size() + padding) / perFrame;
    }
    if (!bin.Commit(&why) || !safefile::ReplaceFile(cuePath, cue.str(), {}, &why)) {
        *error = "write failed for " + cuePath.string() + ": " + why;
        return false;
    }
    return true;
}

bool ReadWav(const std::filesystem::path& path, std::vector<int16_t>* samples, std::string* error) {
    std::string why;
    int fd = safefile::OpenForReading(path, &why);
    if (fd < 0) {
        *error = path.string() + ": " + why;
        return false;
    }
    __gnu_cxx::stdio_filebuf<char> buffer(fd, std::ios::in | std::ios::binary);
    std::istream in(&buffer);
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), 12) || std::string(reinterpret_cast<char*>(riff), 4) != "RIFF" ||
        std::string(reinterpret_cast<char*>(riff + 8), 4) != "WAVE") {
        *error = path.string() + ": not a WAV file";
        return false;
    }
    bool formatOk = false;
    unsigned char chunk[8];
    while (in.read(reinterpret_cast<char*>(chunk), 8)) {
        std::string id(reinterpret_cast<char*>(chunk), 4);
        uint32_t size = Le32(chunk + 4);
        if (id == "fmt ") {
            std::vector<unsigned char> fmt(size);
            if (size < 16 || !in.read(reinterpret_cast<char*>(fmt.data()), size)) break;
            formatOk = Le16(&fmt[0]) == 1 && Le16(&fmt[2]) == 2 && Le32(&fmt[4]) == kSampleRate && Le16(&fmt[14]) == 16;
            if (size % 2) in.ignore(1);
        } else if (id == "data") {
            if (!formatOk) break;
            std::vector<unsigned char> bytes(size & ~3u);
            in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            bytes.resize(static_cast<size_t>(in.gcount()) & ~size_t{3});
            samples->resize(bytes.size() / 2);
            for (size_t i = 0; i < samples->size(); ++i) (*samples)[i] = static_cast<int16_t>(Le16(&bytes[i * 2]));
            return true;
        } else {
            in.ignore(size + (size % 2));
        }
    }
    *error = path.string() + (formatOk ? ": no audio data" : ": not 16-bit stereo PCM at 44100 Hz");
    return false;
}

}  // namespace cdaudio
