// The window layer's example dialog: one control of every kind, a timer, an
// owner-drawn lamp and a message box. It shows the layer working.
#pragma once
#include "platform/gdi.h"
#include "platform/window.h"

class TExampleDialog : public TDialog {
public:
    explicit TExampleDialog(TWindow* parent = nullptr) : TDialog(parent, "Example") {}
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const char* ClassName() const override { return "bordlg_example"; }

    static constexpr UINT TickTimer = 1;
    int Ticks() const { return ticks_; }
    bool LampOn() const { return lampOn_; }

protected:
    void SetupWindow() override;
    void Command(int id, int notifyCode) override;

private:
    void Tick();
    void Scrolled(WORD code, WORD thumb);
    void DrawLamp(const DRAWITEMSTRUCT& item);

    int ticks_ = 0;
    int position_ = 0;
    bool lampOn_ = false;
};
