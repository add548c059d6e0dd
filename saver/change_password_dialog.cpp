/*
 * Lets a user replace the stored screen saver password. SetupWindow loads the encoded password and
 * decides which boxes start open; BoxChanged then opens or closes them as typing goes on. OK
 * copies the boxes into the member buffers, encodes and compares, and ends the dialog only after a
 * successful write. The buffers are the source for the boxes too, so erasing them and calling
 * PutTexts empties the screen as well.
 */
#include "saver/change_password_dialog.h"

#include <cstring>

#include "platform/ansi.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "saver/saver_ids.h"
#include "saver/saver_settings.h"

using namespace saver;

TChangePasswordDialog::TChangePasswordDialog(TWindow* parent) : TDialog(parent, "CPASSWD") {}

TChangePasswordDialog::~TChangePasswordDialog() { Forget(); }

void TChangePasswordDialog::SetupWindow() {
    Forget();
    PutTexts();
    ReadStoredPassword(Stored);
    HasOldPassword = Stored[0] != '\0';
    EnableNewPasswordFields(true);
    if (HasOldPassword) {
        EnableNewPasswordFields(false);
    } else {
        // The call above opened OK along with the new-password boxes, so it is closed again here
        // until something is typed.
        for (int id : {IdOldPassword, IdOldLabel, IDOK}) EnableWindow(GetDlgItem(Handle(), id), FALSE);
    }
    SendMessage(Handle(), DM_SETDEFID, IDCANCEL, 0);
}

void TChangePasswordDialog::EnableNewPasswordFields(bool enable) {
    for (int id : {IdNewPassword, IdNewLabel, IdRetypePassword, IdRetypeLabel, IDOK})
        EnableWindow(GetDlgItem(Handle(), id), enable ? TRUE : FALSE);
    SendMessage(Handle(), DM_SETDEFID, enable ? IDOK : IDCANCEL, 0);
}

void TChangePasswordDialog::Command(int id, int notifyCode) {
    if ((id == IdOldPassword || id == IdNewPassword) && notifyCode == EN_CHANGE) {
        BoxChanged(id);
        return;
    }
    switch (id) {
    case IDHELP: WinHelp(Handle(), HelpFile, HELP_CONTEXT, PasswordHelpContext); break;
    case IDOK: Ok(); break;
    default: TDialog::Command(id, notifyCode);
    }
}

// Only the first character typed into an empty box opens the fields (a
// paste of several characters at once leaves them as they were), and only
// emptying a box closes them again. Retype never changes anything.
void TChangePasswordDialog::BoxChanged(int id) {
    const auto length = SendDlgItemMessage(Handle(), id, EM_LINELENGTH, 0, 0);
    if (length == 1) {
        EnableNewPasswordFields(true);
    } else if (length == 0) {
        // Without an old password only OK closes, since the new-password boxes must stay open for
        // typing. With one, emptying New changes nothing, so OK can still submit an empty new
        // password.
        if (!HasOldPassword) {
            EnableWindow(GetDlgItem(Handle(), IDOK), FALSE);
            SendMessage(Handle(), DM_SETDEFID, IDCANCEL, 0);
        } else if (id == IdOldPassword) {
            EnableNewPasswordFields(false);
        }
    }
}

void TChangePasswordDialog::Ok() {
    TakeTexts();
    char encodedOld[PasswordBuffer];
    // A copy is encoded because Old must stay readable: after a retype mismatch PutTexts shows it
    // again. With no password stored, both sides are empty and match, as encoding leaves an empty
    // text alone.
    std::memcpy(encodedOld, Old, sizeof encodedOld);
    EncodePassword(encodedOld);
    const bool oldMatches = lstrcmpi(encodedOld, Stored) == 0;
    ForgetText(encodedOld, sizeof encodedOld);
    if (!oldMatches) {
        Forget();
        PutTexts();
        BWCCMessageBox(Handle(), "Wrong password. Try reentering your old password!", AppTitle, MB_ICONSTOP);
        SetFocus(GetDlgItem(Handle(), IdOldPassword));
        return;
    }
    // Case is ignored here because encoding upper-cases the text anyway.
    if (lstrcmpi(New, Retype) != 0) {
        BWCCMessageBox(Handle(), "Please re-enter password.", AppTitle, MB_ICONSTOP);
        ForgetText(New, sizeof New);
        ForgetText(Retype, sizeof Retype);
        PutTexts();
        SetFocus(GetDlgItem(Handle(), IdNewPassword));
        return;
    }
    EncodePassword(New);
    // A password that could not be written must not look set.
    if (!WriteStoredPassword(New)) {
        BWCCMessageBox(Handle(), "Can't write the password to CONTROL.INI.", AppTitle, MB_ICONSTOP);
        // New already holds the encoded form, which PutTexts would show in the box if it were not
        // erased first.
        Forget();
        PutTexts();
        return;
    }
    Forget();
    PutTexts();
    EndDialog(IDOK);
}

// Only the first MaxPassword characters of each box count.
void TChangePasswordDialog::TakeTexts() {
    GetDlgItemText(Handle(), IdOldPassword, Old, sizeof Old);
    GetDlgItemText(Handle(), IdNewPassword, New, sizeof New);
    GetDlgItemText(Handle(), IdRetypePassword, Retype, sizeof Retype);
}

void TChangePasswordDialog::PutTexts() {
    SetDlgItemText(Handle(), IdOldPassword, Old);
    SetDlgItemText(Handle(), IdNewPassword, New);
    SetDlgItemText(Handle(), IdRetypePassword, Retype);
}

// Stored is left out on purpose: a further try after a wrong password still compares with it.
void TChangePasswordDialog::Forget() {
    ForgetText(Old, sizeof Old);
    ForgetText(New, sizeof New);
    ForgetText(Retype, sizeof Retype);
}
