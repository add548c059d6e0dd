// What the command line asks of the saver. "/c" or "-c" as the first
// argument configures it. Anything else saves the screen, in the saver's own
// full-screen window, unless the saver runs as a display program of the
// desktop's screen saver, which hands it a window to draw in:
//   -window-id ID   that window (ID decimal, or hexadecimal after 0x)
//   -root           the screen saver's window named in $XSCREENSAVER_WINDOW,
//                   else the root window of the display
//   nothing, with $XSCREENSAVER_WINDOW set: that window.
// The switches are taken with one hyphen or two, as the screen saver writes
// either; other arguments are ignored.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TSaverCommandLine {
    enum class Mode { Configure, FullScreen, HostWindow, RootWindow };
    Mode mode = Mode::FullScreen;
    uint64_t hostWindow = 0;  // the X window id, for HostWindow
    std::string error;        // set when an argument or $XSCREENSAVER_WINDOW is not a window id

    // screensaverWindow: the value of $XSCREENSAVER_WINDOW, or null.
    static TSaverCommandLine Parse(const std::vector<std::string>& arguments, const char* screensaverWindow);
};
