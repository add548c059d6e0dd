#include "player/player_dialog.h"

#include <cstdio>
#include <string>

#include "platform/help.h"
#include "platform/msgbox.h"
#include "player/about_dialog.h"
#include "player/player_ids.h"
#include "player/queue_text.h"
#include "player/window_placement.h"

using namespace player;

// ---- Start and end of the window's life ----

TPlayerDialog::TPlayerDialog() : TDialog(nullptr, "MainDlg") {
    Shared_.PlayParams.dwTo = 0;
    Shared_.LastPolledTrack = 0;
    Shared_.Seeking = false;
    if (!Display.LoadFont()) ShowMessage("Can't find SORVAND.FON", MB_ICONSTOP, 0);
    Settings = TPlayerSettings::Read();
    ShowVolume = Settings.ShowVolume;
    Shared_.IntroLength = Settings.IntroLength;
}

TPlayerDialog::~TPlayerDialog() { ShutDown(); }

void TPlayerDialog::SetupWindow() {
    Display.Attach(Handle());
    Display.Transfer();  // the displays start empty, not with the template's samples
    if (!Cd.Open()) {
        // The device's reason, when it has one, on a line below the usual text.
        std::string text = "Error accessing CD drive!\r\nAnother application may\r\nbe using the CD drive";
        if (std::string why = platform::MciOpenProblem(); !why.empty()) text += "\r\n" + why;
        ShowMessage(text.c_str(), MB_ICONSTOP, Handle());
    }
    Shared_.PlayParams.dwCallback = Handle();
    Display.ShowIntroLength(Shared_.IntroLength);
    for (TRepeatButton* button : std::initializer_list<TRepeatButton*>{&FastForward, &Rewind, &IntroUp, &IntroDown})
        button->SetOwnerWindow(Handle());

    InfoEditor_ = std::make_unique<TInfoEditor>(this);
    InfoEditor_->OnStoreFailed([this] {
        ShowMessage("Can't write the CD info to SORVAN.RCD.\r\nThe names you type are not saved.", MB_ICONEXCLAMATION,
                    Handle());
    });
    InfoEditor_->OnDamaged([this](unsigned long long at) {
        char text[160];
        std::snprintf(text, sizeof text, "SORVAN.RCD is damaged at byte %llu.\r\nThe records behind it cannot be read.", at);
        ShowMessage(text, MB_ICONEXCLAMATION, Handle());
    });
    InfoEditor_->OnUnknownDisc([this] { return SuggestedNames(); });
    InfoEditor_->Create();

    if (!SetTimer(Handle(), StatusTimer, StatusPeriodMs)) ShowMessage("Error starting timer!", MB_ICONSTOP, Handle());
    if (!Cd.CanEject()) EnableWindow(GetDlgItem(Handle(), IdEject), FALSE);

    PlaceWindow(Handle(), Settings.Position);

    // Created hidden, so that it has found the CD volume device (or
    // disabled "Volume") before the window decides to show it.
    VolumeDialog_ = std::make_unique<TVolumeDialog>(this, Shared_);
    VolumeDialog_->Create();
    if (Shared_.CdAuxDevice != -1 && ShowVolume) ShowWindow(VolumeDialog_->Handle(), SW_SHOW);
    Media_.Connect();
}

void TPlayerDialog::ShutDown() {
    if (ShutDownDone) return;
    ShutDownDone = true;
    if (IsWindow(Handle())) {
        RECT rect;
        GetWindowRect(Handle(), &rect);
        Settings = {Shared_.IntroLength, ShowVolume, {rect.left, rect.top}};
        Settings.Write();
    }
    Media_.Disconnect();
    Cd.Close();
    WinHelp(Handle(), HelpFile, HELP_QUIT, 0);
    KillTimer(Handle(), StatusTimer);
    if (IsWindow(Handle())) DestroyWindow(Handle());
    InfoEditor_.reset();
    VolumeDialog_.reset();
    Display.ReleaseFont();
    Activity.Release();
    CheckBoxes.Release();
}

// ---- Messages and commands ----

LRESULT TPlayerDialog::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        if (wParam == StatusTimer) {
            Poll();
            Media_.Refresh();
        }
        return 0;
    case MM_MCINOTIFY:
        EndOfPlay(wParam);
        return 0;
    case WM_DRAWITEM:
        if (CheckBoxes.Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
        break;
    case WM_CLOSE:
        ShutDown();
        return 0;
    default:
        break;
    }
    return TDialog::WndProc(message, wParam, lParam);
}

