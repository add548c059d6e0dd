// A program's start inside a benchmark: the window layer's application in
// a private setting (sim_setting.h), on the shared drive, with nobody there
// to answer a message box.
#pragma once
#include <QCoreApplication>
#include <functional>
#include <string>
#include <vector>

#include "bench/common/sim_setting.h"
#include "cdaudio/testing/test_drive.h"
#include "platform/app.h"
#include "platform/msgbox.h"
#include "platform/services.h"

namespace bench {

// Nobody sits at a benchmark to answer a message box: each is kept, answered
// at once (No where it asks), and the benchmark fails with its text instead
// of waiting for ever. Modal dialogs and help go to the desktop as usual.
class UnattendedDialogs : public platform::DesktopDialogs {
public:
    explicit UnattendedDialogs(platform::DesktopDialogs& desktop) : desktop_(desktop) {}
    int MessageBox(HWND, const std::string& text, const std::string&, UINT type) override {
        messages.push_back(text);
        UINT buttons = type & 0x0F;
        return buttons == MB_YESNO ? IDNO : buttons == MB_OK ? IDOK : IDCANCEL;
    }
    bool Help(const std::string& file, UINT command, DWORD data) override { return desktop_.Help(file, command, data); }
    std::string AskSavePath(const OPENFILENAME&, const std::string&) override { return {}; }
    void RunModal(HWND dialog, const std::function<bool()>& ended) override { desktop_.RunModal(dialog, ended); }

    std::vector<std::string> messages;

private:
    platform::DesktopDialogs& desktop_;
};

// An application of the window layer on the shared drive, in its own
// private setting: what a program has once it has started.
struct SimApp {
    explicit SimApp(const char* program, const char* title) : setting(program), app(argc, argv, title) {
        cdaudio::UseSharedDrive();
        platform::Services services;
        services.dialogs = &dialogs;
        services.sessionBus = false;  // kept off the desktop's media controls
        replaced = platform::UseServices(services);
    }
    ~SimApp() {
        // What the windows posted last is handled while the toolkit still
        // runs: a wake of the window layer's queue left waiting in this
        // application would keep the next one's messages from ever coming.
        // The widgets of closed windows go at a turn of the event loop, which
        // a benchmark never reaches: they go here.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::UseServices(replaced);
        cdaudio::UninstallDrive();
    }
    // The first message box shown so far, or empty.
    std::string FirstMessage() const { return dialogs.messages.empty() ? std::string() : dialogs.messages.front(); }

    SimSetting setting;
    int argc = 1;
    char name[8] = "bench";
    char* argv[2] = {name, nullptr};
    platform::Application app;
    UnattendedDialogs dialogs{platform::CurrentDialogs()};
    platform::Services replaced;
};

}  // namespace bench
