// TPlayerDialog: the player's main window. It owns the CD device instance,
// the status timer, the display font and pictures, the CD info editor and
// the settings, and answers every command of the window.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "platform/gdi.h"
#include "platform/mci.h"
#include "platform/window.h"
#include "player/info_editor.h"
#include "player/shared_state.h"

class TPlayerDialog : public TDialog {
public:
    TPlayerDialog();
    ~TPlayerDialog() override;

    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const char* ClassName() const override { return "bordlg_sorvane"; }
    void GetWindowClass(WindowClass& cls) const override { cls.iconResource = 501; }

    // What tests and the child objects read.
    TPlayerShared& Shared() { return Shared_; }
    TInfoEditor* InfoEditor() { return InfoEditor_.get(); }
    BYTE SelectedTrack() const { return SelectedTrack_; }
    BYTE TrackCount() const { return TrackCount_; }
    bool Paused() const { return Paused_; }
    bool PlayActive() const { return PlayActive_; }
    int PlayKind() const { return PlayKind_; }
    bool TensOn() const { return TensOn_; }
    bool TwentiesOn() const { return TwentiesOn_; }

protected:
    void SetupWindow() override;
    void Command(int id, int notifyCode) override;

private:
    // Display texts, copied into their controls in one transfer.
    struct TDisplayTexts {
        char DiscLength[8] = "";
        char TrackCount[8] = "";
        char TrackLength[8] = "";
        char SelectedTrack[8] = "";
        char StatusLine1[86] = "";
        char StatusLine2[41] = "";
        char StatusLine3[41] = "";
        char StatusLine4[41] = "";
    };

    // Start and end of the window's life.
    void LoadPictures();
    void OpenCdAudio();
    void ReadSettings();
    void ShutDown();

    // The status poll and the refreshes it shares with the commands.
    void Poll();
    void PaintActivity();
    void ModeChanged(DWORD mode);
    DWORD UpdateTrackInfo();
    void UpdateDiscInfo();
    void TransferDisplayTexts();
    void SetCaption(const char* suffix);
    bool NoDisc() const;

    // Transport.
    void PlayTrack(BYTE track);
    void Play();
    void Stop();
    void Pause();
    void SkipNext();
    void SkipPrev();
    void AfterSkip();
    void Eject();
    void Keypad(int id);
    void ToggleTens();
    void ToggleTwenties();

    // The end of a play and the modes that decide what follows.
    void EndOfPlay(WPARAM code);
    void ToggleIntroscan();
    void TogglePpRepeat();

    // Drawing of the mode check boxes.
    bool DrawCheckBox(const DRAWITEMSTRUCT& item);

    // MCI helpers: each sends one command with this player's instance.
    DWORD SendPlay(DWORD flags);
    DWORD StatusItem(DWORD item, DWORD track = 0);
    void SetCheck(int id, bool on);
    void ShowMessage(const char* text, UINT icon, HWND owner);

    TPlayerShared Shared_;
    TDisplayTexts DisplayTexts;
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
    bool PpStartSet = false, PpActive = false;
    DWORD PpStart = 0, PpEnd = 0;
    BYTE LastSecond = 0;
    bool IgnitionOn = false;
    BYTE IgnitionStep = 0;
    bool FlameFalling = true;
    BYTE FlameFrame = 2;
    bool ShowVolume = false;
    HFONT DisplayFont = 0;
    std::array<HBITMAP, 4> FlameFrames{};
    std::array<HBITMAP, 5> IgnitionFrames{};
    std::array<std::array<HBITMAP, 4>, 7> CheckBitmaps{};
    std::unique_ptr<TInfoEditor> InfoEditor_;
    MCI_OPEN_PARMS OpenParams;
    MCI_STATUS_PARMS StatusParams;
    MCI_SET_PARMS SetParams;
    MCI_GENERIC_PARMS GenericParams;
    bool FontRegistered = false;
    bool ShutDownDone = false;
};
