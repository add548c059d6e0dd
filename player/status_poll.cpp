// The status poll: five times a second the player asks the drive for its
// mode and position, notices new discs, track changes and the end of play,
// and keeps the displays, the status lines and the caption up to date.
#include <cstdio>
#include <cstring>

#include "player/player_dialog.h"
#include "player/player_ids.h"

using namespace player;

namespace {

void Format2(char* dest, size_t size, unsigned value) { std::snprintf(dest, size, "%02u", value % 1000); }

void FormatTime(char* dest, size_t size, unsigned minutes, unsigned seconds) {
    std::snprintf(dest, size, "%02u:%02u", minutes % 1000, seconds % 1000);
}

// Time order: track, then minutes, seconds and frames.
bool IsAfter(DWORD a, DWORD b) {
    auto order = [](DWORD v) {
        return (static_cast<uint64_t>(MCI_TMSF_TRACK(v)) << 24) | (MCI_TMSF_MINUTE(v) << 16) |
               (MCI_TMSF_SECOND(v) << 8) | MCI_TMSF_FRAME(v);
    };
    return order(a) > order(b);
}

}  // namespace

bool TPlayerDialog::NoDisc() const { return LastMode == MCI_MODE_NOT_READY || LastMode == MCI_MODE_OPEN; }

void TPlayerDialog::Poll() {
    PaintActivity();
    if (Shared_.Seeking) return;

    DWORD mode = StatusItem(MCI_STATUS_MODE);
    if (mode != LastMode) ModeChanged(mode);
    if (NoDisc()) {
        SetDlgItemText(Handle(), IdPositionTime, "00:00");
        SetDlgItemText(Handle(), IdPositionTrack, "00");
        return;
    }

    Shared_.CurrentPosition = StatusItem(MCI_STATUS_POSITION);
    BYTE track = MCI_TMSF_TRACK(Shared_.CurrentPosition);
    BYTE minutes = MCI_TMSF_MINUTE(Shared_.CurrentPosition);
    BYTE seconds = MCI_TMSF_SECOND(Shared_.CurrentPosition);
    bool trackChanged = track != Shared_.LastPolledTrack;

    if (PpActive && IsAfter(Shared_.CurrentPosition, PpEnd)) {
        Shared_.PlayParams.dwFrom = PpStart;
        SendPlay(MCI_FROM);
    }

    if (trackChanged) {
        if (LastMode == MCI_MODE_PLAY) {
            char name[41] = "";
            if (track < 100) InfoEditor_->GetTrackName(track, name);
            char suffix[64];
            if (name[0]) std::snprintf(suffix, sizeof suffix, " (%s)", name);
            else std::snprintf(suffix, sizeof suffix, " (track %02u)", static_cast<unsigned>(track));
            SetCaption(suffix);
        }
        SelectedTrack_ = track ? track : 1;
        Shared_.TrackEndPosition = UpdateTrackInfo();
        char text[8];
        Format2(text, sizeof text, track);
        SetDlgItemText(Handle(), IdPositionTrack, text);
    }
    Shared_.LastPolledTrack = track;

    // The time moves on only when its seconds do, and not on the tick that
    // first sees a new track: the old time stays until the new one counts.
    if (seconds != LastSecond && !trackChanged) {
        if (IntroScanOn && static_cast<int>(seconds) > Shared_.IntroLength) {
            if (SelectedTrack_ < TrackCount_) {
                ++SelectedTrack_;
                Shared_.PlayParams.dwFrom = SelectedTrack_;
                SendPlay(MCI_NOTIFY | MCI_FROM);
            } else {
                ToggleIntroscan();
                Stop();
            }
        }
        char text[8];
        FormatTime(text, sizeof text, minutes, seconds);
        SetDlgItemText(Handle(), IdPositionTime, text);
    }
    LastSecond = seconds;
}

void TPlayerDialog::ModeChanged(DWORD mode) {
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
        Shared_.LastPolledTrack = 255;
        PlayActive_ = true;
        IgnitionOn = LastMode == MCI_MODE_NOT_READY || LastMode == MCI_MODE_STOP;
        if (IgnitionOn) IgnitionStep = 0;
        break;
    default:
        break;
    }
    SetCaption(suffix);
    LastMode = mode;
    Shared_.TrackEndPosition = UpdateTrackInfo();
    UpdateDiscInfo();
}

void TPlayerDialog::SetCaption(const char* suffix) {
    char caption[96];
    std::snprintf(caption, sizeof caption, "%s%s", AppTitle, suffix);
    SetWindowText(Handle(), caption);
}

