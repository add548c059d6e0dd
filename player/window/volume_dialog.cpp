#include "player/window/volume_dialog.h"

#include "platform/auxvol.h"
#include "player/window/control_names.h"
#include "player/core/player_ids.h"
#include "player/core/player_settings.h"
#include "player/window/window_placement.h"

using namespace player;

namespace {
constexpr int IdLeftBar = 101;
constexpr int IdRightBar = 102;
constexpr int IdLock = 104;
constexpr int Loudest = 0;   // bar positions
constexpr int Silent = 15;
}  // namespace

TVolumeDialog::TVolumeDialog(TWindow* parent) : TDialog(parent, "VOLUMEDLG") {}

LRESULT TVolumeDialog::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        ChooseDevice();
        break;  // the default handling runs SetupWindow
    case WM_VSCROLL:
        Scroll(LOWORD(static_cast<DWORD>(wParam)), HIWORD(static_cast<DWORD>(wParam)), static_cast<HWND>(lParam));
        return 0;
    case WM_ACTIVATE:
        ReadVolume(TRUE);  // another program may have changed it meanwhile
        break;
    case WM_DRAWITEM:
        if (LockBitmaps.Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
        break;
    case WM_CLOSE:
        return 0;  // only the main window hides it
    case WM_DESTROY:
        SaveSettings();
        break;
    default:
        break;
    }
    return TDialog::WndProc(message, wParam, lParam);
}

// The last auxiliary device that carries CD audio is the one.
void TVolumeDialog::ChooseDevice() {
    CdAuxDevice = -1;
    UINT count = auxGetNumDevs();
    for (UINT id = 0; id < count; ++id) {
        AUXCAPS caps;
        if (auxGetDevCaps(id, &caps, sizeof caps) == MMSYSERR_NOERROR && caps.wTechnology == AUXCAPS_CDAUDIO)
            CdAuxDevice = static_cast<int>(id);
    }
}

void TVolumeDialog::SetupWindow() {
    SetControlNames(Handle(), VolumePanelNames());
    HWND owner = Parent() ? Parent()->Handle() : 0;
    if (CdAuxDevice == -1) EnableWindow(GetDlgItem(owner, IdVolume), FALSE);
    LockLR = (ReadPlayerSetting("Lock L/R vol", 1) & 0xFF) != 0;
    CheckDlgButton(Handle(), IdLock, LockLR);
    SetScrollRange(GetDlgItem(Handle(), IdLeftBar), SB_CTL, Loudest, Silent, FALSE);
    SetScrollRange(GetDlgItem(Handle(), IdRightBar), SB_CTL, Loudest, Silent, FALSE);
    ReadVolume(FALSE);
    PlaceWindow(Handle(), {ReadPlayerSetting("XPosVolume", 528), ReadPlayerSetting("YPosVolume", 100)});
}

// Escape hides the panel as the "Volume" button does, so the button brings
// it back; Enter has no button to press here and does nothing.
void TVolumeDialog::Command(int id, int notifyCode) {
    switch (id) {
    case IdLock:
        LockLR = !LockLR;
        CheckDlgButton(Handle(), IdLock, LockLR);
        break;
    case IDCANCEL:
        if (Parent()) SendMessage(Parent()->Handle(), WM_COMMAND, IdVolume, 0);
        break;
    case IDOK:
        break;
    default:
        TDialog::Command(id, notifyCode);
    }
}

// Every scroll message sends the volume again, so after any use of a bar
// its channel (both, when locked) holds an exact level.
void TVolumeDialog::Scroll(WORD code, int thumb, HWND bar) {
    bool left = bar == GetDlgItem(Handle(), IdLeftBar);
    int p = PositionOf(left ? LOWORD(Volume) : HIWORD(Volume));
    switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP:
        if (p > Loudest) --p;
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        if (p < Silent) ++p;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: p = thumb; break;
    case SB_TOP: p = Silent; break;    // Home silences, End is loudest
    case SB_BOTTOM: p = Loudest; break;
    default: break;
    }
    HWND thisBar = GetDlgItem(Handle(), left ? IdLeftBar : IdRightBar);
    SetScrollPos(thisBar, SB_CTL, p, TRUE);
    WORD level = LevelAt(p);
    if (LockLR) {
        SetScrollPos(GetDlgItem(Handle(), left ? IdRightBar : IdLeftBar), SB_CTL, p, TRUE);
        Volume = MAKELONG(level, level);
    } else {
        Volume = left ? MAKELONG(level, HIWORD(Volume)) : MAKELONG(LOWORD(Volume), level);
    }
    auxSetVolume(static_cast<UINT>(CdAuxDevice), Volume);
}

// A failed read keeps the volume last known.
void TVolumeDialog::ReadVolume(BOOL redraw) {
    DWORD volume = 0;
    if (auxGetVolume(static_cast<UINT>(CdAuxDevice), &volume) == MMSYSERR_NOERROR) Volume = volume;
    SetScrollPos(GetDlgItem(Handle(), IdLeftBar), SB_CTL, PositionOf(LOWORD(Volume)), redraw);
    SetScrollPos(GetDlgItem(Handle(), IdRightBar), SB_CTL, PositionOf(HIWORD(Volume)), redraw);
}

// Written even when the panel was never shown.
void TVolumeDialog::SaveSettings() {
    WritePlayerSetting("Lock L/R vol", LockLR ? 1 : 0);
    RECT rect;
    GetWindowRect(Handle(), &rect);
    WritePlayerSetting("XPosVolume", rect.left);
    WritePlayerSetting("YPosVolume", rect.top);
}
