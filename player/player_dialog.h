// TPlayerDialog: the player's main window. It keeps the flags the player's
// behaviour is written in, answers the status timer, the drive's
// notifications and every command of the window, and works through the
// pieces it owns: the CD device instance, the displays, the lighter, the
// check-box pictures, point-to-point repeat, the settings and the CD info
// editor.
#pragma once
#include <memory>
#include <optional>

#include "platform/window.h"
#include "player/activity_picture.h"
#include "player/cd_audio.h"
#include "player/cddb_names.h"
#include "player/check_box_pictures.h"
#include "player/disc_names.h"
#include "player/display_panel.h"
#include "player/info_editor.h"
#include "player/media_control.h"
#include "player/player_ids.h"
#include "player/player_settings.h"
#include "player/pp_repeat.h"
#include "player/random_track.h"
#include "player/repeat_buttons.h"
#include "player/shared_state.h"
#include "player/track_queue.h"
#include "player/volume_dialog.h"

class TPlayerDialog : public TDialog {
public:
    TPlayerDialog();
    ~TPlayerDialog() override;

    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const char* ClassName() const override { return "bordlg_sorvane"; }
    void GetWindowClass(WindowClass& cls) const override { cls.iconResource = 501; }

    // What tests and the panels read. The seek and intro-length buttons and
    // the volume dialog work on the shared state and the device instance.
    TPlayerShared& Shared() { return Shared_; }
    TCdAudio& CdAudio() { return Cd; }
    TInfoEditor* InfoEditor() { return InfoEditor_.get(); }
    TVolumeDialog* VolumeDialog() { return VolumeDialog_.get(); }
    BYTE SelectedTrack() const { return SelectedTrack_; }
    BYTE TrackCount() const { return TrackCount_; }
    bool Paused() const { return Paused_; }
    bool PlayActive() const { return PlayActive_; }
    int PlayKind() const { return PlayKind_; }
    bool TensOn() const { return TensOn_; }
    bool TwentiesOn() const { return TwentiesOn_; }
    const TTrackQueue* Queue() const { return Queue_.get(); }  // none before queue mode was first on
    DWORD ModeSeen() const { return LastMode; }
    bool RepeatIsOn() const { return RepeatOn; }
    bool RandomIsOn() const { return RandomOn; }
    TMediaControl& Media() { return Media_; }

    // What the desktop's media controls do besides pressing buttons.
    // SKIP NEXT (delta 1) or SKIP PREV (-1) that leaves the drive as it is:
    // stopped it only selects; paused it stays paused at the new track.
    void SelectWithoutPlaying(int delta);
    // Where a seek ends: the drive plays from the target, as when a seek
    // button is let go.
    void PlayFromSeek(DWORD target);
    // Names for a disc the database does not know: a CDDB file's, else the
    // disc's own CD-Text; offered in the editor.
    std::optional<TDiscNames> SuggestedNames();

protected:
    void SetupWindow() override;
    void Command(int id, int notifyCode) override;

private:
    void ShutDown();

    // The status poll and the refreshes it shares with the commands.
    void Poll();
    void ModeChanged(DWORD mode);
    void TrackChanged(BYTE track);
    DWORD UpdateTrackInfo();
    void UpdateDiscInfo();
    void SetCaption(const char* suffix);
    bool NoDisc() const;

    // Transport.
    void PlayTrack(BYTE track);
    void Play();
    void Stop();
    void Eject();
    void EndListening();
    void Pause();
    void SkipNext();
    void SkipPrev();
    void AfterSkip();
    void Keypad(int id);
    void ToggleTens();
    void ToggleTwenties();

    // The end of a play and the modes that decide what follows.
    void EndOfPlay(WPARAM code);
    void ToggleRepeat();
    void ToggleRandom();
    void ToggleIntroscan();
    void IntroScanNext();
    void TogglePpRepeat();

    // The queue of marked tracks.
    void ToggleQueue();
    void MarkTrack();
    void UnmarkTrack();
    void MarkAll();
    void ShowQueueText();

    void Flip(bool& flag, int id, bool partnerOn, void (TPlayerDialog::*partnerCommand)());
    // The panels.
    void ToggleVolume();
    void RunAbout();

    void SetCheck(int id, bool on);
    void ShowMessage(const char* text, UINT icon, HWND owner);
    void StepSelection(int delta);

    // The pieces. The about box (126) lives only around its modal run.
    TPlayerShared Shared_;
    TCdAudio Cd{Shared_};
    TFastForwardButton FastForward{this, player::IdFastForward, Shared_, Cd};
    TRewindButton Rewind{this, player::IdRewind, Shared_, Cd};
    TIntroUpButton IntroUp{this, player::IdIntroUp, Shared_, Cd};
    TIntroDownButton IntroDown{this, player::IdIntroDown, Shared_, Cd};
    TDisplayPanel Display;
    TActivityPicture Activity;
    TCheckBoxPictures CheckBoxes;
    TPpRepeat PpRepeat{Cd, Display};
    TPlayerSettings Settings;
    TCddbNames CddbNames{Cd};
    TRandomTrack Random;                  // seeded from the clock once, here
    std::unique_ptr<TTrackQueue> Queue_;  // made anew each time queue mode is switched on
    std::unique_ptr<TInfoEditor> InfoEditor_;
    std::unique_ptr<TVolumeDialog> VolumeDialog_;
    TMediaControl Media_{*this};  // the player on the desktop's media controls

    // The player's flags.
    BYTE SelectedTrack_ = 1;
    BYTE TrackCount_ = 0;
    DWORD LastMode = MCI_MODE_NOT_READY;
    int PlayKind_ = 0;
    bool PlayActive_ = false;
    bool Paused_ = false;
    DWORD PausePosition = 0;
    bool RepeatOn = false, RandomOn = false, IntroScanOn = false;
    bool TensOn_ = false, TwentiesOn_ = false;
    bool QueueOn = false;
    BYTE LastSecond = 0;
    bool ShowVolume = false;
    // Set while the end of play runs for a track 1 that could not be played:
    // what follows must not pick track 1 again, or it would start over without
    // end.
    bool PassingTrackOne = false;
    bool ShutDownDone = false;
};
