// TSaverWindow: the saver's window. On the black screen it shows a picture
// of what the shared CD drive is doing (mode lamps, track and times, a disc
// with a spinning emblem whose red line moves out as the disc plays), moved
// to another place every five seconds. A close request goes through the
// unlock prompt when the saver is protected.
#pragma once
#include <array>
#include <memory>
#include <optional>
#include <random>

#include "cdpanel/cd_audio.h"
#include "cdpanel/digital_font.h"
#include "platform/gdi.h"
#include "platform/mci.h"
#include "saver/screen_saver_window.h"

class TAskPasswordDialog;

class TSaverWindow : public TScreenSaverWindow {
public:
    // hostWindow: the X window to draw in, 0 for the saver's own full-screen
    // window. In a host window a close request ends the saver at once: the
    // desktop's screen saver does the locking.
    explicit TSaverWindow(uint64_t hostWindow = 0);
    ~TSaverWindow() override;

    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawFrame() override;

    // What tests look at.
    static constexpr int PictureWidth = 450;
    static constexpr int PictureHeight = 300;
    POINT PicturePosition() const { return {X, Y}; }
    BYTE FrameIndex() const { return FrameIndex_; }
    BYTE Offset() const { return Offset_; }
    DWORD LastMode() const { return LastMode_; }
    HBITMAP Canvas() const { return Bitmaps[Background]; }
    TAskPasswordDialog* Prompt() const { return Prompt_.get(); }
    bool FontMissing() const { return !Font.Registered(); }

protected:
    void SetupWindow() override;

private:
    enum Named { Background, Status, LampPlay, LampStop, LampWait, LampOpen, DiscPicture, NamedCount };

    // Construction and setup of the display.
    void OpenDisplay();
    void OpenDrive();
    void LoadPictures();
    void SayFontMissing();
    void CloseRequest();
    void ShutDown();

    // The steps of one frame.
    void LightLamp(HDC canvas, HDC source);
    void DrawPosition(HDC canvas, std::optional<DWORD> position);
    void DrawDiscInfo(HDC canvas);
    void DrawTrackLength(HDC canvas, BYTE track);
    BYTE ComputeOffset();
    HPEN DrawEmblem(HDC canvas, HDC source, BYTE offset);
    void MovePicture(HDC screen, const RECT& client);

    std::array<HBITMAP, NamedCount> Bitmaps{};
    std::array<HBITMAP, 16> Frames{};
    BYTE FrameIndex_ = 0;
    BYTE Offset_ = 0;
    TCdAudio Cd;
    TDigitalFont Font;
    BYTE LastTrack = 0;
    DWORD LastMode_ = MCI_MODE_NOT_READY;
    int16_t DiscLength = 0;
    int16_t X = 0, Y = 0;
    bool RepositionPending = false;
    bool ShutDownDone = false;
    std::mt19937 Random;
    std::unique_ptr<TAskPasswordDialog> Prompt_;
};
