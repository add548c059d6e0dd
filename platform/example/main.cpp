// platform-example: the window layer's example program. With --close-after N
// it closes itself after N timer ticks (used by the process test).
#include <cstdlib>
#include <cstring>

#include "platform/app.h"
#include "platform/example/example_dialog.h"

namespace {
class TSelfClosingExample : public TExampleDialog {
public:
    explicit TSelfClosingExample(int ticks) : closeAfter_(ticks) {}
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result = TExampleDialog::WndProc(message, wParam, lParam);
        if (message == WM_TIMER && closeAfter_ > 0 && Ticks() >= closeAfter_) PostMessage(Handle(), WM_CLOSE, 0, 0);
        return result;
    }

private:
    int closeAfter_;
};
}  // namespace

int main(int argc, char** argv) {
    platform::Application app(argc, argv, "Window layer example");
    int closeAfter = 0;
    if (argc > 2 && std::strcmp(argv[1], "--close-after") == 0) closeAfter = std::atoi(argv[2]);
    TSelfClosingExample dialog(closeAfter);
    if (!dialog.Create()) return 1;
    ShowWindow(dialog.Handle(), SW_SHOW);
    return app.Run(dialog);
}
