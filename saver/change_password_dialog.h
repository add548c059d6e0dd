// TChangePasswordDialog: sets the system's screen saver password. With a
// password stored, only the old-password box is open until something is
// typed into it; OK checks the old password, then that New and Retype agree,
// and writes the new one encoded.
#pragma once
#include "platform/window.h"
#include "saver/password.h"

class TChangePasswordDialog : public TDialog {
public:
    explicit TChangePasswordDialog(TWindow* parent);
    ~TChangePasswordDialog() override;

protected:
    void SetupWindow() override;
    void Command(int id, int notifyCode) override;

private:
    void EnableNewPasswordFields(bool enable);
    void BoxChanged(int id);
    void Ok();
    void TakeTexts();
    void PutTexts();
    void Forget();

    char Old[saver::PasswordBuffer] = "";
    char New[saver::PasswordBuffer] = "";
    char Retype[saver::PasswordBuffer] = "";
    char Stored[saver::PasswordBuffer] = "";
    bool HasOldPassword = false;
};
