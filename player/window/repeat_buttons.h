// The four buttons of the main window that act while they are held:
// FAST FWD and REWIND (130, 131) move a seek target through the track and
// play from it on release; the small arrows beside the intro length (136,
// 137) raise and lower it. Each object is bound to its control and sees the
// control's messages before the control does; its own timer 424 steps it.
#pragma once
#include "platform/window.h"
#include "player/core/player_core.h"

class TRepeatButton : public TWindow {
public:
    TRepeatButton(TWindow* owner, int controlId, TPlayerCore& core);

    // The main window, whose displays 500 and 601 the buttons write; given
    // once that window exists.
    void SetOwnerWindow(HWND owner) { OwnerWindow = owner; }

    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    BYTE Step = 0;       // seconds one seek tick moves the target, 1 to 59
    BYTE TickCount = 0;  // seek ticks since Step last grew; spin: 1 once a tick changed the value
    bool PointerInside = false;

protected:
    virtual void Press();
    virtual LRESULT Release(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DoubleClick(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void TimerStep() { AfterStep(); }
    void AfterStep();
    bool Held() const { return Held_; }
    void StartTimer(UINT milliseconds);
    void StopTimer();

    TPlayerCore& Core;
    HWND OwnerWindow = 0;

private:
    LRESULT MouseMove(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT KeyDown(UINT message, WPARAM wParam, LPARAM lParam);
    bool Held_ = false;  // timer 424 runs: pressed, not yet released
};

class TFastForwardButton : public TRepeatButton {
public:
    using TRepeatButton::TRepeatButton;

protected:
    void TimerStep() override;
};

class TRewindButton : public TRepeatButton {
public:
    using TRepeatButton::TRepeatButton;

protected:
    void TimerStep() override;
};

class TIntroSpinButton : public TRepeatButton {
public:
    using TRepeatButton::TRepeatButton;

protected:
    void Press() override;
    LRESULT Release(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DoubleClick(UINT message, WPARAM wParam, LPARAM lParam) override;
    void TimerStep() override { SpinDisplay(); }
    void SpinDisplay();
};

class TIntroUpButton : public TIntroSpinButton {
public:
    using TIntroSpinButton::TIntroSpinButton;

protected:
    void TimerStep() override;
};

class TIntroDownButton : public TIntroSpinButton {
public:
    using TIntroSpinButton::TIntroSpinButton;

protected:
    void TimerStep() override;
};

namespace seek {

// The target one forward step of `step` seconds from `position`, on the
// polled track: `position` itself when the step would reach the track's end
// (only minutes and seconds count, so with no disc, end 00:00, it never moves).
DWORD Forward(DWORD position, BYTE step, DWORD trackEnd, BYTE track);

// The target one step back; false, and `position` unchanged, when fewer
// than `step` seconds remain before 00:00.
bool Backward(DWORD& position, BYTE step, BYTE track);

// The step after one more tick: one second a tick for ten ticks, then one
// more second after every nine further ticks, up to 59.
void Accelerate(BYTE& step, BYTE& tickCount);

}  // namespace seek
