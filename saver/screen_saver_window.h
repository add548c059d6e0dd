// TScreenSaverWindow: the generic full-screen saver window. Black, without
// a frame or a pointer, it covers the desktop and ends on the first key,
// click or real move of the mouse. It knows nothing of what is drawn on it;
// DrawFrame is for the derived window.
#pragma once
#include "platform/window.h"

class TScreenSaverWindow : public TWindow {
public:
    explicit TScreenSaverWindow(const char* title);
    ~TScreenSaverWindow() override;

    // Creates the window (hidden) and runs the setup.
    bool Create();

    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const char* ClassName() const override { return "ScreenSaverClass"; }
    void GetWindowClass(WindowClass& cls) const override;

    virtual void DrawFrame() {}

    POINT StartCursorPosition() const { return StartCursor; }

protected:
    // Records where the pointer starts and spreads the window over the
    // whole desktop.
    virtual void SetupWindow();
    // Gives back the pointer; safe to call more than once.
    void ShutDown();

    // The stock brush the class paints its background with.
    int BackgroundBrushIndex = 0;

private:
    LRESULT InputRules(UINT message, WPARAM wParam, LPARAM lParam);

    const char* Title;
    POINT StartCursor;
    bool CursorHidden = false;
};
