// The message queue, the loops that empty it, and window timers.
#include <QApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>

#include "platform/app.h"
#include "platform/mci.h"
#include "platform/qt/internal.h"

namespace platform::detail {
namespace {

struct Queued {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

std::mutex queueMutex;
std::deque<Queued> queue;
std::atomic<bool> wakeScheduled{false};
bool quitRequested = false;
int exitCode = 0;

// Timers: one entry per (window, id). A real timer posts WM_TIMER when it
// fires, at most one waiting at a time, as a busy program would see it.
struct Timer {
    UINT period = 0;
    uint64_t due = 0;        // manual clock only
    uint64_t order = 0;      // which was set first, for timers due together
    QTimer* real = nullptr;
    bool waiting = false;
};
std::map<std::pair<HWND, UINT>, Timer> timers;
uint64_t timerOrder = 0;
uint64_t manualNow = 0;
bool underHarness = false;

QElapsedTimer& Uptime() {
    static QElapsedTimer timer;
    if (!timer.isValid()) timer.start();
    return timer;
}

void ScheduleWake() {
    if (wakeScheduled.exchange(true)) return;
    if (!QCoreApplication::instance()) return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] {
        wakeScheduled = false;
        // Nested loops (modal dialogs, message boxes) keep the program's
        // messages flowing, as they did on the old platform.
        while (DispatchOne()) {
        }
    }, Qt::QueuedConnection);
}

}  // namespace

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        std::lock_guard lock(queueMutex);
        queue.push_back({hwnd, message, wParam, lParam});
    }
    ScheduleWake();
}

bool DispatchOne() {
    Queued next;
    {
        std::lock_guard lock(queueMutex);
        if (queue.empty()) return false;
        next = queue.front();
        queue.pop_front();
    }
    if (next.message == WM_QUIT) {
        quitRequested = true;
        exitCode = static_cast<int>(next.wParam);
        if (QCoreApplication::instance()) QCoreApplication::exit(exitCode);
        return true;
    }
    if (next.message == WM_TIMER) {
        auto it = timers.find({next.hwnd, static_cast<UINT>(next.wParam)});
        if (it == timers.end()) return true;  // killed while it waited
        it->second.waiting = false;
    }
    SendMessage(next.hwnd, next.message, next.wParam, next.lParam);
    return true;
}

bool QuitRequested() { return quitRequested; }
int ExitCode() { return exitCode; }
void ResetQuit() { quitRequested = false; exitCode = 0; }

bool UnderHarness() { return underHarness; }
void SetUnderHarness(bool on) {
    underHarness = on;
    manualNow = 0;
    timers.clear();
    std::lock_guard lock(queueMutex);
    queue.clear();
    quitRequested = false;
}
uint64_t ManualNow() { return manualNow; }