void TPlayerDialog::Command(int id, int notifyCode) {
    if (id >= IdKey0 && id <= IdKey9) {
        Keypad(id);
        return;
    }
    switch (id) {
    case IdPlay: Play(); break;
    case IdStop: Stop(); break;
    case IdPause: Pause(); break;
    case IdSkipNext: SkipNext(); break;
    case IdSkipPrev: SkipPrev(); break;
    case IdEject: Eject(); break;
    case IdExit: PostMessage(Handle(), WM_CLOSE, 0, 0); break;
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
    case IdEditInfo: InfoEditor_->ShowEditor(); break;
    case IdVolume: ToggleVolume(); break;
    case IdAbout: RunAbout(); break;
    case IdHelp: WinHelp(Handle(), HelpFile, HELP_INDEX, 0); break;
    default: TDialog::Command(id, notifyCode);
    }
}

// A check box's command flips its flag and sets its mark. Of two boxes that
// exclude each other, the partner's own command then switches the partner off.
void TPlayerDialog::Flip(bool& flag, int id, bool partnerOn, void (TPlayerDialog::*partnerCommand)()) {
    flag = !flag;
    SetCheck(id, flag);
    if (flag && partnerOn) (this->*partnerCommand)();
}

// ---- The panels ----

void TPlayerDialog::ToggleVolume() {
    ShowVolume = !ShowVolume;
    ShowWindow(VolumeDialog_->Handle(), ShowVolume ? SW_SHOW : SW_HIDE);
}

void TPlayerDialog::RunAbout() {
    TAboutDialog about(this);
    about.Execute();
}

void TPlayerDialog::SetCheck(int id, bool on) { SendDlgItemMessage(Handle(), id, BM_SETCHECK, on ? 1 : 0, 0); }

void TPlayerDialog::ShowMessage(const char* text, UINT icon, HWND owner) {
    BWCCMessageBox(owner, text, AppTitle, MB_OK | icon);
}

// ---- The status poll ----

// Five times a second: the drive's mode and position, new discs, track
// changes, the time shown, and the two modes that run on the clock.
void TPlayerDialog::Poll() {
    Activity.Paint(Handle(), LastMode == MCI_MODE_PLAY);
    if (Shared_.Seeking) return;  // the seek buttons own the position while held

    DWORD mode = Cd.Status(MCI_STATUS_MODE);
    if (mode != LastMode) ModeChanged(mode);
    if (NoDisc()) {
        Display.ShowNoPosition();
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
        Display.ShowPosition(MCI_TMSF_MINUTE(position), seconds);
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
        // The drive plays: a pause it was in is over, whatever ended it (the
        // release of a seek button plays from a pause).
        Paused_ = false;
        Shared_.LastPolledTrack = 255;
        PlayActive_ = true;
        Activity.SetIgnition(LastMode == MCI_MODE_NOT_READY || LastMode == MCI_MODE_STOP);
        break;
    default:
        break;
    }
    SetCaption(suffix);
    LastMode = mode;
    Shared_.TrackEndPosition = UpdateTrackInfo();
    UpdateDiscInfo();
}

void TPlayerDialog::TrackChanged(BYTE track) {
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
    Display.ShowPositionTrack(track);
}

void TPlayerDialog::SetCaption(const char* suffix) {
    char caption[96];
    std::snprintf(caption, sizeof caption, "%s%s", AppTitle, suffix);
    SetWindowText(Handle(), caption);
}

bool TPlayerDialog::NoDisc() const { return LastMode == MCI_MODE_NOT_READY || LastMode == MCI_MODE_OPEN; }

// The selected track's number, length and names; the end of the track, or 0
// without a disc.
DWORD TPlayerDialog::UpdateTrackInfo() {
    DWORD end = 0;
    if (NoDisc()) {
        Display.ClearTrack();
        SelectedTrack_ = 1;
    } else {
        DWORD length = Cd.Status(MCI_STATUS_LENGTH, SelectedTrack_);
        Display.SetTrack(SelectedTrack_, length);
        ShowQueueText();
        InfoEditor_->GetTitle(Display.TitleLine());
        InfoEditor_->GetArtist(Display.ArtistLine());
        InfoEditor_->GetTrackName(SelectedTrack_, Display.TrackNameLine());
        end = MCI_MAKE_TMSF(SelectedTrack_, MCI_MSF_MINUTE(length), MCI_MSF_SECOND(length), 0);
    }
    Display.Transfer();
    return end;
}

