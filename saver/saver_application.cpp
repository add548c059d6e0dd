#include "saver/saver_application.h"

#include "platform/app.h"

TSaverApplication::TSaverApplication(const std::vector<std::string>& arguments)
    : ConfigMode(IsConfigSwitch(arguments)) {}

bool TSaverApplication::IsConfigSwitch(const std::vector<std::string>& arguments) {
    return !arguments.empty() && (arguments[0] == "/c" || arguments[0] == "-c");
}

bool TSaverApplication::InitMainWindow() {
    if (ConfigMode) {
        Config = std::make_unique<TConfigDialog>();
        return Config->Create();
    }
    Saver = std::make_unique<TSaverWindow>();
    return Saver->Create();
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
    constexpr double period = 1000.0 / FramesPerSecond;
    NextFrameAt += period;
    if (NextFrameAt <= now) NextFrameAt = now + period;
}

DWORD TSaverApplication::MillisecondsToNextFrame() const {
    if (ConfigMode || !Saver) return 1000;
    const double now = GetTickCount();
    return NextFrameAt <= now ? 0 : static_cast<DWORD>(NextFrameAt - now + 0.999);
}

int TSaverApplication::Run(platform::Application& app, int showCommand) {
    if (!InitMainWindow()) return 0;
    ShowWindow(MainWindow()->Handle(), showCommand);
    app.RunWithPacedIdle(*MainWindow(), [this] {
        IdleStep();
        return MillisecondsToNextFrame();
    });
    Saver.reset();
    Config.reset();
    return 0;
}
