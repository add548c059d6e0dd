#include "cdaudio/engine/timecode.h"

#include <cstdlib>

#include "base/msf.h"
#include "base/mci.h"

namespace cdaudio {

uint32_t Toc::TrackAt(uint32_t frame) const {
    uint32_t track = 0;
    for (uint32_t i = 0; i < tracks.size() && tracks[i].start <= frame; ++i) track = i + 1;
    return track == 0 && !tracks.empty() ? 1 : track;
}

DWORD FramesToMsf(uint32_t frames) { return cdtime::FramesToMsf(frames); }

std::optional<uint32_t> MsfToFrames(DWORD msf) {
    if (!cdtime::MsfInRange(msf)) return std::nullopt;
    return cdtime::MsfToFrames(msf);
}

DWORD FrameToTmsf(const Toc& toc, uint32_t frame) {
    uint32_t track = toc.TrackAt(frame);
    if (track == 0) return 0;
    uint32_t start = toc.tracks[track - 1].start;
    DWORD msf = FramesToMsf(frame > start ? frame - start : 0);
    return MCI_MAKE_TMSF(static_cast<BYTE>(track), MCI_MSF_MINUTE(msf), MCI_MSF_SECOND(msf), MCI_MSF_FRAME(msf));
}

std::optional<uint32_t> TmsfToFrame(const Toc& toc, DWORD tmsf) {
    uint32_t track = MCI_TMSF_TRACK(tmsf);
    if (track < 1 || track > toc.TrackCount()) return std::nullopt;
    auto offset = MsfToFrames(MCI_MAKE_MSF(MCI_TMSF_MINUTE(tmsf), MCI_TMSF_SECOND(tmsf), MCI_TMSF_FRAME(tmsf)));
    if (!offset) return std::nullopt;
    uint32_t frame = toc.tracks[track - 1].start + *offset;
    if (frame > toc.LeadOut()) return std::nullopt;
    return frame;
}

std::optional<uint32_t> ParseMsfText(const char* text) {
    long parts[3] = {0, 0, 0};
    int count = 0;
    const char* p = text;
    while (count < 3) {
        if (*p < '0' || *p > '9') return std::nullopt;
        char* end = nullptr;
        parts[count++] = std::strtol(p, &end, 10);
        if (end - p > 4) return std::nullopt;
        p = end;
        if (*p != ':') break;
        ++p;
    }
    if (*p != '\0' || count < 2) return std::nullopt;
    if (parts[0] > 255 || parts[1] >= 60 || parts[2] >= static_cast<long>(kFramesPerSecond)) return std::nullopt;
    return static_cast<uint32_t>(parts[0] * kFramesPerMinute + parts[1] * kFramesPerSecond + parts[2]);
}

}  // namespace cdaudio
