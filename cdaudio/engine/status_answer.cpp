#include "cdaudio/engine/status_answer.h"

#include "cdaudio/engine/timecode.h"

namespace cdaudio {

DWORD AnswerStatus(const StatusSource& source, DWORD timeFormat, DWORD flags, const MCI_STATUS_PARMS& params,
                   DWORD* answer) {
    if (!(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
    if (params.dwItem == MCI_STATUS_MODE) {
        *answer = source.mode;
        return 0;
    }
    if (params.dwItem != MCI_STATUS_POSITION && params.dwItem != MCI_STATUS_LENGTH &&
        params.dwItem != MCI_STATUS_NUMBER_OF_TRACKS)
        return MCIERR_UNSUPPORTED_FUNCTION;
    if (!source.discReady) return MCIERR_DEVICE_NOT_READY;
    const Toc& toc = source.toc;
    auto inFormat = [&](uint32_t frame) {
        return timeFormat == MCI_FORMAT_TMSF ? FrameToTmsf(toc, frame) : FramesToMsf(frame);
    };
    if (params.dwItem == MCI_STATUS_NUMBER_OF_TRACKS) {
        *answer = toc.TrackCount();
        return 0;
    }
    if (!(flags & MCI_TRACK)) {
        *answer = params.dwItem == MCI_STATUS_POSITION ? inFormat(source.position) : FramesToMsf(toc.Length());
        return 0;
    }
    if (params.dwTrack < 1 || params.dwTrack > toc.TrackCount()) return MCIERR_OUTOFRANGE;
    // With a track, the position is where that track starts (in MSF, counted
    // from the start of the program area, without the 2-second lead-in).
    const TrackInfo& track = toc.tracks[params.dwTrack - 1];
    *answer = params.dwItem == MCI_STATUS_POSITION ? inFormat(track.start) : FramesToMsf(track.length);
    return 0;
}

}  // namespace cdaudio
