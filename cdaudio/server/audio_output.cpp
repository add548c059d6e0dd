#include "cdaudio/server/audio_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "cdaudio/engine/toc.h"
#include "safefile/safe_read.h"

namespace cdaudio {
namespace {

void PutLe(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool WriteAll(int fd, const void* data, size_t size, off_t at) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = ::pwrite(fd, p, size, at);
        if (n <= 0) return false;
        p += n;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void CaptureOutput::Write(const int16_t* samples, size_t frames, uint64_t) {
    std::lock_guard lock(mutex_);
    samples_.insert(samples_.end(), samples, samples + frames * 2);
}

std::vector<int16_t> CaptureOutput::Samples() const {
    std::lock_guard lock(mutex_);
    return samples_;
}

void CaptureOutput::Clear() {
    std::lock_guard lock(mutex_);
    samples_.clear();
}

std::unique_ptr<WavOutput> WavOutput::Create(const std::filesystem::path& path, std::string* error, bool continueFile) {
    // The file grows in place (and may be continued), so it is opened, not
    // replaced: never through a link, without waiting on a FIFO, and only
    // when what is under the name is a regular file.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
    const char* refused = fd < 0 && errno == ELOOP ? "is a symbolic link" : nullptr;
    if (fd >= 0 && (fd = safefile::KeepIfRegular(fd)) < 0) refused = "is not a regular file";
    if (fd < 0) {
        if (error) *error = "cannot write WAV file \"" + path.string() + "\": " + (refused ? refused : std::strerror(errno));
        return nullptr;
    }
    std::unique_ptr<WavOutput> output(new WavOutput(fd, path));
    uint8_t found[44] = {};
    off_t size = ::lseek(fd, 0, SEEK_END);
    bool readable = size >= 44 && ::pread(fd, found, sizeof found, 0) == 44;
    // Everything but the two sizes (bytes 4-7 and 40-43) must be this output's.
    auto own = output->Header();
    bool ours = continueFile && readable && std::memcmp(found, own.data(), 4) == 0 && std::memcmp(found + 8, own.data() + 8, 32) == 0;
    if (ours) {
        output->dataBytes_ = (static_cast<uint64_t>(size) - 44) / 4 * 4;
    } else if (::ftruncate(fd, 0) != 0) {
        if (error) *error = "cannot write WAV file \"" + path.string() + "\": " + std::strerror(errno);
        return nullptr;
    }
    output->WriteHeader();
    return output;
}

WavOutput::~WavOutput() { ::close(fd_); }

void WavOutput::WriteHeader() {
    auto header = Header();
    WriteAll(fd_, header.data(), header.size(), 0);
}

std::array<uint8_t, 44> WavOutput::Header() const {
    std::array<uint8_t, 44> bytes{};
    uint8_t* header = bytes.data();
    uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(dataBytes_, 0xFFFFFFFFu - 36));
    std::memcpy(header, "RIFF", 4);
    PutLe(header + 4, 36 + data, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLe(header + 16, 16, 4);
    PutLe(header + 20, 1, 2);  // PCM
    PutLe(header + 22, 2, 2);  // channels
    PutLe(header + 24, kSampleRate, 4);
    PutLe(header + 28, kSampleRate * 4, 4);
    PutLe(header + 32, 4, 2);
    PutLe(header + 34, 16, 2);
    std::memcpy(header + 36, "data", 4);
    PutLe(header + 40, data, 4);
    return bytes;
}

void WavOutput::Write(const int16_t* samples, size_t frames, uint64_t) {
    std::vector<uint8_t> bytes(frames * 4);
    for (size_t i = 0; i < frames * 2; ++i) PutLe(&bytes[i * 2], static_cast<uint16_t>(samples[i]), 2);
    if (!WriteAll(fd_, bytes.data(), bytes.size(), static_cast<off_t>(44 + dataBytes_))) return;
    dataBytes_ += bytes.size();
    WriteHeader();
}

}  // namespace cdaudio
