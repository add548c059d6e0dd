#include "player/window/window_placement.h"

#include <algorithm>

namespace {
int Fit(int at, int size, int low, int high) { return std::max(low, std::min(at, high - size)); }
}  // namespace

void PlaceWindow(HWND window, POINT saved) {
    SetWindowPos(window, 0, saved.x, saved.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT rect;
    if (!GetWindowRect(window, &rect) || MonitorFromRect(&rect, MONITOR_DEFAULTTONULL) != 0) return;
    MONITORINFO screen;
    if (!GetMonitorInfo(MonitorFromRect(&rect, MONITOR_DEFAULTTOPRIMARY), &screen)) return;
    const RECT& work = screen.rcWork;
    int x = Fit(rect.left, rect.right - rect.left, work.left, work.right);
    int y = Fit(rect.top, rect.bottom - rect.top, work.top, work.bottom);
    SetWindowPos(window, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void PlaceBeside(HWND window, HWND other) {
    RECT rect, next;
    MONITORINFO screen;
    if (!GetWindowRect(window, &rect) || !GetWindowRect(other, &next)) return;
    if (!GetMonitorInfo(MonitorFromRect(&next, MONITOR_DEFAULTTOPRIMARY), &screen)) return;
    const RECT& work = screen.rcWork;
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    POINT at{next.right, next.top};  // also where it goes, pushed in, when no side has room
    if (next.right + width > work.right) {
        if (next.left - width >= work.left) at = {next.left - width, next.top};
        else if (next.bottom + height <= work.bottom) at = {next.left, next.bottom};
    }
    int x = Fit(at.x, width, work.left, work.right);
    int y = Fit(at.y, height, work.top, work.bottom);
    SetWindowPos(window, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
