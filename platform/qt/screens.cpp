// The desktop's screens, as monitor handles: the screen's place in the
// toolkit's list plus one.
#include <QGuiApplication>
#include <QScreen>

#include "platform/window.h"

namespace {

RECT ToRect(const QRect& r) { return {r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

QScreen* ScreenOf(HMONITOR monitor) {
    const auto screens = QGuiApplication::screens();
    if (monitor == 0 || monitor > static_cast<HMONITOR>(screens.size())) return nullptr;
    return screens[static_cast<qsizetype>(monitor - 1)];
}

HMONITOR PrimaryMonitor() {
    int index = static_cast<int>(QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen()));
    return index < 0 ? 0 : static_cast<HMONITOR>(index + 1);
}

}  // namespace

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
    HMONITOR best = 0;
    long long bestArea = 0;
    if (rect) {
        QRect wanted(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
        const auto screens = QGuiApplication::screens();
        for (qsizetype i = 0; i < screens.size(); ++i) {
            QRect common = screens[i]->geometry().intersected(wanted);
            long long area = common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
            if (area > bestArea) {
                bestArea = area;
                best = static_cast<HMONITOR>(i + 1);
            }
        }
    }
    if (best == 0 && flags == MONITOR_DEFAULTTOPRIMARY) best = PrimaryMonitor();
    return best;
}

BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
    QScreen* screen = ScreenOf(monitor);
    if (!screen || !info) return FALSE;
    info->rcMonitor = ToRect(screen->geometry());
    info->rcWork = ToRect(screen->availableGeometry());
    return TRUE;
}
