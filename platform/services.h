// What the window layer asks of the world outside the program: the time and
// the window timers that keep it, the dialogs the desktop draws (message
// boxes, help, the save-file dialog) and the wait while a modal dialog is
// up. Each is a service that the desktop provides by default and that a
// test harness replaces with its own, so the layer itself never asks who
// is running it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "filedlg.h"
#include "winapi.h"

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since some fixed start (GetTickCount).
    virtual uint64_t Now() = 0;
    // A window timer is set, or set again (its count starts anew), or killed.
    // Each time it falls due, the clock calls TimerDue.
    virtual void Start(HWND window, UINT id, UINT periodMs) = 0;
    virtual void Stop(HWND window, UINT id) = 0;
};

// Posts the timer's WM_TIMER, unless the last one still waits in the queue,
// as a busy program would see it.
void TimerDue(HWND window, UINT id);

class DesktopDialogs {
public:
    virtual ~DesktopDialogs() = default;
    // The button the user chose (IDOK, IDCANCEL, IDYES or IDNO).
    virtual int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) = 0;
    virtual bool Help(const std::string& file, UINT command, DWORD data) = 0;
    // The path the user chose, empty when they cancelled; `refused` is the
    // path they just declined to replace, from which the dialog starts again.
    virtual std::string AskSavePath(const OPENFILENAME& ofn, const std::string& refused) = 0;
    // Returns once the modal dialog has ended (ended() is true) or is gone.
    virtual void RunModal(HWND dialog, const std::function<bool()>& ended) = 0;
};

struct Services {
    Clock* clock = nullptr;            // null: the system's clock and the toolkit's timers
    DesktopDialogs* dialogs = nullptr;  // null: the toolkit's dialogs
    // Whether the program may appear on the desktop's session bus (its media
    // remote control).
    bool sessionBus = true;
};

// Puts these services in place and returns the ones they replace. Timers
// set before are not moved from one clock to the other: a harness installs
// its services before the first window.
Services UseServices(const Services& services);

Clock& CurrentClock();
DesktopDialogs& CurrentDialogs();
bool SessionBusOffered();

}  // namespace platform
