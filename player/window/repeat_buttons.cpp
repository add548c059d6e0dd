#include "player/window/repeat_buttons.h"

#include <cstdio>

#include "player/core/player_ids.h"

using namespace player;

namespace {
constexpr UINT RepeatTimer = 424;
constexpr UINT SeekPeriodMs = 50;
constexpr UINT SpinPeriodMs = 80;
constexpr int16_t IntroLongest = 30;
constexpr BYTE LargestStep = 59;
constexpr BYTE TicksPerStepGrowth = 9;
constexpr WPARAM SpaceBar = 0x20;  // the virtual key

BYTE Minutes(DWORD tmsf) { return MCI_TMSF_MINUTE(tmsf); }
BYTE Seconds(DWORD tmsf) { return MCI_TMSF_SECOND(tmsf); }
}  // namespace

// ---- The seek arithmetic ----

DWORD seek::Forward(DWORD position, BYTE step, DWORD trackEnd, BYTE track) {
    unsigned minutes = Minutes(position), seconds = Seconds(position) + step;
    if (seconds > 59) {
        ++minutes;
        seconds -= 60;
    }
    unsigned target = (minutes << 8) + seconds;
    unsigned end = (Minutes(trackEnd) << 8) + Seconds(trackEnd);
    if (target >= end) return position;  // the end itself is never reached
    return MCI_MAKE_TMSF(track, minutes, seconds, 0);
}

bool seek::Backward(DWORD& position, BYTE step, BYTE track) {
    unsigned minutes = Minutes(position), seconds = Seconds(position);
    if (seconds < step) {
        if (minutes == 0) return false;
        --minutes;
        seconds += 60;
    }
    position = MCI_MAKE_TMSF(track, minutes, seconds - step, 0);
    return true;
}

void seek::Accelerate(BYTE& step, BYTE& tickCount) {
    if (tickCount >= TicksPerStepGrowth && step < LargestStep) {
        ++step;
        tickCount = 0;
    }
    ++tickCount;
}

// ---- TRepeatButton: press, hold, release ----

TRepeatButton::TRepeatButton(TWindow* owner, int controlId, TPlayerCore& core) : TWindow(owner, controlId), Core(core) {}

LRESULT TRepeatButton::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
        Press();
        return 0;
    case WM_LBUTTONUP:
        return Release(message, wParam, lParam);
    case WM_LBUTTONDBLCLK:
        return DoubleClick(message, wParam, lParam);
    case WM_MOUSEMOVE:
        return MouseMove(message, wParam, lParam);
    case WM_KEYDOWN:
        return KeyDown(message, wParam, lParam);
    case WM_KEYUP:
        if (wParam == SpaceBar) Release(message, wParam, lParam);
        return 0;  // other keys go nowhere
    case WM_CAPTURECHANGED:
        // Another window took the mouse before the button saw its release:
        // the hold ends here, as a release would end it, so that neither
        // the stepping nor the poll's standstill outlives the press.
        if (Held_ || Core.Shared().Seeking) return Release(message, wParam, lParam);
        break;
    case WM_TIMER:
        if (wParam == RepeatTimer) TimerStep();
        return 0;
    default:
        break;
    }
    return DefWindowProc(message, wParam, lParam);
}

void TRepeatButton::Press() {
    PointerInside = true;
    TickCount = 0;
    Step = 1;
    DefWindowProc(WM_LBUTTONDOWN, 0, 0);
    StartTimer(SeekPeriodMs);
}

LRESULT TRepeatButton::Release(UINT message, WPARAM wParam, LPARAM lParam) {
    StopTimer();
    Core.SetSeeking(false);
    LRESULT result = DefWindowProc(message, wParam, lParam);
    Core.PlayFromSeekTarget();
    return result;
}

LRESULT TRepeatButton::DoubleClick(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(message, wParam, lParam);
}

