#include "player/core/player_core.h"

#include <cstdio>
#include <utility>

#include "platform/msgbox.h"
#include "player/core/player_ids.h"
#include "player/names/suggested_names.h"

using namespace player;

namespace {
// About every three seconds while the drive plays: the device answers from
// another process, so it is not asked on every tick.
constexpr int SoundCheckPolls = 3000 / static_cast<int>(StatusPeriodMs);
}  // namespace

TPlayerCore::TPlayerCore(TPlayerView& view)
    : View(view), PpRepeat(Cd, [this](const char* text) { ShowPpMessage(text); }) {}

bool TPlayerCore::Open(HWND notify) {
    bool opened = Cd.Open();
    Cd.NotifyTo(notify);
    return opened;
}

std::optional<TOfferedNames> TPlayerCore::SuggestedNames() { return ::SuggestedNames(CddbNames, Cd, TrackCount_); }

void TPlayerCore::ShowNamesMessage(const char* text) {
    NamesMessage = text;
    if (Line1Holds == TLine1::Track && !QueueOn) View.ShowStatusLine1(text);
}

// The repeat's message leaves the line to the names' message when it goes.
void TPlayerCore::ShowPpMessage(const char* text) {
    Line1Holds = text[0] ? TLine1::PpRepeat : TLine1::Track;
    View.ShowStatusLine1(text[0] || QueueOn ? text : NamesMessage.c_str());
}

bool TPlayerCore::Command(int id) {
    if (id >= IdKey0 && id <= IdKey9) {
        Keypad(id);
        return true;
    }
    switch (id) {
    case IdPlay: Play(); break;
    case IdStop: Stop(); break;
    case IdPause: Pause(); break;
    case IdSkipNext: Skip(1); break;
    case IdSkipPrev: Skip(-1); break;
    case IdEject: Eject(); break;
    case IdExit: View.Close(); break;
    case IdTens: ToggleTens(); break;
    case IdTwenties: ToggleTwenties(); break;
    case IdRepeat: ToggleRepeat(); break;
    case IdRandom: ToggleRandom(); break;
    case IdIntroscan: ToggleIntroscan(); break;
    case IdPpRepeat: TogglePpRepeat(); break;
    case IdQueueMode: ToggleQueue(); break;
    case IdMarkTrack: MarkTrack(); break;
    case IdUnmarkTrack: UnmarkTrack(); break;
    case IdMarkAll: MarkAll(); break;
    default: return false;
    }
    return true;
}

// A check box's command flips its flag and sets its mark. Of two boxes that
// exclude each other, the partner's own command then switches the partner off.
void TPlayerCore::Flip(bool& flag, int id, bool partnerOn, void (TPlayerCore::*partnerCommand)()) {
    flag = !flag;
    View.ShowCheck(id, flag);
    if (flag && partnerOn) (this->*partnerCommand)();
}

// ---- The status poll ----

// Five times a second: the drive's mode and position, new discs, track
// changes, the time shown, and the two modes that run on the clock.
void TPlayerCore::Poll() {
    if (Shared_.Seeking) return;  // the seek buttons own the position while held

    DWORD mode = Cd.Status(MCI_STATUS_MODE);
    if (mode != LastMode) ModeChanged(mode);
    DriveStateSeen = true;
    if (std::exchange(PlayAwaitingFirstPoll, false)) Play();
    if (NoDisc()) {
        View.ShowNoPosition();
        return;
    }

    DWORD position = Shared_.CurrentPosition = Cd.Status(MCI_STATUS_POSITION);
    BYTE track = MCI_TMSF_TRACK(position);
    BYTE seconds = MCI_TMSF_SECOND(position);
    bool trackChanged = track != Shared_.LastPolledTrack;

    PpRepeat.Follow(position);
    if (trackChanged) TrackChanged(track);
    Shared_.LastPolledTrack = track;

    // The time moves on only when its seconds do, and not on the tick that
    // first sees a new track: the old time stays until the new one counts.
    if (seconds != LastSecond && !trackChanged) {
        if (IntroScanOn && static_cast<int>(seconds) > Shared_.IntroLength) IntroScanNext();
        View.ShowPosition(MCI_TMSF_MINUTE(position), seconds);
    }
    LastSecond = seconds;
    CheckSound();
}

