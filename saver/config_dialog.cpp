/*
 * Shows and edits the password protection switch. Protected_ holds the state while the dialog is
 * up, and the controls are redrawn from it after each change. It reaches the settings only at OK,
 * so Cancel drops a changed tick but not a password already set in the inner dialog.
 */
#include "saver/config_dialog.h"

#include <string>

#include "platform/msgbox.h"
#include "saver/change_password_dialog.h"
#include "saver/saver_ids.h"
#include "saver/saver_settings.h"

using namespace saver;

TConfigDialog::TConfigDialog() : TDialog(nullptr, "ConfigDialog") {}

void TConfigDialog::SetupWindow() {
    Protected_ = ReadProtected();
    ShowProtected();
    if (auto refusal = SettingsRefusal()) {
        const std::string text = "CONTROL.INI cannot be read: " + *refusal +
                                 ". Password protection stays on and no password ends the screen saver until you "
                                 "set a new password or press OK here; the unreadable file is then kept as "
                                 "CONTROL.INI.bad.";
        BWCCMessageBox(Handle(), text.c_str(), AppTitle, MB_ICONSTOP);
    }
}

// "Set password" is open exactly while the box is ticked.
void TConfigDialog::ShowProtected() {
    EnableWindow(GetDlgItem(Handle(), IdSetPassword), Protected_ ? TRUE : FALSE);
    CheckDlgButton(Handle(), IdProtected, Protected_ ? BST_CHECKED : BST_UNCHECKED);
}

void TConfigDialog::Command(int id, int notifyCode) {
    switch (id) {
    case IdProtected:
        // The member is flipped and the box is then set from it, so the tick is never read back
        // from the control.
        Protected_ = !Protected_;
        ShowProtected();
        break;
    case IdSetPassword:
        // The temporary dialog object dies at the end of this statement, and its destructor erases
        // the typed texts.
        if (Protected_) TChangePasswordDialog(this).Execute();
        break;
    case IDOK:
        WriteProtected(Protected_);
        DestroyWindow(Handle());
        break;
    case IDCANCEL:
        DestroyWindow(Handle());
        break;
    default:
        TDialog::Command(id, notifyCode);
    }
}
