// TAskPasswordDialog: the unlock prompt over the saver window. A correct
// password tells the saver window to close; whatever the outcome, the
// prompt goes away, hides the pointer again and leaves "Password violation"
// on the picture.
#pragma once
#include "platform/window.h"

class TAskPasswordDialog : public TDialog {
public:
    explicit TAskPasswordDialog(TWindow* saverWindow);
    // Freed while still up (the saver ends under it): it goes away as after
    // a cancel, while this object can still hear its WM_DESTROY.
    ~TAskPasswordDialog() override;

    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void SetupWindow() override;
    void Command(int id, int notifyCode) override;

private:
    void CheckPassword();
    void GoneAway();

    HWND SaverWindow;
    bool PointerShown = false;
};