// The lighter in control 134: a start-up sequence when play begins, then the
// flame flickers back and forth; closed whenever the drive is not playing.
void TPlayerDialog::PaintActivity() {
    HBITMAP picture;
    if (IgnitionOn && IgnitionStep < 5) {
        picture = IgnitionFrames[IgnitionStep++];
    } else if (LastMode != MCI_MODE_PLAY) {
        picture = FlameFrames[0];
        FlameFalling = true;
        FlameFrame = 2;
    } else {
        if (!FlameFalling) {
            if (FlameFrame < 3) ++FlameFrame;
            else FlameFalling = true, --FlameFrame;
        } else {
            if (FlameFrame > 1) --FlameFrame;
            else FlameFalling = false, ++FlameFrame;
        }
        picture = FlameFrames[FlameFrame];
    }
    HWND control = GetDlgItem(Handle(), IdActivity);
    HDC window = GetDC(Handle());
    HDC memory = CreateCompatibleDC(window);
    ReleaseDC(Handle(), window);
    SelectObject(memory, picture);
    HDC target = GetDC(control);
    BitBlt(target, 0, 0, 34, 40, memory, 0, 0, SRCCOPY);
    ReleaseDC(control, target);
    DeleteDC(memory);
}

DWORD TPlayerDialog::UpdateTrackInfo() {
    DWORD end = 0;
    if (NoDisc()) {
        std::strcpy(DisplayTexts.SelectedTrack, "00");
        std::strcpy(DisplayTexts.TrackLength, "00:00");
        SelectedTrack_ = 1;
        DisplayTexts.StatusLine2[0] = DisplayTexts.StatusLine3[0] = DisplayTexts.StatusLine4[0] = '\0';
    } else {
        DWORD length = StatusItem(MCI_STATUS_LENGTH, SelectedTrack_);
        Format2(DisplayTexts.SelectedTrack, sizeof DisplayTexts.SelectedTrack, SelectedTrack_);
        DisplayTexts.StatusLine1[0] = '\0';  // the queue's text comes with queue mode
        InfoEditor_->GetTitle(DisplayTexts.StatusLine2);
        InfoEditor_->GetArtist(DisplayTexts.StatusLine3);
        InfoEditor_->GetTrackName(SelectedTrack_, DisplayTexts.StatusLine4);
        std::snprintf(DisplayTexts.TrackLength, sizeof DisplayTexts.TrackLength, "%02i:%02i",
                      MCI_MSF_MINUTE(length) % 100, MCI_MSF_SECOND(length) % 100);
        end = MCI_MAKE_TMSF(SelectedTrack_, MCI_MSF_MINUTE(length), MCI_MSF_SECOND(length), 0);
    }
    TransferDisplayTexts();
    return end;
}

void TPlayerDialog::UpdateDiscInfo() {
    if (NoDisc()) {
        std::strcpy(DisplayTexts.TrackCount, "00");
        std::strcpy(DisplayTexts.DiscLength, "00:00");
        TrackCount_ = 0;
    } else {
        TrackCount_ = LOBYTE(StatusItem(MCI_STATUS_NUMBER_OF_TRACKS));
        Format2(DisplayTexts.TrackCount, sizeof DisplayTexts.TrackCount, TrackCount_);
        DWORD length = StatusItem(MCI_STATUS_LENGTH);
        FormatTime(DisplayTexts.DiscLength, sizeof DisplayTexts.DiscLength, MCI_MSF_MINUTE(length), MCI_MSF_SECOND(length));
        // Single-track discs are never looked up: too many share a length.
        if (TrackCount_ > 1) {
            InfoEditor_->LoadDisc(length, TrackCount_);
            UpdateTrackInfo();
        }
    }
    TransferDisplayTexts();
}

void TPlayerDialog::TransferDisplayTexts() {
    SetDlgItemText(Handle(), IdDiscLength, DisplayTexts.DiscLength);
    SetDlgItemText(Handle(), IdTrackCount, DisplayTexts.TrackCount);
    SetDlgItemText(Handle(), IdTrackLength, DisplayTexts.TrackLength);
    SetDlgItemText(Handle(), IdSelectedTrack, DisplayTexts.SelectedTrack);
    SetDlgItemText(Handle(), IdStatusLine1, DisplayTexts.StatusLine1);
    SetDlgItemText(Handle(), IdStatusLine2, DisplayTexts.StatusLine2);
    SetDlgItemText(Handle(), IdStatusLine3, DisplayTexts.StatusLine3);
    SetDlgItemText(Handle(), IdStatusLine4, DisplayTexts.StatusLine4);
}
