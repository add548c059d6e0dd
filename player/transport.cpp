// The transport row and the keypad: play, stop, pause, skip, eject, and
// choosing a track by number.
#include <cstdio>

#include "platform/msgbox.h"
#include "player/player_dialog.h"
#include "player/player_ids.h"

using namespace player;

// Plays one track alone and is told when it ends.
void TPlayerDialog::PlayTrack(BYTE track) {
    Paused_ = false;
    auto& play = Shared_.PlayParams;
    play.dwFrom = track;
    DWORD flags = MCI_NOTIFY | MCI_FROM;
    if (track < TrackCount_) {
        play.dwTo = static_cast<BYTE>(track + 1);
        flags |= MCI_TO;
    } else {
        play.dwTo = 0;  // the last track plays to the end of the disc
    }
    PlayKind_ = PlayOneTrack;
    SelectedTrack_ = track;
    if (SendPlay(flags) == 0) return;
    if (track == 1 && TrackCount_ > 1) {
        // Track 1 of a mixed disc is often data: go on as if it had ended.
        SendMessage(Handle(), MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, static_cast<LPARAM>(Shared_.CdDeviceId));
    } else if (track != 1) {
        char text[32];
        std::snprintf(text, sizeof text, "Error playing\rtrack %02u", static_cast<unsigned>(track));
        ShowMessage(text, MB_ICONEXCLAMATION, Handle());
    }
}

void TPlayerDialog::Play() {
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
    auto& play = Shared_.PlayParams;
    play.dwFrom = SelectedTrack_;
    play.dwTo = 0;
    PlayKind_ = PlayToEnd;
    if (SendPlay(MCI_NOTIFY | MCI_FROM) == 0) return;
    if (SelectedTrack_ == 1 && TrackCount_ > 1) {
        SelectedTrack_ = 2;
        Play();
    } else {
        ShowMessage("Can't start playing", MB_ICONSTOP, Handle());
    }
}

void TPlayerDialog::Stop() {
    if (IntroScanOn) ToggleIntroscan();
    Paused_ = false;
    PlayActive_ = false;
    if (PpActive) TogglePpRepeat();
    GenericParams.dwCallback = 0;
    mciSendCommand(Shared_.CdDeviceId, MCI_STOP, MCI_WAIT, &GenericParams);
}

void TPlayerDialog::Pause() {
    GenericParams.dwCallback = 0;
    Paused_ = !Paused_;
    if (Paused_) {
        PausePosition = Shared_.CurrentPosition;
        mciSendCommand(Shared_.CdDeviceId, MCI_PAUSE, MCI_WAIT, &GenericParams);
    } else if (PlayActive_) {
        Shared_.PlayParams.dwFrom = PausePosition;
        // Resume where it paused, and stop where the interrupted play would have.
        SendPlay(Shared_.PlayParams.dwTo ? (MCI_NOTIFY | MCI_TO) : (MCI_NOTIFY | MCI_FROM));
    }
}

void TPlayerDialog::SkipNext() {
    if (SelectedTrack_ < TrackCount_) ++SelectedTrack_;
    AfterSkip();
}

void TPlayerDialog::SkipPrev() {
    if (SelectedTrack_ > 1) --SelectedTrack_;
    AfterSkip();
}

// In queue or random mode a skip only chooses the track; otherwise it plays
// from there to the end of the disc, also when the drive was stopped.
void TPlayerDialog::AfterSkip() {
    if (QueueOn || RandomOn) UpdateTrackInfo();
    else Play();
}

void TPlayerDialog::Eject() {
    if (IntroScanOn) ToggleIntroscan();
    Paused_ = false;
    PlayActive_ = false;
    SetParams.dwCallback = 0;
    DWORD door = LastMode == MCI_MODE_OPEN ? MCI_SET_DOOR_CLOSED : MCI_SET_DOOR_OPEN;
    mciSendCommand(Shared_.CdDeviceId, MCI_SET, door | MCI_WAIT, &SetParams);
}

void TPlayerDialog::Keypad(int id) {
    int track = id - IdKey0;
    if (TensOn_) track += 10;
    else if (TwentiesOn_) track += 20;
    if (track < 1 || track > TrackCount_) return;
    SelectedTrack_ = static_cast<BYTE>(track);
    UpdateTrackInfo();
    if (!QueueOn && !RandomOn) Play();
}

// At most one of the tens keys is on; each stays on after a digit.
void TPlayerDialog::ToggleTens() {
    TensOn_ = !TensOn_;
    SetCheck(IdTens, TensOn_);
    if (TensOn_ && TwentiesOn_) ToggleTwenties();
}

void TPlayerDialog::ToggleTwenties() {
    TwentiesOn_ = !TwentiesOn_;
    SetCheck(IdTwenties, TwentiesOn_);
    if (TensOn_ && TwentiesOn_) ToggleTens();
}
