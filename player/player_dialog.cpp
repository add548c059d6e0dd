// The main window's life: construction, set-up, the message map and the
// shutdown that writes the settings back.
#include "player/player_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/help.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "player/player_ids.h"

using namespace player;

namespace {
// The owner-drawn check boxes in the order of their rows of pictures.
constexpr int CheckBoxIds[7] = {IdIntroscan, IdTens, IdTwenties, IdQueueMode, IdRepeat, IdRandom, IdPpRepeat};
}  // namespace

TPlayerDialog::TPlayerDialog() : TDialog(nullptr, "MainDlg") {
    Shared_.PlayParams.dwTo = 0;
    Shared_.LastPolledTrack = 0;
    Shared_.Seeking = false;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    FontRegistered = AddFontResource(FontFile) != 0;
    if (!FontRegistered) ShowMessage("Can't find SORVAND.FON", MB_ICONSTOP, 0);
    DisplayFont = CreateFont(18, 12, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_CHARACTER_PRECIS,
                             CLIP_CHARACTER_PRECIS, PROOF_QUALITY, FIXED_PITCH, "digitalCD");
    LoadPictures();
    ReadSettings();
}

TPlayerDialog::~TPlayerDialog() { ShutDown(); }

void TPlayerDialog::LoadPictures() {
    for (int i = 1; i <= 4; ++i) {
        FlameFrames[i - 1] = LoadBitmap(9899 + i);
        IgnitionFrames[i] = LoadBitmap(9903 + i);
        for (int row = 0; row < 7; ++row) CheckBitmaps[row][i - 1] = LoadBitmap((2 * i - 1) * 1000 + CheckBoxIds[row]);
    }
    IgnitionFrames[0] = FlameFrames[0];
}

void TPlayerDialog::ReadSettings() {
    ShowVolume = GetPrivateProfileInt(AppTitle, "Show volumedialog", 0, SettingsFile) != 0;
    Shared_.IntroLength = static_cast<int16_t>(GetPrivateProfileInt(AppTitle, "Intro length", 5, SettingsFile));
}

void TPlayerDialog::SetupWindow() {
    TransferDisplayTexts();  // the displays start empty, not with the template's samples
    OpenCdAudio();
    Shared_.PlayParams.dwCallback = Handle();
    char text[8];
    std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(static_cast<uint16_t>(Shared_.IntroLength)));
    SetDlgItemText(Handle(), IdIntroLength, text);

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
    InfoEditor_->Create();

    if (!SetTimer(Handle(), StatusTimer, StatusPeriodMs)) ShowMessage("Error starting timer!", MB_ICONSTOP, Handle());
    for (int id : {IdPositionTime, IdDiscLength, IdPositionTrack, IdTrackCount, IdTrackLength, IdSelectedTrack,
                   IdIntroLength})
        SendDlgItemMessage(Handle(), id, WM_SETFONT, DisplayFont, FALSE);

    MCI_GETDEVCAPS_PARMS caps;
    caps.dwItem = MCI_GETDEVCAPS_CAN_EJECT;
    if (mciSendCommand(Shared_.CdDeviceId, MCI_GETDEVCAPS, MCI_GETDEVCAPS_ITEM | MCI_WAIT, &caps) == 0 && !caps.dwReturn)
        EnableWindow(GetDlgItem(Handle(), IdEject), FALSE);

    int x = GetPrivateProfileInt(AppTitle, "XPosition", 30, SettingsFile);
    int y = GetPrivateProfileInt(AppTitle, "YPosition", 100, SettingsFile);
    SetWindowPos(Handle(), 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The volume panel comes with its own change; without it there is no
    // CD volume device to show, so the "Volume" button stays unavailable.
    EnableWindow(GetDlgItem(Handle(), IdVolume), Shared_.CdAuxDevice != -1);
}

void TPlayerDialog::OpenCdAudio() {
    OpenParams = MCI_OPEN_PARMS{};
    OpenParams.lpstrDeviceType = "CDAUDIO";
    if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE | MCI_WAIT, &OpenParams) != 0) {
        ShowMessage("Error accessing CD drive!\r\nAnother application may\r\nbe using the CD drive", MB_ICONSTOP, Handle());
        OpenParams.wDeviceID = 0;
    }
    Shared_.CdDeviceId = OpenParams.wDeviceID;
    SetParams.dwTimeFormat = MCI_FORMAT_TMSF;
    mciSendCommand(Shared_.CdDeviceId, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &SetParams);
}

