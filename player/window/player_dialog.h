// TPlayerDialog: the player's main window. It answers the window's messages
// (the status timer, the drive's notifications, the commands), shows what
// the player core tells it, and owns the pieces that draw or stand beside
// the window: the displays, the lighter, the check-box pictures, the held
// buttons, the CD info editor, the volume panel and the desktop's media
// controls.
#pragma once
#include <memory>

#include "platform/window.h"
#include "player/window/activity_picture.h"
#include "player/window/check_box_pictures.h"
#include "player/window/display_panel.h"
#include "player/window/info_editor.h"
#include "player/desktop/media_control.h"
#include "player/core/player_core.h"
#include "player/core/player_ids.h"
#include "player/core/player_settings.h"
#include "player/core/player_view.h"
#include "player/window/repeat_buttons.h"
#include "player/window/volume_dialog.h"

class TPlayerDialog : public TDialog, private TPlayerView {
public:
    TPlayerDialog();
    ~TPlayerDialog() override;

    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const char* ClassName() const override { return "bordlg_sorvane"; }
    void GetWindowClass(WindowClass& cls) const override { cls.iconResource = 501; }

    TPlayerCore& Core() { return Core_; }
    TInfoEditor* InfoEditor() { return Editor(); }
    const TDiscNames* DiscNames() override { return InfoEditor_ ? &InfoEditor_->Names() : nullptr; }
    TVolumeDialog* VolumeDialog() override { return Volume(); }
    TMediaControl& Media() { return Media_; }

protected:
    void SetupWindow() override;
    void Command(int id, int notifyCode) override;

private:
    // Posted by the window's set-up to itself.
    static constexpr UINT WM_FINISHSTART = WM_USER + 70;
    void FinishStart();
    TInfoEditor* Editor();
    TVolumeDialog* Volume();
    void ShutDown();
    void ToggleVolume();
    void RunAbout();

    // What the core shows.
    void ShowCheck(int id, bool on) override;
    void ShowMessage(const char* text, UINT icon) override;
    void ShowCaption(const char* suffix) override;
    void ShowPlayingTrack(BYTE track) override;
    void ShowPlayStart(bool fromStandstill) override { Activity.SetIgnition(fromStandstill); }
    void ShowPosition(BYTE minutes, BYTE seconds) override { Display.ShowPosition(minutes, seconds); }
    void ShowPositionTrack(BYTE track) override { Display.ShowPositionTrack(track); }
    void ShowNoPosition() override { Display.ShowNoPosition(); }
    void ShowStatusLine1(const char* text) override;
    void ShowTrack(BYTE track, DWORD lengthMsf, TTrackQueue* queue, const char* line1) override;
    void ShowNames(BYTE track);
    void NamesChanged();
    void ShowNoTrack() override;
    void ShowDisc(BYTE trackCount, DWORD lengthMsf) override;
    void ShowNoDisc() override;
    void LoadDiscNames(DWORD lengthMsf, BYTE trackCount) override;
    void Raise() override;
    void Close() override;

    // The pieces. The about box (126) lives only around its modal run.
    TPlayerCore Core_{*this};
    TFastForwardButton FastForward{this, player::IdFastForward, Core_};
    TRewindButton Rewind{this, player::IdRewind, Core_};
    TIntroUpButton IntroUp{this, player::IdIntroUp, Core_};
    TIntroDownButton IntroDown{this, player::IdIntroDown, Core_};
    TDisplayPanel Display;
    TActivityPicture Activity;
    TCheckBoxPictures CheckBoxes;
    TPlayerSettings Settings;
    std::unique_ptr<TInfoEditor> InfoEditor_;
    std::unique_ptr<TVolumeDialog> VolumeDialog_;
    TMediaControl Media_{Core_, *this};  // the player on the desktop's media controls

    bool ShowVolume = false;
    bool ShutDownDone = false;
};