void TPlayerDialog::UpdateDiscInfo() {
    if (NoDisc()) {
        Display.ClearDisc();
        TrackCount_ = 0;
        InfoEditor_->DiscGone();
        CddbNames.DiscGone();
    } else {
        TrackCount_ = LOBYTE(Cd.Status(MCI_STATUS_NUMBER_OF_TRACKS));
        DWORD length = Cd.Status(MCI_STATUS_LENGTH);
        Display.SetDisc(TrackCount_, length);
        // Single-track discs are never looked up: too many share a length.
        if (TrackCount_ > 1) {
            CddbNames.DiscPresent(length, TrackCount_);
            InfoEditor_->LoadDisc(length, TrackCount_);
            UpdateTrackInfo();
        }
    }
    Display.Transfer();
}

// ---- Transport ----

// Plays one track alone and is told when it ends.
void TPlayerDialog::PlayTrack(BYTE track) {
    Paused_ = false;
    bool last = track >= TrackCount_;  // the last track plays to the end of the disc
    Shared_.PlayParams.dwTo = last ? 0 : static_cast<BYTE>(track + 1);
    PlayKind_ = PlayOneTrack;
    SelectedTrack_ = track;
    if (Cd.PlayFrom(track, MCI_NOTIFY | (last ? 0 : MCI_TO)) == 0) return;
    if (track == 1 && TrackCount_ > 1) {
        // Track 1 of a mixed disc is often data: go on as if it had ended.
        if (PassingTrackOne) return;  // already passing it: nothing else is left to try
        PassingTrackOne = true;
        SendMessage(Handle(), MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, static_cast<LPARAM>(Shared_.CdDeviceId));
        PassingTrackOne = false;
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
    Shared_.PlayParams.dwTo = 0;
    PlayKind_ = PlayToEnd;
    if (Cd.PlayFrom(SelectedTrack_, MCI_NOTIFY) == 0) return;
    if (SelectedTrack_ == 1 && TrackCount_ > 1) {
        SelectedTrack_ = 2;
        Play();
    } else {
        ShowMessage("Can't start playing", MB_ICONSTOP, Handle());
    }
}

// What STOP and Eject both end: the intro scan, a pause, the play.
void TPlayerDialog::EndListening() {
    if (IntroScanOn) ToggleIntroscan();
    Paused_ = false;
    PlayActive_ = false;
}

void TPlayerDialog::Stop() {
    EndListening();
    if (PpRepeat.Active()) TogglePpRepeat();  // not playing now: drops both points
    Cd.Stop();
}

// Point-to-point repeat is left as it was.
void TPlayerDialog::Eject() {
    EndListening();
    Cd.SetDoor(LastMode != MCI_MODE_OPEN);
}

void TPlayerDialog::Pause() {
    Paused_ = !Paused_;
    if (Paused_) {
        PausePosition = Shared_.CurrentPosition;
        Cd.Pause();
    } else if (PlayActive_) {
        Cd.PlayOn(PausePosition);
    }
}

void TPlayerDialog::SkipNext() {
    StepSelection(1);
    AfterSkip();
}

void TPlayerDialog::SkipPrev() {
    StepSelection(-1);
    AfterSkip();
}

void TPlayerDialog::StepSelection(int delta) {
    if (delta > 0 && SelectedTrack_ < TrackCount_) ++SelectedTrack_;
    if (delta < 0 && SelectedTrack_ > 1) --SelectedTrack_;
}

// Paused in plain play, the drive moves to the new track's start and pauses
// there, so that the resume plays it on to the end of the disc. In queue or
// random mode a skip only selects, as the buttons do.
void TPlayerDialog::SelectWithoutPlaying(int delta) {
    StepSelection(delta);
    if (Paused_ && PlayActive_ && !QueueOn && !RandomOn) {
        Shared_.PlayParams.dwTo = 0;
        PlayKind_ = PlayToEnd;
        PausePosition = Shared_.CurrentPosition = SelectedTrack_;  // the track's start, in TMSF
        Cd.PlayFrom(SelectedTrack_, MCI_NOTIFY);
        Cd.Pause();
    }
    UpdateTrackInfo();
}

// A seek ends a pause: the drive now plays. The poll's look at the mode is
// taken at once, so that whoever asked hears of the play with the answer.
void TPlayerDialog::PlayFromSeek(DWORD target) {
    Shared_.CurrentPosition = target;
    seek::PlayFromTarget(Shared_, Cd);
    Paused_ = false;
    DWORD mode = Cd.Status(MCI_STATUS_MODE);
    if (mode != LastMode) ModeChanged(mode);
}

// In queue or random mode a skip only chooses the track; otherwise it plays
// from there to the end of the disc, also when the drive was stopped.
void TPlayerDialog::AfterSkip() {
    if (QueueOn || RandomOn) UpdateTrackInfo();
    else Play();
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
void TPlayerDialog::ToggleTens() { Flip(TensOn_, IdTens, TwentiesOn_, &TPlayerDialog::ToggleTwenties); }
void TPlayerDialog::ToggleTwenties() { Flip(TwentiesOn_, IdTwenties, TensOn_, &TPlayerDialog::ToggleTens); }

// ---- The end of a play and the modes ----

// What follows a play that ended: the queue's next entry, a track drawn by
// chance, the disc again from track 1 with Repeat, or nothing.
void TPlayerDialog::EndOfPlay(WPARAM code) {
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
void TPlayerDialog::ToggleRepeat() { Flip(RepeatOn, IdRepeat, RandomOn, &TPlayerDialog::ToggleRandom); }
void TPlayerDialog::ToggleRandom() { Flip(RandomOn, IdRandom, RepeatOn, &TPlayerDialog::ToggleRepeat); }

// Intro scan plays the first seconds of every track from track 1 on.
void TPlayerDialog::ToggleIntroscan() {
    IntroScanOn = !IntroScanOn;
    SetCheck(IdIntroscan, IntroScanOn);
    if (!IntroScanOn) return;
    SelectedTrack_ = 1;
    if (TrackCount_ == 0) return;
    if (Cd.PlayFrom(1, MCI_NOTIFY) == 0) return;
    SelectedTrack_ = 2;
    if (Cd.PlayFrom(2, MCI_NOTIFY) == 0) return;
    ShowMessage(TrackCount_ <= 1 ? "CD-ROM contains only 1 track" : "Can't Play track 02 on CD-ROM", MB_ICONEXCLAMATION,
                Handle());
}

// The poll's step once the intro has played long enough: the next track's
// start, or, after the last track, the end of the scan.
void TPlayerDialog::IntroScanNext() {
    if (SelectedTrack_ < TrackCount_) {
        ++SelectedTrack_;
        Cd.PlayFrom(SelectedTrack_, MCI_NOTIFY);
    } else {
        ToggleIntroscan();
        Stop();
    }
}

void TPlayerDialog::TogglePpRepeat() { SetCheck(IdPpRepeat, PpRepeat.Press(PlayActive_, Shared_.CurrentPosition)); }

// ---- The queue of marked tracks ----

// Switched on, it starts empty: the marks of an earlier run are forgotten.
void TPlayerDialog::ToggleQueue() {
    QueueOn = !QueueOn;
    SetCheck(IdQueueMode, QueueOn);
    if (QueueOn) Queue_ = std::make_unique<TTrackQueue>();
    UpdateTrackInfo();
}

// A full queue refuses the mark; the text of the track shows where it stands.
void TPlayerDialog::MarkTrack() {
    if (QueueOn) Queue_->Append(SelectedTrack_);
    UpdateTrackInfo();
}

void TPlayerDialog::UnmarkTrack() {
    if (QueueOn) Queue_->Remove(SelectedTrack_);
    UpdateTrackInfo();
}

// Tracks already queued keep their places; the others follow in disc order.
void TPlayerDialog::MarkAll() {
    if (!QueueOn) return;
    for (BYTE track = 1; track <= TrackCount_ && track != 0; ++track) {
        SelectedTrack_ = track;
        if (Queue_->IndexOf(track) == 0) MarkTrack();
    }
}

void TPlayerDialog::ShowQueueText() {
    char text[TDisplayPanel::StatusLine1Size] = "";
    if (QueueOn) QueueText(*Queue_, SelectedTrack_, text, sizeof text, Display.StatusLine1Fits());
    Display.SetStatusLine1(text);
}
