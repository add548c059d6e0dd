// TAboutDialog: the about box, opened modally by the main window's "About"
// button and destroyed when it closes. A click on its picture starts an
// animation through the eight picture files m0.bmp to m7.bmp of the data
// folder, loaded when the box opens and freed when it closes.
#pragma once
#include <array>

#include "platform/gdi.h"
#include "platform/window.h"

class TAboutDialog : public TDialog {
public:
    explicit TAboutDialog(TWindow* parent);
    ~TAboutDialog() override;

    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool Animating = false;
    BYTE FrameIndex = 0;                // the next picture to show, 0 to 7
    std::array<HBITMAP, 8> Frames{};    // 0 where a file could not be loaded

protected:
    void Command(int id, int notifyCode) override;

private:
    void LoadFrames();
    void FreeFrames();
    void DrawStillPicture(const DRAWITEMSTRUCT& item);
    void NextFrame();
};
