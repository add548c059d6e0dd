/*
 * Settles the saver's mode by precedence: the configure switch, then an explicit window id, then
 * the environment's window, then the root switch, else full screen. Ids from either source go
 * through the same check, and a bad one comes back as error text in the result.
 */
#include "saver/saver_command_line.h"

#include <cerrno>
#include <cstdlib>

namespace {

// "-name" or "--name".
bool IsSwitch(const std::string& argument, const char* name) {
    return argument == std::string("-") + name || argument == std::string("--") + name;
}

// A window id: a whole number, decimal or with 0x in hexadecimal, not 0.
bool ParseWindowId(const std::string& text, uint64_t& id) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    // strtoull reports overflow through errno but never clears it, so an old error would refuse a
    // good id.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value == 0 || value > UINT32_MAX) return false;
    id = value;
    return true;
}

TSaverCommandLine Host(const std::string& text, const char* source) {
    TSaverCommandLine line;
    line.mode = TSaverCommandLine::Mode::HostWindow;
    // A refused id leaves hostWindow at 0 while the mode stays HostWindow; only error says why.
    if (!ParseWindowId(text, line.hostWindow)) line.error = std::string(source) + " is not a window id: \"" + text + "\"";
    return line;
}

}  // namespace

TSaverCommandLine TSaverCommandLine::Parse(const std::vector<std::string>& arguments, const char* screensaverWindow) {
    TSaverCommandLine line;
    if (!arguments.empty() && (arguments[0] == "/c" || arguments[0] == "-c")) {
        line.mode = Mode::Configure;
        return line;
    }
    const bool handed = screensaverWindow && *screensaverWindow;
    bool root = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // The first such switch decides at once; without a following argument the id is empty and
        // refused.
        if (IsSwitch(arguments[i], "window-id"))
            return Host(i + 1 < arguments.size() ? arguments[i + 1] : "", "-window-id");
        // Only noted here, because a later id still wins: "-root -window-id 0x2A" gives window 42.
        root = root || IsSwitch(arguments[i], "root");
    }
    if (handed) return Host(screensaverWindow, "$XSCREENSAVER_WINDOW");
    if (root) line.mode = Mode::RootWindow;
    return line;
}