// A play whose sound reaches no sound server is silent: status line 1 says
// so once per loss, unless the queue's text holds it, and the usual text is
// back when the sound is.
void TPlayerCore::CheckSound() {
    if (LastMode != MCI_MODE_PLAY) {
        SoundCheckIn = 0;  // the next play is checked as it starts
        return;
    }
    if (SoundCheckIn-- > 0) return;
    SoundCheckIn = SoundCheckPolls - 1;
    std::string problem = platform::MciOutputProblem();
    bool lost = !problem.empty(), wasLost = !SoundProblem.empty();
    SoundProblem = problem;
    if (lost && !wasLost && !QueueOn) {
        View.ShowStatusLine1(("No sound: " + problem).c_str());
        SoundNoteShown = true;
        Line1Holds = TLine1::SoundNote;
    } else if (!lost && wasLost && SoundNoteShown) {
        SoundNoteShown = false;
        UpdateTrackInfo();
    }
}

void TPlayerCore::ModeChanged(DWORD mode) {
    const char* suffix = "";
    switch (mode) {
    case MCI_MODE_NOT_READY:
        suffix = " (Not ready)";
        PlayActive_ = false;
        break;
    case MCI_MODE_OPEN:
        suffix = " (Open)";
        PlayActive_ = false;
        break;
    case MCI_MODE_STOP:
        suffix = " (Stop)";
        break;
    case MCI_MODE_PLAY:
        // The drive plays: a pause it was in is over, whatever ended it (the
        // release of a seek button plays from a pause).
        Paused_ = false;
        Shared_.LastPolledTrack = 255;
        PlayActive_ = true;
        View.ShowPlayStart(LastMode == MCI_MODE_NOT_READY || LastMode == MCI_MODE_STOP);
        break;
    default:
        break;
    }
    View.ShowCaption(suffix);
    LastMode = mode;
    Shared_.TrackEndPosition = UpdateTrackInfo();
    UpdateDiscInfo();
}

void TPlayerCore::TrackChanged(BYTE track) {
    if (LastMode == MCI_MODE_PLAY) View.ShowPlayingTrack(track);
    SelectedTrack_ = track ? track : 1;
    Shared_.TrackEndPosition = UpdateTrackInfo();
    View.ShowPositionTrack(track);
}

bool TPlayerCore::NoDisc() const { return LastMode == MCI_MODE_NOT_READY || LastMode == MCI_MODE_OPEN; }

// The selected track's number, length and names; the end of the track, or 0
// without a disc.
DWORD TPlayerCore::UpdateTrackInfo() {
    if (NoDisc()) {
        SelectedTrack_ = 1;
        View.ShowNoTrack();
        return 0;
    }
    DWORD length = Cd.Status(MCI_STATUS_LENGTH, SelectedTrack_);
    View.ShowTrack(SelectedTrack_, length, QueueOn ? Queue_.get() : nullptr, NamesMessage.c_str());
    Line1Holds = TLine1::Track;
    return MCI_MAKE_TMSF(SelectedTrack_, MCI_MSF_MINUTE(length), MCI_MSF_SECOND(length), 0);
}

void TPlayerCore::UpdateDiscInfo() {
    if (NoDisc()) {
        TrackCount_ = 0;
        View.ShowNoDisc();
        CddbNames.DiscGone();
        return;
    }
    TrackCount_ = LOBYTE(Cd.Status(MCI_STATUS_NUMBER_OF_TRACKS));
    DWORD length = Cd.Status(MCI_STATUS_LENGTH);
    View.ShowDisc(TrackCount_, length);
    // Single-track discs are never looked up: too many share a length.
    if (TrackCount_ > 1) {
        CddbNames.DiscPresent(length, TrackCount_);
        View.LoadDiscNames(length, TrackCount_);
        UpdateTrackInfo();
    }
}

// ---- Transport ----

// Plays one track alone and is told when it ends.
void TPlayerCore::PlayTrack(BYTE track) {
    Paused_ = false;
    bool last = track >= TrackCount_;  // the last track plays to the end of the disc
    Cd.SetEndPoint(last ? 0 : static_cast<BYTE>(track + 1));
    PlayKind_ = PlayOneTrack;
    SelectedTrack_ = track;
    if (Cd.PlayFrom(track, MCI_NOTIFY | (last ? 0 : MCI_TO)) == 0) return;
    if (track == 1 && TrackCount_ > 1) {
        // Track 1 of a mixed disc is often data: go on as if it had ended.
        if (PassingTrackOne) return;  // already passing it: nothing else is left to try
        PassingTrackOne = true;
        EndOfPlay(MCI_NOTIFY_SUCCESSFUL);
        PassingTrackOne = false;
    } else if (track != 1) {
        char text[32];
        std::snprintf(text, sizeof text, "Error playing\rtrack %02u", static_cast<unsigned>(track));
        View.ShowMessage(text, MB_ICONEXCLAMATION);
    }
}