void ForgetTimers(HWND hwnd) {
    for (auto it = timers.begin(); it != timers.end();) {
        if (it->first.first == hwnd) {
            delete it->second.real;
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
}

// Moves the manual clock to `until`, firing due timers in time order (then
// in the order they were set); atTime runs whenever the clock moves.
void ManualClockAdvanceTimers(uint64_t until, const std::function<void(uint64_t)>& atTime) {
    for (;;) {
        auto next = timers.end();
        for (auto it = timers.begin(); it != timers.end(); ++it) {
            if (it->second.due > until) continue;
            if (next == timers.end() || it->second.due < next->second.due ||
                (it->second.due == next->second.due && it->second.order < next->second.order))
                next = it;
        }
        if (next == timers.end()) break;
        auto key = next->first;
        manualNow = std::max(manualNow, next->second.due);
        next->second.due += std::max<UINT>(next->second.period, 1);
        atTime(manualNow);
        if (timers.count(key) && !timers[key].waiting) {
            timers[key].waiting = true;
            Post(key.first, WM_TIMER, key.second, 0);
        }
        while (DispatchOne()) {
        }
    }
    manualNow = std::max(manualNow, until);
    atTime(manualNow);
    while (DispatchOne()) {
    }
}

}  // namespace platform::detail

using namespace platform::detail;

UINT SetTimer(HWND hwnd, UINT id, UINT milliseconds) {
    if (!WindowImpl::Find(hwnd) || id == 0) return 0;
    auto key = std::make_pair(hwnd, id);
    Timer& timer = timers[key];
    timer.period = milliseconds;
    timer.order = ++timerOrder;
    if (underHarness) {
        timer.due = manualNow + std::max<UINT>(milliseconds, 1);
        return id;
    }
    if (!timer.real) {
        timer.real = new QTimer();
        QObject::connect(timer.real, &QTimer::timeout, [key] {
            auto it = timers.find(key);
            if (it == timers.end() || it->second.waiting) return;
            it->second.waiting = true;
            Post(key.first, WM_TIMER, key.second, 0);
        });
    }
    timer.real->start(static_cast<int>(milliseconds));
    return id;
}

BOOL KillTimer(HWND hwnd, UINT id) {
    auto it = timers.find({hwnd, id});
    if (it == timers.end()) return FALSE;
    delete it->second.real;
    timers.erase(it);
    return TRUE;
}

DWORD GetTickCount() {
    if (underHarness) return static_cast<DWORD>(manualNow);
    return static_cast<DWORD>(Uptime().elapsed());
}

void PostQuitMessage(int code) { Post(0, WM_QUIT, static_cast<WPARAM>(code), 0); }

namespace platform {
namespace {

// A request from the system to end the program (SIGTERM at logout, SIGHUP
// when its terminal or session goes away, SIGINT from a terminal) closes the main window the ordinary way, so settings are
// written as after EXIT. The signal handler only writes a byte to a pipe.
int closePipe[2] = {-1, -1};

void RequestClose(int) {
    char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(closePipe[1], &byte, 1);
}

std::unique_ptr<QSocketNotifier> WatchCloseRequests(HWND mainWindow) {
    if (closePipe[0] < 0 && ::pipe(closePipe) != 0) return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(closePipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [mainWindow] {
        char byte;
        [[maybe_unused]] ssize_t got = ::read(closePipe[0], &byte, 1);
        PostMessage(mainWindow, WM_CLOSE, 0, 0);
    });
    std::signal(SIGTERM, RequestClose);
    std::signal(SIGHUP, RequestClose);
    std::signal(SIGINT, RequestClose);
    return notifier;
}

}  // namespace

struct Application::Toolkit {
    std::unique_ptr<QApplication> app;
};

Application::Application(int& argc, char** argv, const char* name) : toolkit_(std::make_unique<Toolkit>()) {
    for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
    if (!QApplication::instance()) toolkit_->app = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(name));
    QApplication::setQuitOnLastWindowClosed(false);
    Uptime();
    SetMciNotifySink([](HWND window, WPARAM code, UINT deviceId) {
        PostMessage(window, MM_MCINOTIFY, code, static_cast<LPARAM>(deviceId));
    });
    ResetQuit();
}

Application::~Application() {
    SetMciNotifySink(nullptr);
    timers.clear();
}

// The main window's destruction ends the loop.
static bool MarkMainWindow(TWindow& mainWindow) {
    WindowImpl* w = WindowImpl::Find(mainWindow.Handle());
    if (!w || !w->widget) return false;
    w->widget->setProperty("sorvaneMain", true);
    return true;
}

int Application::Run(TWindow& mainWindow) {
    if (!MarkMainWindow(mainWindow)) return 1;
    auto watcher = WatchCloseRequests(mainWindow.Handle());
    while (!QuitRequested()) {
        if (!DispatchOne()) QApplication::exec();
    }
    return ExitCode();
}

int Application::RunWithIdle(TWindow& mainWindow, const std::function<void()>& idle) {
    if (!MarkMainWindow(mainWindow)) return 1;
    auto watcher = WatchCloseRequests(mainWindow.Handle());
    while (!QuitRequested()) {
        QApplication::processEvents(QEventLoop::AllEvents);
        if (DispatchOne()) continue;
        if (QuitRequested()) break;
        idle();
    }
    return ExitCode();
}

int Application::RunWithPacedIdle(TWindow& mainWindow, const std::function<DWORD()>& idle) {
    if (!MarkMainWindow(mainWindow)) return 1;
    auto watcher = WatchCloseRequests(mainWindow.Handle());
    QTimer wake;
    wake.setSingleShot(true);
    while (!QuitRequested()) {
        QApplication::processEvents(QEventLoop::AllEvents);
        if (DispatchOne()) continue;
        if (QuitRequested()) break;
        DWORD wait = idle();
        if (wait == 0 || QuitRequested()) continue;
        // Anything that arrives meanwhile (input, a posted message, a timer)
        // ends the wait; the timer ends it when nothing does.
        wake.start(static_cast<int>(std::min<DWORD>(wait, 1000)));
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        wake.stop();
    }
    return ExitCode();
}

}  // namespace platform
