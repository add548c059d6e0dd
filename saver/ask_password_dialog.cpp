#include "saver/ask_password_dialog.h"

#include "platform/ansi.h"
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
// box and from memory at once; a wrong one draws no message.
void TAskPasswordDialog::CheckPassword() {
    char typed[PasswordBuffer] = "";
    GetDlgItemText(Handle(), IdTypedPassword, typed, sizeof typed);
    SetDlgItemText(Handle(), IdTypedPassword, "");
    char stored[PasswordBuffer] = "";
    ReadStoredPassword(stored);
    EncodePassword(typed);
    ShowWindow(Handle(), SW_HIDE);
    const bool unlocked = lstrcmpi(typed, stored) == 0;
    ForgetText(typed, sizeof typed);
    ForgetText(stored, sizeof stored);
    if (unlocked) PostMessage(SaverWindow, WM_CLOSESAVER, 0, 0);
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
