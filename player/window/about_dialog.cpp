#include "player/window/about_dialog.h"

#include <cstdio>

#include "platform/files.h"
#include "player/window/bitmap_file.h"
#include "player/window/control_names.h"

namespace {
constexpr int IdPicture = 333;
constexpr int StillPicture = 1333;
constexpr UINT AnimationTimer = 424;
constexpr UINT FramePeriodMs = 150;
constexpr int FrameWidth = 164;
constexpr int FrameHeight = 152;
}  // namespace

TAboutDialog::TAboutDialog(TWindow* parent) : TDialog(parent, "ABOUT") {}

TAboutDialog::~TAboutDialog() { FreeFrames(); }

LRESULT TAboutDialog::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        LRESULT result = TDialog::WndProc(message, wParam, lParam);
        SetControlNames(Handle(), player::AboutBoxNames());
        LoadFrames();
        return result;
    }
    case WM_TIMER:
        if (wParam == AnimationTimer) NextFrame();
        return 0;
    case WM_DRAWITEM: {
        if (Animating) return TRUE;  // the next tick paints the picture
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item.CtlID != IdPicture) break;
        DrawStillPicture(item);
        return TRUE;
    }
    case WM_DESTROY:
        FreeFrames();
        break;
    default:
        break;
    }
    return TDialog::WndProc(message, wParam, lParam);
}

// Any notification from the picture starts the animation once; later
// clicks change nothing.
void TAboutDialog::Command(int id, int notifyCode) {
    if (id != IdPicture) {
        TDialog::Command(id, notifyCode);
        return;
    }
    if (Animating) return;
    Animating = true;
    SetTimer(Handle(), AnimationTimer, FramePeriodMs);
}

void TAboutDialog::LoadFrames() {
    for (size_t i = 0; i < Frames.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "m%zu.bmp", i);
        Frames[i] = LoadBitmapFile(platform::UserOrShippedFile(name).c_str());
    }
    FrameIndex = 0;
    Animating = false;
}

// The timer goes before the frames it would paint.
void TAboutDialog::FreeFrames() {
    if (Animating) {
        KillTimer(Handle(), AnimationTimer);
        Animating = false;
    }
    for (HBITMAP& frame : Frames) {
        if (frame) DeleteObject(frame);
        frame = 0;
    }
}

// The built-in picture, one pixel in from a thin outline drawn over its
// edge; loaded anew for every paint.
void TAboutDialog::DrawStillPicture(const DRAWITEMSTRUCT& item) {
    HDC memory = CreateCompatibleDC(item.hDC);
    HBITMAP picture = LoadBitmap(StillPicture);
    SelectObject(memory, picture);
    SelectObject(item.hDC, GetStockObject(NULL_BRUSH));
    BitBlt(item.hDC, 1, 1, FrameWidth + 1, FrameHeight + 1, memory, 0, 0, SRCCOPY);
    Rectangle(item.hDC, 0, 0, FrameWidth + 1, FrameHeight + 1);
    DeleteDC(memory);
    DeleteObject(picture);
}

// A frame whose file could not be loaded leaves the picture before it in
// place: there is nothing to copy.
void TAboutDialog::NextFrame() {
    HBITMAP frame = Frames[FrameIndex];
    FrameIndex = static_cast<BYTE>((FrameIndex + 1) % Frames.size());
    if (!frame) return;
    HDC memory = CreateCompatibleDC(0);
    SelectObject(memory, frame);
    HWND picture = GetDlgItem(Handle(), IdPicture);
    HDC target = GetDC(picture);
    BitBlt(target, 1, 1, FrameWidth, FrameHeight, memory, 0, 0, SRCCOPY);
    ReleaseDC(picture, target);
    DeleteDC(memory);
}
