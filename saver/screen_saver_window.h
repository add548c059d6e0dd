// TScreenSaverWindow: the generic full-screen saver window. Black, without
// a frame or a pointer, it covers the desktop and ends on the first key,
// click or real move of the mouse. It knows nothing of what is drawn on it;
// DrawFrame is for the derived window.
//
// Given a host window (the window a desktop's screen saver hands its display
// programs), it lives inside that window instead, at its size, and leaves
// the input, the pointer, the blanking and the locking to the screen saver:
// it ends only when asked to close.
#pragma once
#include "platform/window.h"

class TScreenSaverWindow : public TWindow {
public:
    // hostWindow: the X window id to live in; 0 for the saver's own
    // full-screen window.
    TScreenSaverWindow(const char* title, uint64_t hostWindow);
    ~TScreenSaverWindow() override;

    // Creates the window (hidden) and runs the setup. False when it could not
    // be made, or the host window is not there.
    bool Create();

    bool Hosted() const { return Host != 0; }

    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const char* ClassName() const override { return "ScreenSaverClass"; }
    void GetWindowClass(WindowClass& cls) const override;

    virtual void DrawFrame() {}

    POINT StartCursorPosition() const { return StartCursor; }

protected:
    // Records where the pointer starts and spreads the window over the
    // whole desktop, or moves it into its host window.
    virtual void SetupWindow();
    // Gives back the pointer; safe to call more than once.
    void ShutDown();

    // The stock brush the class paints its background with.
    int BackgroundBrushIndex = 0;

private:
    LRESULT InputRules(UINT message, WPARAM wParam, LPARAM lParam);

    const char* Title;
    uint64_t Host;
    bool InHost = false;
    POINT StartCursor{};
    bool CursorHidden = false;
};
