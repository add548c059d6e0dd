#include "platform/example/example_dialog.h"

#include <cstdio>

#include "platform/help.h"
#include "platform/msgbox.h"

namespace {
constexpr int IdName = 101, IdLamp = 102, IdList = 104, IdBar = 105, IdTicks = 106, IdPosition = 107, IdHello = 110;
}

LRESULT TExampleDialog::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        Tick();
        return 0;
    case WM_VSCROLL:
        Scrolled(LOWORD(static_cast<DWORD>(wParam)), HIWORD(static_cast<DWORD>(wParam)));
        return 0;
    case WM_DRAWITEM:
        if (wParam == IdLamp) {
            DrawLamp(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        break;
    case WM_CLOSE:
        DestroyWindow(Handle());
        return 0;
    default:
        break;
    }
    return TDialog::WndProc(message, wParam, lParam);
}

void TExampleDialog::SetupWindow() {
    SendDlgItemMessage(Handle(), IdName, EM_LIMITTEXT, 20, 0);
    for (const char* name : {"kestrel", "Avocet", "heron", "Bittern", "crane", "Dunlin"})
        SendDlgItemMessage(Handle(), IdList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SetScrollRange(GetDlgItem(Handle(), IdBar), SB_CTL, 0, 15, FALSE);
    SetTimer(Handle(), TickTimer, 1000);
}

void TExampleDialog::Command(int id, int notifyCode) {
    switch (id) {
    case IdLamp:
        lampOn_ = !lampOn_;
        CheckDlgButton(Handle(), IdLamp, lampOn_);
        break;
    case IdHello: {
        char name[32] = "";
        GetDlgItemText(Handle(), IdName, name, sizeof name);
        char text[64];
        std::snprintf(text, sizeof text, "Hello, %s!", name[0] ? name : "whoever you are");
        MessageBox(Handle(), text, "Window layer example", MB_OK | MB_ICONEXCLAMATION);
        break;
    }
    case IdList:
        if (notifyCode == LBN_DBLCLK) {
            char item[32] = "";
            int index = static_cast<int>(SendDlgItemMessage(Handle(), IdList, LB_GETCURSEL, 0, 0));
            SendDlgItemMessage(Handle(), IdList, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item));
            SetDlgItemText(Handle(), IdName, item);
        }
        break;
    case IDOK:
    case IDCANCEL:
        DestroyWindow(Handle());
        break;
    case IDHELP:
        WinHelp(Handle(), "EXAMPLE.HLP", HELP_INDEX, 0);
        break;
    default:
        TDialog::Command(id, notifyCode);
    }
}

void TExampleDialog::Tick() {
    char text[32];
    std::snprintf(text, sizeof text, "Ticks: %d", ++ticks_);
    SetDlgItemText(Handle(), IdTicks, text);
}

// The owner moves the thumb; a line or page moves one step.
void TExampleDialog::Scrolled(WORD code, WORD thumb) {
    switch (code) {
    case SB_LINEUP: case SB_PAGEUP: position_ = position_ > 0 ? position_ - 1 : 0; break;
    case SB_LINEDOWN: case SB_PAGEDOWN: position_ = position_ < 15 ? position_ + 1 : 15; break;
    case SB_THUMBPOSITION: case SB_THUMBTRACK: position_ = thumb; break;
    case SB_TOP: position_ = 0; break;
    case SB_BOTTOM: position_ = 15; break;
    default: return;
    }
    SetScrollPos(GetDlgItem(Handle(), IdBar), SB_CTL, position_, TRUE);
    char text[32];
    std::snprintf(text, sizeof text, "Position: %d", position_);
    SetDlgItemText(Handle(), IdPosition, text);
}

void TExampleDialog::DrawLamp(const DRAWITEMSTRUCT& item) {
    bool lit = (item.itemState & ODS_CHECKED) != 0;
    bool pressed = (item.itemState & ODS_SELECTED) != 0;
    HBRUSH face = CreateSolidBrush(RGB(192, 192, 192));
    RECT all = item.rcItem;
    FillRect(item.hDC, &all, face);
    DeleteObject(face);
    HBRUSH lamp = CreateSolidBrush(lit ? RGB(255, 32, 32) : pressed ? RGB(160, 160, 160) : RGB(96, 0, 0));
    HGDIOBJ oldBrush = SelectObject(item.hDC, lamp);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(item.hDC, pen);
    Rectangle(item.hDC, 6, 6, all.right - 6, all.bottom - 6);
    SelectObject(item.hDC, oldBrush);
    SelectObject(item.hDC, oldPen);
    DeleteObject(lamp);
    DeleteObject(pen);
    if (item.itemState & ODS_FOCUS) {
        HPEN dots = CreatePen(PS_SOLID, 1, RGB(0, 0, 128));
        SelectObject(item.hDC, dots);
        SelectObject(item.hDC, GetStockObject(NULL_BRUSH));
        Rectangle(item.hDC, 1, 1, all.right - 1, all.bottom - 1);
        DeleteObject(dots);
    }
}
