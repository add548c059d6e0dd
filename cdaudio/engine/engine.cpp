#include "cdaudio/engine/engine.h"

#include <algorithm>
#include <cstring>

#include "cdaudio/engine/disc_text_ansi.h"
#include "cdaudio/engine/status_answer.h"
#include "cdaudio/engine/timecode.h"

namespace cdaudio {
namespace {

// The CD-Text field a MCI_INFO asks for; empty when the disc has none.
std::string CdTextField(const std::optional<CdText>& text, DWORD flags, DWORD track) {
    if (!text) return {};
    const CdTextFields* fields = &text->disc;
    if (flags & MCI_TRACK) fields = track <= text->tracks.size() ? &text->tracks[track - 1] : nullptr;
    if (!fields) return {};
    return (flags & MCI_INFO_CDTEXT_TITLE) ? fields->title : fields->performer;
}

}  // namespace

DWORD Engine::Mode() const {
    if (media_.trayOpen) return MCI_MODE_OPEN;
    if (!DiscReady()) return MCI_MODE_NOT_READY;
    switch (state_) {
    case State::Playing: return MCI_MODE_PLAY;
    case State::Paused: return MCI_MODE_PAUSE;
    default: return MCI_MODE_STOP;
    }
}

void Engine::SetMedia(const MediaSnapshot& media) {
    bool sameDisc = media.ready == media_.ready && media.toc == media_.toc;
    if (!sameDisc && state_ != State::Stopped) EndPlay(State::Stopped, MCI_NOTIFY_ABORTED);
    if (!sameDisc) {
        state_ = State::Stopped;
        position_ = media.toc.tracks.empty() ? 0 : media.toc.tracks.front().start;
    }
    media_ = media;
}

void Engine::AdvanceTo(uint64_t nowMs) {
    if (nowMs < nowMs_) return;
    nowMs_ = nowMs;
    if (state_ != State::Playing) return;
    uint64_t target = playStart_ + (nowMs_ - playStartMs_) * kFramesPerSecond / 1000;
    bool ended = target >= playEnd_;
    position_ = ended ? playEnd_ : static_cast<uint32_t>(target);
    if (position_ > rendered_) events_.Played(rendered_, position_, volume_);
    rendered_ = position_;
    if (ended) EndPlay(State::Stopped, MCI_NOTIFY_SUCCESSFUL);
}

uint64_t Engine::TimeIntoSectorUs() const {
    if (state_ == State::Stopped || nowMs_ < playStartMs_) return 0;
    uint64_t sectorsByThousand = (nowMs_ - playStartMs_) * kFramesPerSecond % 1000;
    return sectorsByThousand * 1000 / kFramesPerSecond;
}

std::optional<uint64_t> Engine::PlayEndsAtMs() const {
    if (state_ != State::Playing) return std::nullopt;
    // AdvanceTo ends the play once (t - start) × 75 / 1000 reaches its length,
    // that is at the first whole millisecond past length × 1000 / 75.
    uint64_t frames = playEnd_ - playStart_;
    return playStartMs_ + (frames * 1000 + kFramesPerSecond - 1) / kFramesPerSecond;
}

DWORD Engine::Command(UINT instance, UINT message, DWORD flags, void* params) {
    if (message == MCI_OPEN) return Open(static_cast<MCI_OPEN_PARMS*>(params));
    auto it = instances_.find(instance);
    if (it == instances_.end()) return MCIERR_INVALID_DEVICE_ID;
    if ((flags & MCI_NOTIFY) && !params) return MCIERR_MISSING_PARAMETER;
    DWORD result = MCIERR_UNRECOGNIZED_COMMAND;
    switch (message) {
    case MCI_PLAY: return Play(instance, flags, static_cast<MCI_PLAY_PARMS*>(params));
    case MCI_SET: result = Set(instance, flags, static_cast<MCI_SET_PARMS*>(params)); break;
    case MCI_STATUS: result = Status(instance, flags, static_cast<MCI_STATUS_PARMS*>(params)); break;
    case MCI_GETDEVCAPS: result = GetDevCaps(flags, static_cast<MCI_GETDEVCAPS_PARMS*>(params)); break;
    case MCI_INFO: result = Info(flags, static_cast<MCI_INFO_PARMS*>(params)); break;
    case MCI_STOP:
    case MCI_PAUSE:
        if (!DiscReady()) return MCIERR_DEVICE_NOT_READY;
        if (state_ != State::Stopped) EndPlay(message == MCI_STOP ? State::Stopped : State::Paused, MCI_NOTIFY_ABORTED);
        result = 0;
        break;
    case MCI_CLOSE:
        // The closed instance can no longer receive anything, so its notification goes too.
        if ((flags & MCI_NOTIFY) && params) events_.Notify(instance, static_cast<MCI_GENERIC_PARMS*>(params)->dwCallback, MCI_NOTIFY_SUCCESSFUL);
        CloseInstance(instance);
        return 0;
    default: break;
    }
    if (result == 0 && (flags & MCI_NOTIFY))
        events_.Notify(instance, static_cast<MCI_GENERIC_PARMS*>(params)->dwCallback, MCI_NOTIFY_SUCCESSFUL);
    return result;
}

void Engine::CloseInstance(UINT instance) {
    instances_.erase(instance);
    if (notify_ && notify_->instance == instance) notify_.reset();
}

DWORD Engine::Open(MCI_OPEN_PARMS* params) {
    if (!params) return MCIERR_MISSING_PARAMETER;
    if (loadFailed_) return MCIERR_CANNOT_LOAD_DRIVER;
    UINT id = nextInstance_++;
    if (nextInstance_ == 0) nextInstance_ = 1;
    instances_[id] = Instance{};
    params->wDeviceID = id;
    return 0;
}

DWORD Engine::Play(UINT instance, DWORD flags, const MCI_PLAY_PARMS* params) {
    if ((flags & (MCI_FROM | MCI_TO)) && !params) return MCIERR_MISSING_PARAMETER;
    if (!DiscReady()) return MCIERR_DEVICE_NOT_READY;
    const Instance& format = instances_.at(instance);
    auto from = (flags & MCI_FROM) ? ToFrame(format, params->dwFrom) : std::optional<uint32_t>(position_);
    if (!from || *from >= media_.toc.LeadOut()) return MCIERR_OUTOFRANGE;
    const TrackInfo& track = media_.toc.tracks[media_.toc.TrackAt(*from) - 1];
    if (!track.audio) return MCIERR_UNSUPPORTED_FUNCTION;
    if (track.failsToPlay) return MCIERR_HARDWARE;
    uint32_t limit = PlayableEnd(*from);
    auto to = (flags & MCI_TO) ? ToFrame(format, params->dwTo) : std::optional<uint32_t>(limit);
    if (!to || *to < *from) return MCIERR_OUTOFRANGE;

    if (state_ == State::Playing) FinishNotify(MCI_NOTIFY_SUPERSEDED);
    else notify_.reset();
    state_ = State::Playing;
    position_ = playStart_ = rendered_ = *from;
    playEnd_ = std::min(*to, limit);
    playStartMs_ = nowMs_;
    if (flags & MCI_NOTIFY) notify_ = PendingNotify{instance, params->dwCallback};
    if (playEnd_ == playStart_) EndPlay(State::Stopped, MCI_NOTIFY_SUCCESSFUL);
    return 0;
}

DWORD Engine::Set(UINT instance, DWORD flags, const MCI_SET_PARMS* params) {
    DWORD doors = flags & (MCI_SET_DOOR_OPEN | MCI_SET_DOOR_CLOSED);
    if (doors == (MCI_SET_DOOR_OPEN | MCI_SET_DOOR_CLOSED)) return MCIERR_OUTOFRANGE;
    if (flags & MCI_SET_TIME_FORMAT) {
        if (!params) return MCIERR_MISSING_PARAMETER;
        if (params->dwTimeFormat != MCI_FORMAT_TMSF && params->dwTimeFormat != MCI_FORMAT_MSF)
            return MCIERR_UNSUPPORTED_FUNCTION;
        instances_.at(instance).timeFormat = params->dwTimeFormat;
    }
    if (doors) return Door(doors == MCI_SET_DOOR_OPEN);
    return (flags & MCI_SET_TIME_FORMAT) ? 0 : MCIERR_MISSING_PARAMETER;
}

DWORD Engine::Door(bool open) {
    if (!media_.canEject) return MCIERR_UNSUPPORTED_FUNCTION;
    if (open == media_.trayOpen) return 0;
    if (open && state_ != State::Stopped) EndPlay(State::Stopped, MCI_NOTIFY_ABORTED);
    // Until the driver reports back, an opening tray is open and a closing one is not ready yet.
    media_.trayOpen = open;
    media_.ready = false;
    media_.toc = {};
    state_ = State::Stopped;
    events_.TrayRequested(open);
    return 0;
}

DWORD Engine::Status(UINT instance, DWORD flags, MCI_STATUS_PARMS* params) {
    if (!params) return MCIERR_MISSING_PARAMETER;
    DWORD answer = 0;
    DWORD result = AnswerStatus({Mode(), DiscReady(), media_.toc, position_}, instances_.at(instance).timeFormat,
                                flags, *params, &answer);
    if (result == 0) params->dwReturn = answer;
    return result;
}

DWORD Engine::GetDevCaps(DWORD flags, MCI_GETDEVCAPS_PARMS* params) {
    if (!params || !(flags & MCI_GETDEVCAPS_ITEM)) return MCIERR_MISSING_PARAMETER;
    if (params->dwItem != MCI_GETDEVCAPS_CAN_EJECT) return MCIERR_UNSUPPORTED_FUNCTION;
    params->dwReturn = media_.canEject ? TRUE : FALSE;
    return 0;
}

// The disc's CD-Text as ANSI text. A disc without it, or a field that is
// damaged, answers an empty text: there is no name to give.
DWORD Engine::Info(DWORD flags, MCI_INFO_PARMS* params) const {
    if (!params || !params->lpstrReturn || params->dwRetSize == 0) return MCIERR_MISSING_PARAMETER;
    params->lpstrReturn[0] = '\0';
    bool title = flags & MCI_INFO_CDTEXT_TITLE, performer = flags & MCI_INFO_CDTEXT_PERFORMER;
    if (!title && !performer) return MCIERR_UNSUPPORTED_FUNCTION;
    if (title && performer) return MCIERR_FLAGS_NOT_COMPATIBLE;
    if (!DiscReady()) return MCIERR_DEVICE_NOT_READY;
    if ((flags & MCI_TRACK) && (params->dwTrack < 1 || params->dwTrack > media_.toc.TrackCount())) return MCIERR_OUTOFRANGE;
    std::string text = AnsiFromDiscText(CdTextField(media_.text, flags, params->dwTrack)).value_or("");
    if (text.size() >= params->dwRetSize) return MCIERR_PARAM_OVERFLOW;
    std::memcpy(params->lpstrReturn, text.c_str(), text.size() + 1);
    return 0;
}

void Engine::EndPlay(State next, WPARAM code) {
    state_ = next;
    FinishNotify(code);
}

void Engine::FinishNotify(WPARAM code) {
    if (!notify_) return;
    PendingNotify pending = *notify_;
    notify_.reset();
    events_.Notify(pending.instance, pending.callback, code);
}

std::optional<uint32_t> Engine::ToFrame(const Instance& instance, DWORD value) const {
    if (instance.timeFormat == MCI_FORMAT_TMSF) return TmsfToFrame(media_.toc, value);
    auto frames = MsfToFrames(value);
    if (!frames || *frames > media_.toc.LeadOut()) return std::nullopt;
    return frames;
}

uint32_t Engine::PlayableEnd(uint32_t from) const {
    // A play never runs into a data track: it ends where one begins.
    for (const auto& track : media_.toc.tracks)
        if (track.start > from && !track.audio) return track.start;
    return media_.toc.LeadOut();
}

}  // namespace cdaudio
