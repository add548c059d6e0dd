// What happens when a play ends, and the modes run by the poll's clock.
// Repeat, random order and the queue of marked tracks decide what follows a
// play; until they are switched on, a play that ends simply ends.
#include <cstdio>

#include "platform/msgbox.h"
#include "player/player_dialog.h"
#include "player/player_ids.h"

using namespace player;

void TPlayerDialog::EndOfPlay(WPARAM code) {
    UpdateDiscInfo();
    if (code != MCI_NOTIFY_SUCCESSFUL) return;
    if (PlayKind_ == PlayToEnd && RepeatOn) {
        SelectedTrack_ = 1;
        Play();
    }
}

// Intro scan plays the first seconds of every track from track 1 on.
void TPlayerDialog::ToggleIntroscan() {
    IntroScanOn = !IntroScanOn;
    SetCheck(IdIntroscan, IntroScanOn);
    if (!IntroScanOn) return;
    SelectedTrack_ = 1;
    if (TrackCount_ == 0) return;
    Shared_.PlayParams.dwFrom = 1;
    if (SendPlay(MCI_NOTIFY | MCI_FROM) == 0) return;
    SelectedTrack_ = 2;
    Shared_.PlayParams.dwFrom = 2;
    if (SendPlay(MCI_NOTIFY | MCI_FROM) == 0) return;
    ShowMessage(TrackCount_ <= 1 ? "CD-ROM contains only 1 track" : "Can't Play track 02 on CD-ROM", MB_ICONEXCLAMATION,
                Handle());
}

// Point-to-point repeat: the first press records the start, the second the
// end and starts looping, the third switches it off.
void TPlayerDialog::TogglePpRepeat() {
    if (!PlayActive_) {
        PpStartSet = false;
        PpActive = false;
    } else if (PpActive) {
        PpActive = false;
        PpStartSet = false;
        DisplayTexts.StatusLine1[0] = '\0';
        TransferDisplayTexts();
        auto& play = Shared_.PlayParams;
        if (play.dwTo) {
            SendPlay(MCI_NOTIFY | MCI_TO);
        } else {
            play.dwFrom = Shared_.CurrentPosition;
            SendPlay(MCI_NOTIFY | MCI_FROM);
        }
    } else if (PpStartSet) {
        PpEnd = Shared_.CurrentPosition;
        PpActive = true;
    } else {
        PpStart = Shared_.CurrentPosition;
        PpStartSet = true;
        snprintf(DisplayTexts.StatusLine1, sizeof DisplayTexts.StatusLine1, "p-p repeat: got start position");
        TransferDisplayTexts();
    }
    SetCheck(IdPpRepeat, PpActive);
}