void TPlayerCore::Play() {
    if (!DriveStateSeen) {
        PlayAwaitingFirstPoll = true;
        return;
    }
    Paused_ = false;
    if (IntroScanOn) {
        ToggleIntroscan();  // ends the scan; the track playing goes on
        return;
    }
    if (RandomOn || QueueOn) {
        if (PlayActive_ && SelectedTrack_ == Shared_.LastPolledTrack) {
            PlayTrack(SelectedTrack_);
        } else {
            PlayKind_ = PlayOneTrack;
            EndOfPlay(MCI_NOTIFY_SUCCESSFUL);
        }
        return;
    }
    Cd.SetEndPoint(0);
    PlayKind_ = PlayToEnd;
    if (Cd.PlayFrom(SelectedTrack_, MCI_NOTIFY) == 0) return;
    if (SelectedTrack_ == 1 && TrackCount_ > 1) {
        SelectedTrack_ = 2;
        Play();
    } else {
        View.ShowMessage("Can't start playing", MB_ICONSTOP);
    }
}

// What STOP and Eject both end: the intro scan, a pause, the play, and a
// PLAY still waiting for the first poll.
void TPlayerCore::EndListening() {
    PlayAwaitingFirstPoll = false;
    if (IntroScanOn) ToggleIntroscan();
    Paused_ = false;
    PlayActive_ = false;
}

void TPlayerCore::Stop() {
    EndListening();
    if (PpRepeat.Active()) TogglePpRepeat();  // not playing now: drops both points
    Cd.Stop();
}

// Point-to-point repeat is left as it was.
void TPlayerCore::Eject() {
    EndListening();
    Cd.SetDoor(LastMode != MCI_MODE_OPEN);
}

void TPlayerCore::Pause() {
    Paused_ = !Paused_;
    if (Paused_) {
        PausePosition = Shared_.CurrentPosition;
        Cd.Pause();
    } else if (PlayActive_) {
        Cd.PlayOn(PausePosition);
    }
}

// In queue or random mode a skip only chooses the track; otherwise it plays
// from there to the end of the disc, also when the drive was stopped.
void TPlayerCore::Skip(int delta) {
    StepSelection(delta);
    if (QueueOn || RandomOn) UpdateTrackInfo();
    else Play();
}

void TPlayerCore::StepSelection(int delta) {
    if (delta > 0 && SelectedTrack_ < TrackCount_) ++SelectedTrack_;
    if (delta < 0 && SelectedTrack_ > 1) --SelectedTrack_;
}

// Paused in plain play, the drive moves to the new track's start and pauses
// there, so that the resume plays it on to the end of the disc. In queue or
// random mode a skip only selects, as the buttons do.
void TPlayerCore::SelectWithoutPlaying(int delta) {
    StepSelection(delta);
    if (Paused_ && PlayActive_ && !QueueOn && !RandomOn) {
        Cd.SetEndPoint(0);
        PlayKind_ = PlayToEnd;
        PausePosition = Shared_.CurrentPosition = SelectedTrack_;  // the track's start, in TMSF
        Cd.PlayFrom(SelectedTrack_, MCI_NOTIFY);
        Cd.Pause();
    }
    UpdateTrackInfo();
}

// A seek ends a pause: the drive now plays. The poll's look at the mode is
// taken at once, so that whoever asked hears of the play with the answer.
void TPlayerCore::PlayFromSeek(DWORD target) {
    Shared_.CurrentPosition = target;
    PlayFromSeekTarget();
    Paused_ = false;
    DWORD mode = Cd.Status(MCI_STATUS_MODE);
    if (mode != LastMode) ModeChanged(mode);
}

void TPlayerCore::PlayFromSeekTarget() {
    bool toEndPoint = static_cast<int32_t>(Cd.PlayParams().dwTo) > 0;
    Cd.PlayFrom(Shared_.CurrentPosition, MCI_NOTIFY | (toEndPoint ? MCI_TO : 0));
}

void TPlayerCore::Keypad(int id) {
    int track = id - IdKey0;
    if (TensOn_) track += 10;
    else if (TwentiesOn_) track += 20;
    if (track < 1 || track > TrackCount_) return;
    SelectedTrack_ = static_cast<BYTE>(track);
    UpdateTrackInfo();
    if (!QueueOn && !RandomOn) Play();
}

