#include "cdaudio/server/audio_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "cdaudio/engine/toc.h"
#include "safefile/safe_read.h"

namespace cdaudio {

int OpenRegularFile(const std::filesystem::path& path, std::string* error) {
    return safefile::OpenForReading(path, error);
}

namespace {

constexpr size_t kSamplesPerSector = kSamplesPerFrame * 2;

class RawFile : public AudioFile {
public:
    RawFile(int fd, uint64_t bytes, bool bigEndian) : fd_(fd), bytes_(bytes), bigEndian_(bigEndian) {}
    ~RawFile() override { ::close(fd_); }
    uint64_t Bytes() const override { return bytes_; }

    bool Read(uint64_t offset, uint32_t sectorBytes, uint32_t sectors, int16_t* samples) override {
        // One read covers the run; sectors wider than their audio (CD+G)
        // keep their first 2352 bytes.
        size_t span = static_cast<size_t>(sectors) * sectorBytes;
        buffer_.resize(span);
        size_t got = 0;
        while (got < span) {
            ssize_t n = ::pread(fd_, buffer_.data() + got, span - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        std::memset(buffer_.data() + got, 0, span - got);
        for (uint32_t s = 0; s < sectors; ++s) Convert(buffer_.data() + static_cast<size_t>(s) * sectorBytes, samples + s * kSamplesPerSector);
        // The file's last sector may be partial; a burner pads it with silence.
        return got >= std::min<uint64_t>(span, bytes_ > offset ? bytes_ - offset : 0);
    }

private:
    void Convert(const uint8_t* bytes, int16_t* out) const {
        bool swap = bigEndian_ != (std::endian::native == std::endian::big);
        std::memcpy(out, bytes, kBytesPerFrame);
        if (swap)
            for (size_t i = 0; i < kSamplesPerSector; ++i) out[i] = static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(out[i])));
    }

    int fd_;
    uint64_t bytes_;
    bool bigEndian_;
    std::vector<uint8_t> buffer_;
};

class DecodedFile : public AudioFile {
public:
    DecodedFile(int fd, SNDFILE* file, uint64_t frames) : fd_(fd), file_(file), frames_(frames) {}
    ~DecodedFile() override {
        sf_close(file_);
        ::close(fd_);
    }
    uint64_t Bytes() const override { return frames_ * 4; }

    bool Read(uint64_t offset, uint32_t, uint32_t sectors, int16_t* samples) override {
        sf_count_t frame = static_cast<sf_count_t>(offset / 4);
        sf_count_t wanted = static_cast<sf_count_t>(sectors) * kSamplesPerFrame;
        // Playback reads on where the last read ended; seek only when it does not.
        bool placed = frame == next_ || sf_seek(file_, frame, SEEK_SET) == frame;
        sf_count_t got = placed ? std::max<sf_count_t>(sf_readf_short(file_, samples, wanted), 0) : 0;
        next_ = placed ? frame + got : -1;
        std::memset(samples + got * 2, 0, static_cast<size_t>(wanted - got) * 4);
        return got >= std::min<sf_count_t>(wanted, std::max<sf_count_t>(static_cast<sf_count_t>(frames_) - frame, 0));
    }

private:
    int fd_;
    SNDFILE* file_;
    uint64_t frames_;
    sf_count_t next_ = 0;
};

bool LosslessTo16Bit(int subtype) {
    return subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8;
}

bool KnownContainer(int major) {
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64 || major == SF_FORMAT_W64 ||
           major == SF_FORMAT_AIFF || major == SF_FORMAT_FLAC;
}

std::string SampleWidth(int subtype) {
    switch (subtype) {
    case SF_FORMAT_PCM_24: return "24-bit samples";
    case SF_FORMAT_PCM_32: return "32-bit samples";
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: return "floating-point samples";
    default: return "samples of a compressed or unusual kind";
    }
}

std::unique_ptr<AudioFile> OpenDecoded(int fd, std::string* error) {
    SF_INFO info{};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (!file) {
        *error = std::string("is not a WAVE, FLAC or AIFF file that can be read (") + sf_strerror(nullptr) + ")";
        ::close(fd);
        return nullptr;
    }
    int major = info.format & SF_FORMAT_TYPEMASK, subtype = info.format & SF_FORMAT_SUBMASK;
    if (!KnownContainer(major)) *error = "is not a WAVE, FLAC or AIFF file";
    else if (info.samplerate != static_cast<int>(kSampleRate))
        *error = "has a sample rate of " + std::to_string(info.samplerate) + " Hz; a CD holds 44100 Hz";
    else if (info.channels != 2) *error = "has " + std::to_string(info.channels) + " channel(s); a CD holds 2";
    else if (!LosslessTo16Bit(subtype)) *error = "holds " + SampleWidth(subtype) + "; a CD holds 16-bit samples";
    else if (info.frames < 0 || info.frames == SF_COUNT_MAX) *error = "does not say how long it is";
    if (!error->empty()) {
        sf_close(file);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<DecodedFile>(fd, file, static_cast<uint64_t>(info.frames));
}

}  // namespace

std::unique_ptr<AudioFile> OpenAudioFile(const std::filesystem::path& path, CueFile::Type type, std::string* error) {
    error->clear();
    int fd = OpenRegularFile(path, error);
    if (fd < 0) return nullptr;
    if (type == CueFile::Type::Audio) return OpenDecoded(fd, error);
    struct stat info {};
    ::fstat(fd, &info);
    return std::make_unique<RawFile>(fd, static_cast<uint64_t>(info.st_size), type == CueFile::Type::BigEndianRaw);
}

}  // namespace cdaudio
