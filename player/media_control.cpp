#include "player/media_control.h"

#include <cstdio>

#include "player/player_dialog.h"
#include "player/player_ids.h"
#include "player/repeat_buttons.h"

using namespace player;
using platform::MediaLoop;
using platform::MediaPlayback;
using platform::MediaVerb;

namespace {

constexpr int64_t FramesPerSecond = 75;
constexpr int64_t UsPerSecond = 1000000;

int64_t FramesToUs(int64_t frames) { return frames * UsPerSecond / FramesPerSecond; }

int64_t MsfToUs(DWORD msf) {
    return FramesToUs((MCI_MSF_MINUTE(msf) * 60 + MCI_MSF_SECOND(msf)) * FramesPerSecond + MCI_MSF_FRAME(msf));
}

}  // namespace

// ---- The connection ----

void TMediaControl::Connect() {
    platform::MediaRequests requests;
    requests.verb = [this](MediaVerb verb) { Request(verb); };
    requests.seek = [this](int64_t offset) { Seek(offset); };
    requests.setPosition = [this](const std::string& key, int64_t position) { SetPosition(key, position); };
    requests.setLoop = [this](MediaLoop loop) { SetLoop(loop); };
    requests.setShuffle = [this](bool on) { SetShuffle(on); };
    // The short name is the one clients pick the player by; the desktop entry
    // is the name the installer gives the player's .desktop file.
    Remote = platform::ConnectMediaRemote({"sorvane", AppTitle, "sorvan"}, std::move(requests));
    Refresh();
}

void TMediaControl::Refresh() {
    State_ = Describe();
    if (Remote) Remote->Publish(State_);
}

// ---- What the player shows ----

platform::MediaState TMediaControl::Describe() {
    platform::MediaState state;
    state.playback = Playback();
    state.loop = Player.RepeatIsOn() ? MediaLoop::Playlist : MediaLoop::None;
    state.shuffle = Player.RandomIsOn();
    bool disc = Player.TrackCount() > 0;
    state.canPlay = state.canPause = disc;
    state.canSeek = disc && state.playback != MediaPlayback::Stopped;
    // SKIP NEXT and SKIP PREV always do something with a disc in the drive:
    // on the last track SKIP NEXT plays it again, on the first SKIP PREV
    // starts it over. Saying false there would make the desktop grey out or
    // refuse a press the button itself would take.
    state.canGoNext = state.canGoPrevious = disc;
    LearnDisc();
    if (disc) DescribeTrack(state);
    return state;
}

// A pause is the player's own flag as much as the drive's mode: right after
// PAUSE the poll has not seen the drive pause yet.
platform::MediaPlayback TMediaControl::Playback() const {
    if (PausedInPlay()) return MediaPlayback::Paused;
    switch (Player.ModeSeen()) {
    case MCI_MODE_PLAY:
    case MCI_MODE_SEEK: return MediaPlayback::Playing;
    case MCI_MODE_PAUSE: return MediaPlayback::Paused;
    default: return MediaPlayback::Stopped;
    }
}

bool TMediaControl::PausedInPlay() const { return Player.Paused() && Player.PlayActive(); }

// The track at the drive while it plays or pauses, as the position display
// shows it; otherwise the selected one, which PLAY would start.
BYTE TMediaControl::CurrentTrack() const {
    BYTE polled = Player.Shared().LastPolledTrack;
    bool inPlay = Playback() != MediaPlayback::Stopped;
    if (inPlay && polled >= 1 && polled <= Player.TrackCount()) return polled;
    return Player.SelectedTrack();
}

int64_t TMediaControl::PositionIn(BYTE track) const {
    DWORD position = Player.Shared().CurrentPosition;
    if (MCI_TMSF_TRACK(position) != track) return 0;
    int64_t frames = (MCI_TMSF_MINUTE(position) * 60 + MCI_TMSF_SECOND(position)) * FramesPerSecond +
                     MCI_TMSF_FRAME(position);
    return FramesToUs(frames);
}