// At most one of the tens keys is on; each stays on after a digit.
void TPlayerCore::ToggleTens() { Flip(TensOn_, IdTens, TwentiesOn_, &TPlayerCore::ToggleTwenties); }
void TPlayerCore::ToggleTwenties() { Flip(TwentiesOn_, IdTwenties, TensOn_, &TPlayerCore::ToggleTens); }

// ---- The end of a play and the modes ----

// What follows a play that ended: the queue's next entry, a track drawn by
// chance, the disc again from track 1 with Repeat, or nothing.
void TPlayerCore::EndOfPlay(WPARAM code) {
    UpdateDiscInfo();
    if (code != MCI_NOTIFY_SUCCESSFUL) return;
    if (TrackCount_ == 0) return;  // no disc: nothing to play, nothing to draw from
    BYTE avoid = PassingTrackOne ? 1 : 0;
    if (QueueOn) {
        // An empty queue plays nothing; with Random an entry may be drawn
        // again and again, with Repeat a used-up queue starts over.
        if (Queue_->Count() == 0) return;
        BYTE track = RandomOn ? Random.QueuedTrack(*Queue_, avoid) : Queue_->TakeNextToPlay(RepeatOn, avoid);
        if (track) PlayTrack(track);
    } else if (PlayKind_ == PlayOneTrack && RandomOn) {
        if (BYTE track = Random.NextTrack(SelectedTrack_, TrackCount_, avoid)) PlayTrack(track);
    } else if (PlayKind_ == PlayToEnd && RepeatOn) {
        SelectedTrack_ = 1;
        Play();
    }
}

// Repeat and Random exclude each other; neither starts a play.
void TPlayerCore::ToggleRepeat() { Flip(RepeatOn, IdRepeat, RandomOn, &TPlayerCore::ToggleRandom); }
void TPlayerCore::ToggleRandom() { Flip(RandomOn, IdRandom, RepeatOn, &TPlayerCore::ToggleRepeat); }

// Intro scan plays the first seconds of every track from track 1 on.
void TPlayerCore::ToggleIntroscan() {
    IntroScanOn = !IntroScanOn;
    View.ShowCheck(IdIntroscan, IntroScanOn);
    if (!IntroScanOn) return;
    SelectedTrack_ = 1;
    if (TrackCount_ == 0) return;
    if (Cd.PlayFrom(1, MCI_NOTIFY) == 0) return;
    SelectedTrack_ = 2;
    if (Cd.PlayFrom(2, MCI_NOTIFY) == 0) return;
    View.ShowMessage(TrackCount_ <= 1 ? "CD-ROM contains only 1 track" : "Can't Play track 02 on CD-ROM",
                     MB_ICONEXCLAMATION);
}

// The poll's step once the intro has played long enough: the next track's
// start, or, after the last track, the end of the scan.
void TPlayerCore::IntroScanNext() {
    if (SelectedTrack_ < TrackCount_) {
        ++SelectedTrack_;
        Cd.PlayFrom(SelectedTrack_, MCI_NOTIFY);
    } else {
        ToggleIntroscan();
        Stop();
    }
}

void TPlayerCore::TogglePpRepeat() { View.ShowCheck(IdPpRepeat, PpRepeat.Press(PlayActive_, Shared_.CurrentPosition)); }

// ---- The queue of marked tracks ----

// Switched on, it starts empty: the marks of an earlier run are forgotten.
void TPlayerCore::ToggleQueue() {
    QueueOn = !QueueOn;
    View.ShowCheck(IdQueueMode, QueueOn);
    if (QueueOn) Queue_ = std::make_unique<TTrackQueue>();
    UpdateTrackInfo();
}

// A full queue refuses the mark; the text of the track shows where it stands.
void TPlayerCore::MarkTrack() {
    if (QueueOn) Queue_->Append(SelectedTrack_);
    UpdateTrackInfo();
}

void TPlayerCore::UnmarkTrack() {
    if (QueueOn) Queue_->Remove(SelectedTrack_);
    UpdateTrackInfo();
}

// Tracks already queued keep their places; the others follow in disc order.
void TPlayerCore::MarkAll() {
    if (!QueueOn) return;
    for (BYTE track = 1; track <= TrackCount_ && track != 0; ++track) {
        SelectedTrack_ = track;
        if (Queue_->IndexOf(track) == 0) MarkTrack();
    }
}