LRESULT TRepeatButton::MouseMove(UINT message, WPARAM wParam, LPARAM lParam) {
    RECT client;
    GetClientRect(Handle(), &client);
    int x = static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam)));
    int y = static_cast<int16_t>(HIWORD(static_cast<DWORD>(lParam)));
    PointerInside = x >= 0 && y >= 0 && x < client.right && y < client.bottom;
    DefWindowProc(message, wParam, lParam);
    return 0;
}

// Every key starts the stepping over at one second, so the keyboard's
// repeat steps but never accelerates.
LRESULT TRepeatButton::KeyDown(UINT message, WPARAM wParam, LPARAM lParam) {
    Step = 1;
    TickCount = 0;
    if (wParam == SpaceBar) {
        Core.SetSeeking(true);
        TimerStep();
    }
    DefWindowProc(message, wParam, lParam);
    return 0;
}

// Acceleration, the poll's standstill and the target shown in 500.
void TRepeatButton::AfterStep() {
    seek::Accelerate(Step, TickCount);
    Core.SetSeeking(true);
    if (Seconds(Core.Shared().CurrentPosition) < 60) {
        char text[12];
        std::snprintf(text, sizeof text, "%02u:%02u", static_cast<unsigned>(Minutes(Core.Shared().CurrentPosition)),
                      static_cast<unsigned>(Seconds(Core.Shared().CurrentPosition)));
        SetDlgItemText(OwnerWindow, IdPositionTime, text);
    }
}

void TRepeatButton::StartTimer(UINT milliseconds) {
    Held_ = true;
    SetTimer(Handle(), RepeatTimer, milliseconds);
}

void TRepeatButton::StopTimer() {
    Held_ = false;
    KillTimer(Handle(), RepeatTimer);
}

// ---- FAST FWD and REWIND ----

void TFastForwardButton::TimerStep() {
    if (!PointerInside) return;
    const TPlayerShared& shared = Core.Shared();
    Core.MoveSeekTarget(seek::Forward(shared.CurrentPosition, Step, shared.TrackEndPosition, shared.LastPolledTrack));
    AfterStep();
}

// At the start of the track the target stays, undisplayed, and the step
// stops growing.
void TRewindButton::TimerStep() {
    if (!PointerInside) return;
    DWORD target = Core.Shared().CurrentPosition;
    if (!seek::Backward(target, Step, Core.Shared().LastPolledTrack)) return;
    Core.MoveSeekTarget(target);
    AfterStep();
}

// ---- The intro length's arrows ----

void TIntroSpinButton::Press() {
    TickCount = 0;
    PointerInside = true;
    DefWindowProc(WM_LBUTTONDOWN, 0, 0);
    StartTimer(SpinPeriodMs);
}

// A click too short for a tick still counts one second.
LRESULT TIntroSpinButton::Release(UINT message, WPARAM wParam, LPARAM lParam) {
    if (TickCount == 0) TimerStep();
    StopTimer();
    Core.SetSeeking(false);
    return DefWindowProc(message, wParam, lParam);
}

LRESULT TIntroSpinButton::DoubleClick(UINT, WPARAM, LPARAM) {
    TimerStep();
    return 0;
}

void TIntroSpinButton::SpinDisplay() {
    TickCount = 1;
    char text[12];
    std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(static_cast<uint16_t>(Core.Shared().IntroLength)));
    SetDlgItemText(OwnerWindow, IdIntroLength, text);
}

// A length from the settings outside 0 to 30 only moves towards the range.
void TIntroUpButton::TimerStep() {
    if (!PointerInside) return;
    int16_t length = Core.Shared().IntroLength;
    if (length < IntroLongest) Core.SetIntroLength(static_cast<int16_t>(length + 1));
    SpinDisplay();
}

void TIntroDownButton::TimerStep() {
    if (!PointerInside) return;
    int16_t length = Core.Shared().IntroLength;
    if (length > 0) Core.SetIntroLength(static_cast<int16_t>(length - 1));
    SpinDisplay();
}