void TPlayerDialog::ShutDown() {
    if (ShutDownDone) return;
    ShutDownDone = true;
    if (IsWindow(Handle())) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", Shared_.IntroLength);
        WritePrivateProfileString(AppTitle, "Intro length", text, SettingsFile);
        WritePrivateProfileString(AppTitle, "Show volumedialog", ShowVolume ? "1" : "0", SettingsFile);
        RECT rect;
        GetWindowRect(Handle(), &rect);
        std::snprintf(text, sizeof text, "%d", rect.left);
        WritePrivateProfileString(AppTitle, "XPosition", text, SettingsFile);
        std::snprintf(text, sizeof text, "%d", rect.top);
        WritePrivateProfileString(AppTitle, "YPosition", text, SettingsFile);
    }
    GenericParams.dwCallback = 0;
    mciSendCommand(Shared_.CdDeviceId, MCI_CLOSE, MCI_WAIT, &GenericParams);
    WinHelp(Handle(), HelpFile, HELP_QUIT, 0);
    KillTimer(Handle(), StatusTimer);
    if (IsWindow(Handle())) DestroyWindow(Handle());
    InfoEditor_.reset();
    if (FontRegistered) RemoveFontResource(FontFile);
    for (HBITMAP bitmap : FlameFrames) DeleteObject(bitmap);
    for (int i = 1; i < 5; ++i) DeleteObject(IgnitionFrames[i]);  // the first is a flame frame
    for (auto& row : CheckBitmaps)
        for (HBITMAP bitmap : row) DeleteObject(bitmap);
    DeleteObject(DisplayFont);
}

LRESULT TPlayerDialog::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        if (wParam == StatusTimer) Poll();
        return 0;
    case MM_MCINOTIFY:
        EndOfPlay(wParam);
        return 0;
    case WM_DRAWITEM:
        if (DrawCheckBox(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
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
    case IdEditInfo: InfoEditor_->ShowEditor(); break;
    case IdHelp: WinHelp(Handle(), HelpFile, HELP_INDEX, 0); break;
    default: TDialog::Command(id, notifyCode);
    }
}

// The mode check boxes: the later rules win, so a held box shows pressed and
// a checked box with the focus shows pressed too.
bool TPlayerDialog::DrawCheckBox(const DRAWITEMSTRUCT& item) {
    int row = -1;
    for (int i = 0; i < 7; ++i)
        if (CheckBoxIds[i] == static_cast<int>(item.CtlID)) row = i;
    if (row < 0) return false;
    const auto& pictures = CheckBitmaps[row];
    HDC memory = CreateCompatibleDC(item.hDC);
    SelectObject(memory, pictures[0]);
    if (item.itemState & ODS_FOCUS) SelectObject(memory, pictures[2]);
    if (item.itemState & ODS_CHECKED) SelectObject(memory, (item.itemState & ODS_FOCUS) ? pictures[1] : pictures[3]);
    if (item.itemState & ODS_SELECTED) SelectObject(memory, pictures[1]);
    BitBlt(item.hDC, 0, 0, 32, 30, memory, 0, 0, SRCCOPY);
    DeleteDC(memory);
    return true;
}

void TPlayerDialog::SetCheck(int id, bool on) { SendDlgItemMessage(Handle(), id, BM_SETCHECK, on ? 1 : 0, 0); }

void TPlayerDialog::ShowMessage(const char* text, UINT icon, HWND owner) {
    BWCCMessageBox(owner, text, AppTitle, MB_OK | icon);
}

DWORD TPlayerDialog::SendPlay(DWORD flags) {
    return mciSendCommand(Shared_.CdDeviceId, MCI_PLAY, flags, &Shared_.PlayParams);
}

DWORD TPlayerDialog::StatusItem(DWORD item, DWORD track) {
    StatusParams.dwItem = item;
    StatusParams.dwTrack = track;
    mciSendCommand(Shared_.CdDeviceId, MCI_STATUS, MCI_STATUS_ITEM | (track ? MCI_TRACK : 0) | MCI_WAIT, &StatusParams);
    return StatusParams.dwReturn;
}
