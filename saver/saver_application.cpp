/*
 * Runs either the configuration dialog or the saver window, as the parsed command line decides; at
 * most one of the two exists. Run creates it and hands the application a callback that draws a
 * frame when one is due and returns how long to wait for the next. Both windows are destroyed
 * before Run returns.
 */
#include "saver/saver_application.h"

#include <cstdio>

#include "platform/app.h"

TSaverApplication::TSaverApplication(const std::vector<std::string>& arguments, const char* screensaverWindow)
    : CommandLine(TSaverCommandLine::Parse(arguments, screensaverWindow)) {
    ConfigMode = CommandLine.mode == TSaverCommandLine::Mode::Configure;
}

bool TSaverApplication::IsConfigSwitch(const std::vector<std::string>& arguments) {
    return TSaverCommandLine::Parse(arguments, nullptr).mode == TSaverCommandLine::Mode::Configure;
}

// Zero means a window of the saver's own in full-screen mode, but in root mode it means that no
// window was found, which InitMainWindow refuses.
uint64_t TSaverApplication::HostWindow() const {
    switch (CommandLine.mode) {
    case TSaverCommandLine::Mode::HostWindow: return CommandLine.hostWindow;
    case TSaverCommandLine::Mode::RootWindow: return RootForeignWindow();
    default: return 0;
    }
}

bool TSaverApplication::InitMainWindow() {
    if (ConfigMode) {
        Config = std::make_unique<TConfigDialog>();
        return Config->Create();
    }
    if (!CommandLine.error.empty()) {
        std::fprintf(stderr, "SORVSAVR: %s\n", CommandLine.error.c_str());
        return false;
    }
    const uint64_t host = HostWindow();
    const bool hosted = CommandLine.mode != TSaverCommandLine::Mode::FullScreen;
    if (hosted && host == 0) {
        std::fprintf(stderr, "SORVSAVR: -root needs an X11 display\n");
        return false;
    }
    Saver = std::make_unique<TSaverWindow>(host);
    if (Saver->Create()) return true;
    if (hosted) std::fprintf(stderr, "SORVSAVR: no window 0x%llx on this display\n", static_cast<unsigned long long>(host));
    Saver.reset();
    return false;
}

TWindow* TSaverApplication::MainWindow() const {
    if (Config) return Config.get();
    return Saver.get();
}

// The frames are paced: drawn back to back they would come thousands of
// times a second on a machine of today, spin the emblem into a blur and keep
// a whole processor busy. A frame late by more than one period is not made
// up for; the pace starts again from now.
void TSaverApplication::IdleStep() {
    if (ConfigMode || !Saver || !IsWindow(Saver->Handle())) return;
    const double now = GetTickCount();
    if (now < NextFrameAt) return;
    Saver->DrawFrame();
    constexpr double period = 1000.0 / PicturesPerSecond;
    NextFrameAt += period;
    // If the period were 50 ms and a frame due at 1000 were drawn at 1010, the next would stay due
    // at 1050; drawn at 1060, it would move to 1110.
    if (NextFrameAt <= now) NextFrameAt = now + period;
}

DWORD TSaverApplication::MillisecondsToNextFrame() const {
    if (ConfigMode || !Saver) return 1000;
    const double now = GetTickCount();
    // Rounded up, so that the wait does not end just before the frame is due: 12.5 ms left gives
    // 13, and 0.4 gives 1 instead of a busy 0.
    return NextFrameAt <= now ? 0 : static_cast<DWORD>(NextFrameAt - now + 0.999);
}

int TSaverApplication::Run(platform::Application& app, int showCommand) {
    // Only a failure to draw in a window given by others is reported as exit code 1.
    if (!InitMainWindow()) return ConfigMode || CommandLine.mode == TSaverCommandLine::Mode::FullScreen ? 0 : 1;
    ShowWindow(MainWindow()->Handle(), showCommand);
    app.RunWithPacedIdle(*MainWindow(), [this] {
        IdleStep();
        return MillisecondsToNextFrame();
    });
    Saver.reset();
    Config.reset();
    return 0;
}
