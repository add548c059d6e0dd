// An X server of a benchmark's own (Xvfb) and a watcher of the windows that
// programs map on it, for the benchmarks that start the suite's programs as
// a user starts them.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

namespace bench {

// An X server on a display number it picks itself, gone with the object.
class TPrivateX {
public:
    TPrivateX() {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            const std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        // Xvfb writes its display number once it accepts connections.
        char number[16] = {};
        for (std::size_t got = 0; got < sizeof number - 1;) {
            ssize_t n = ::read(ready[0], number + got, sizeof number - 1 - got);
            if (n <= 0 || number[got + static_cast<std::size_t>(n) - 1] == '\n') break;
            got += static_cast<std::size_t>(n);
        }
        ::close(ready[0]);
        if (number[0] >= '0' && number[0] <= '9') display_ = ":" + std::string(number, std::strcspn(number, "\n"));
    }
    ~TPrivateX() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    TPrivateX(const TPrivateX&) = delete;
    TPrivateX& operator=(const TPrivateX&) = delete;
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Sees every top-level window mapped on the display, and the names that
// the windows it was asked to follow take on.
class TMapWatcher {
public:
    using Clock = std::chrono::steady_clock;
    // Whether a window's name is the one looked for.
    using NameTest = std::function<bool(const std::string&)>;

    explicit TMapWatcher(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(connection_)) return;
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        ok_ = true;
    }
    ~TMapWatcher() { xcb_disconnect(connection_); }
    TMapWatcher(const TMapWatcher&) = delete;
    TMapWatcher& operator=(const TMapWatcher&) = delete;
    bool Ok() const { return ok_; }

    // Waits up to ten seconds for a window whose name holds `title` to be
    // mapped; false when none is.
    bool WaitForWindow(const std::string& title) {
        return WaitForMapped([&](const std::string& name) { return name.find(title) != std::string::npos; }) != 0;
    }

    // Waits up to ten seconds for a window whose name passes `test` to be
    // mapped, and follows its name from then on; the window, or 0.
    xcb_window_t WaitForMapped(const NameTest& test) {
        xcb_window_t found = 0;
        Watch([&](xcb_generic_event_t* event) {
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) return false;
            xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
            if (test(NameOf(window))) found = window;
            return found != 0;
        });
        return found;
    }

    // Waits up to ten seconds for a followed window's name to pass `test`
    // (at once when it already does); false when it never does.
    bool WaitForName(xcb_window_t window, const NameTest& test) {
        if (test(NameOf(window))) return true;
        return Watch([&](xcb_generic_event_t* event) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
            auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
            return change->window == window && test(NameOf(window));
        });
    }

    std::string NameOf(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr);
        if (!reply) return {};
        std::string name(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        free(reply);
        return name;
    }

private:
    // Hands each event to `seen` until it says it was the one, for at most
    // ten seconds; whether it came.
    bool Watch(const std::function<bool(xcb_generic_event_t*)>& seen) {
        const auto end = Clock::now() + std::chrono::seconds(10);
        pollfd x{xcb_get_file_descriptor(connection_), POLLIN, 0};
        while (Clock::now() < end) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                bool done = seen(event);
                free(event);
                if (done) return true;
            }
            xcb_flush(connection_);
            if (xcb_connection_has_error(connection_)) return false;
            ::poll(&x, 1, 100);
        }
        return false;
    }

    xcb_connection_t* connection_;
    bool ok_ = false;
};

}  // namespace bench
