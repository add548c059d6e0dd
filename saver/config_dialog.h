// TConfigDialog: the saver's configuration, its main window when started
// with "/c" or "-c". Switches password protection on or off (written at OK)
// and opens the change-password dialog (which writes at its own OK).
#pragma once
#include "platform/window.h"

class TConfigDialog : public TDialog {
public:
    TConfigDialog();

    void GetWindowClass(WindowClass& cls) const override { cls.iconResource = 501; }
    bool Protected() const { return Protected_; }

protected:
    void SetupWindow() override;
    void Command(int id, int notifyCode) override;

private:
    void ShowProtected();

    bool Protected_ = false;
};