// The names are the ones the displays show, from the CD info editor's record.
void TMediaControl::DescribeTrack(platform::MediaState& state) {
    BYTE track = CurrentTrack();
    state.hasTrack = true;
    state.trackNumber = track;
    char key[32];
    std::snprintf(key, sizeof key, "disc_%08X_%02u_track_%02u", static_cast<unsigned>(KnownDiscLength),
                  static_cast<unsigned>(KnownTrackCount), static_cast<unsigned>(track));
    state.trackKey = key;
    state.lengthUs = TrackLengthUs(track);
    state.positionUs = Playback() == MediaPlayback::Stopped ? 0 : PositionIn(track);
    char title[41] = "", album[41] = "", artist[41] = "";
    if (TInfoEditor* editor = Player.InfoEditor()) {
        editor->GetTrackName(track, title);
        editor->GetTitle(album);
        editor->GetArtist(artist);
    }
    state.title = title;
    state.album = album;
    state.artist = artist;
}

// A disc passes through "no disc" (track count 0) whenever it is changed, so
// the count going from 0 to a number is a new disc.
void TMediaControl::LearnDisc() {
    BYTE count = Player.TrackCount();
    if (count == KnownTrackCount) return;
    KnownTrackCount = count;
    KnownTrack = 0;
    KnownDiscLength = count ? Player.CdAudio().Status(MCI_STATUS_LENGTH) : 0;
}

int64_t TMediaControl::TrackLengthUs(BYTE track) {
    if (track != KnownTrack) {
        KnownTrack = track;
        KnownTrackLengthUs = MsfToUs(Player.CdAudio().Status(MCI_STATUS_LENGTH, track));
    }
    return KnownTrackLengthUs;
}

// ---- Requests: the player's own buttons ----

// Play resumes a pause and leaves a play alone; PlayPause is PAUSE while
// playing or paused, PLAY otherwise.
void TMediaControl::Request(MediaVerb verb) {
    bool playing = Playback() == MediaPlayback::Playing && !PausedInPlay();
    switch (verb) {
    case MediaVerb::Play:
        if (PausedInPlay()) Press(IdPause);
        else if (!playing) Press(IdPlay);
        break;
    case MediaVerb::Pause:
        if (playing) Press(IdPause);
        break;
    case MediaVerb::PlayPause: Press(playing || PausedInPlay() ? IdPause : IdPlay); break;
    case MediaVerb::Stop: Press(IdStop); break;
    case MediaVerb::Next: Press(IdSkipNext); break;
    case MediaVerb::Previous: Press(IdSkipPrev); break;
    case MediaVerb::Quit: Press(IdExit); break;
    case MediaVerb::Raise: ShowWindow(Player.Handle(), SW_RESTORE); break;
    }
    Refresh();
}

void TMediaControl::Press(int id) { SendMessage(Player.Handle(), WM_COMMAND, static_cast<WPARAM>(id), 0); }

// Past the end of the track a seek moves on as SKIP NEXT does; before its
// start it goes to the start.
void TMediaControl::Seek(int64_t offsetUs) {
    if (!State_.canSeek) return;
    BYTE track = CurrentTrack();
    int64_t target = PositionIn(track) + offsetUs;
    if (target >= TrackLengthUs(track)) {
        Request(MediaVerb::Next);
        return;
    }
    SeekTo(target < 0 ? 0 : target);
}

// A position outside the track, or for a track no longer current, is ignored.
void TMediaControl::SetPosition(const std::string& trackKey, int64_t positionUs) {
    if (!State_.canSeek || trackKey != State_.trackKey) return;
    if (positionUs < 0 || positionUs >= TrackLengthUs(CurrentTrack())) return;
    SeekTo(positionUs);
}

// The seek buttons' way: the target becomes the position, and the drive
// plays from there when they are let go.
void TMediaControl::SeekTo(int64_t positionUs) {
    int64_t frames = positionUs * FramesPerSecond / UsPerSecond;
    int64_t seconds = frames / FramesPerSecond;
    TPlayerShared& shared = Player.Shared();
    shared.CurrentPosition = MCI_MAKE_TMSF(CurrentTrack(), static_cast<BYTE>(seconds / 60), static_cast<BYTE>(seconds % 60),
                                           static_cast<BYTE>(frames % FramesPerSecond));
    seek::PlayFromTarget(shared, Player.CdAudio());
    Refresh();
}

// The player repeats the whole disc or nothing: a loop of one track is not
// among its modes and leaves Repeat as it is.
void TMediaControl::SetLoop(MediaLoop loop) {
    if (loop == MediaLoop::Track) return;
    if ((loop == MediaLoop::Playlist) != Player.RepeatIsOn()) Press(IdRepeat);
    Refresh();
}

void TMediaControl::SetShuffle(bool on) {
    if (on != Player.RandomIsOn()) Press(IdRandom);
    Refresh();
}
