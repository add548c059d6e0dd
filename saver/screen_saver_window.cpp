#include "saver/screen_saver_window.h"

#include "platform/gdi.h"
#include "saver/saver_state.h"

namespace {

// The colours of the stock brushes a window class may name.
COLORREF StockBrushColor(int index) {
    switch (index) {
    case WHITE_BRUSH: return RGB(255, 255, 255);
    case LTGRAY_BRUSH: return RGB(192, 192, 192);
    case GRAY_BRUSH: return RGB(128, 128, 128);
    case DKGRAY_BRUSH: return RGB(64, 64, 64);
    default: return RGB(0, 0, 0);
    }
}

}  // namespace

TScreenSaverWindow::TScreenSaverWindow(const char* title, uint64_t hostWindow)
    : TWindow(nullptr), Title(title), Host(hostWindow) {
    if (Hosted()) return;
    saver::IgnoreFirstMove = true;
    ShowCursor(FALSE);
    CursorHidden = true;
}

TScreenSaverWindow::~TScreenSaverWindow() { ShutDown(); }

void TScreenSaverWindow::ShutDown() {
    if (!CursorHidden) return;
    CursorHidden = false;
    ShowCursor(TRUE);
}

void TScreenSaverWindow::GetWindowClass(WindowClass& cls) const {
    cls.iconResource = 0;
    cls.background = StockBrushColor(BackgroundBrushIndex);
}

bool TScreenSaverWindow::Create() {
    if (!CreateWindowed(Title, WS_POPUP, 0, 0, 1, 1)) return false;
    SetupWindow();
    return IsWindow(Handle()) && (!Hosted() || InHost);
}

void TScreenSaverWindow::SetupWindow() {
    if (Hosted()) {
        InHost = EmbedInForeignWindow(Handle(), Host) != FALSE;
        return;
    }
    GetCursorPos(&StartCursor);
    RECT desktop;
    GetWindowRect(GetDesktopWindow(), &desktop);
    // The desktop starts at 0,0, so its right and bottom are its size.
    MoveWindow(Handle(), desktop.left, desktop.top, desktop.right, desktop.bottom, TRUE);
}

LRESULT TScreenSaverWindow::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_SCREENSAVE) return 1;  // already saving
    if (Hosted()) return DefWindowProc(message, wParam, lParam);  // input is the host's business
    return InputRules(message, wParam, lParam);
}

// Any key or button press ends the saver; a move ends it only when it goes
// somewhere other than where the pointer stood at the start, and not if it
// is the first such move since the window came up or a prompt went away.
// The close is posted, so it comes after the message at hand.
LRESULT TScreenSaverWindow::InputRules(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOUSEMOVE: {
        const auto x = static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam)));
        const auto y = static_cast<int16_t>(HIWORD(static_cast<DWORD>(lParam)));
        if (x == StartCursor.x && y == StartCursor.y) break;
        if (saver::IgnoreFirstMove) {
            saver::IgnoreFirstMove = false;
        } else {
            PostMessage(Handle(), WM_CLOSE, 0, 0);
        }
        break;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
        PostMessage(Handle(), WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
    return DefWindowProc(message, wParam, lParam);
}
