#include "saver/ask_password_dialog.h"

#include <string>

#include "platform/ansi.h"
#include "platform/msgbox.h"
#include "saver/saver_ids.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"

using namespace saver;

TAskPasswordDialog::TAskPasswordDialog(TWindow* saverWindow)
    : TDialog(saverWindow, "ASKPWD"), SaverWindow(saverWindow ? saverWindow->Handle() : 0) {}

TAskPasswordDialog::~TAskPasswordDialog() {
    if (IsWindow(Handle())) DestroyWindow(Handle());
}

void TAskPasswordDialog::SetupWindow() {
    ShowWindow(Handle(), SW_SHOW);
    SetFocus(GetDlgItem(Handle(), IdTypedPassword));
    ShowCursor(TRUE);
    PointerShown = true;
}

LRESULT TAskPasswordDialog::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) GoneAway();
    return TDialog::WndProc(message, wParam, lParam);
}

void TAskPasswordDialog::Command(int id, int notifyCode) {
    switch (id) {
    case IDOK: CheckPassword(); break;
    case IDCANCEL: DestroyWindow(Handle()); break;
    default: TDialog::Command(id, notifyCode);
    }
}

// The typed text is compared in its encoded form only and erased from the
// box and from memory at once; a wrong one draws no message. A settings
// file that cannot be read leaves no password to compare with: nothing
// unlocks, and the user learns why and where to mend it.
void TAskPasswordDialog::CheckPassword() {
    char typed[PasswordBuffer] = "";
    GetDlgItemText(Handle(), IdTypedPassword, typed, sizeof typed);
    SetDlgItemText(Handle(), IdTypedPassword, "");
    char stored[PasswordBuffer] = "";
    const bool usable = ReadStoredPassword(stored);
    EncodePassword(typed);
    ShowWindow(Handle(), SW_HIDE);
    const bool unlocked = usable && lstrcmpi(typed, stored) == 0;
    ForgetText(typed, sizeof typed);
    ForgetText(stored, sizeof stored);
    if (unlocked) PostMessage(SaverWindow, WM_CLOSESAVER, 0, 0);
    if (!usable) {
        const std::string text = "The password cannot be checked: CONTROL.INI cannot be read (" +
                                 SettingsRefusal().value_or("it changed while being read") +
                                 "). Set a new password in the screen saver's configuration.";
        BWCCMessageBox(Handle(), text.c_str(), AppTitle, MB_ICONSTOP);
    }
    DestroyWindow(Handle());
}

// However the prompt goes, the next first move away is swallowed again and
// the picture tells that someone tried.
void TAskPasswordDialog::GoneAway() {
    SetDlgItemText(Handle(), IdTypedPassword, "");
    PasswordViolation = true;
    IgnoreFirstMove = true;
    if (PointerShown) {
        PointerShown = false;
        ShowCursor(FALSE);
    }
}
