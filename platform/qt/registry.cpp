// The table of window handles and the calls that work on any window.
#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QScreen>
#include <unordered_map>

#include "platform/app.h"
#include "platform/qt/internal.h"

namespace {

std::unordered_map<HWND, std::unique_ptr<WindowImpl>>& Table() {
    static std::unordered_map<HWND, std::unique_ptr<WindowImpl>> table;
    return table;
}
HWND nextHandle = 0x100;

// The desktop: a handle that stands for the whole screen.
constexpr HWND kDesktop = 0x10;

QRect ScreenRect() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

WindowImpl* WindowImpl::Find(HWND hwnd) {
    auto it = Table().find(hwnd);
    return it == Table().end() || it->second->destroying ? nullptr : it->second.get();
}

WindowImpl& WindowImpl::Register(TWindow* object, HWND parent, bool isControl) {
    auto impl = std::make_unique<WindowImpl>();
    impl->hwnd = nextHandle++;
    impl->object = object;
    impl->parent = parent;
    impl->isControl = isControl;
    auto& ref = *impl;
    Table()[ref.hwnd] = std::move(impl);
    if (object) SetHandle(object, ref.hwnd);
    return ref;
}

void WindowImpl::Unregister(HWND hwnd) { Table().erase(hwnd); }

QImage& WindowImpl::Surface() {
    QSize size = widget ? widget->size() : QSize(1, 1);
    if (surface.size() != size) {
        QImage grown(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        grown.fill(platform::detail::ToColor(background));
        if (!surface.isNull()) {
            QPainter p(&grown);
            p.drawImage(0, 0, surface);
        }
        surface = grown;
    }
    return surface;
}

namespace platform::detail {

QColor ToColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
COLORREF FromColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

LRESULT DefaultProc(WindowImpl& window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window.control) {
        LRESULT result = 0;
        if (window.control->Message(message, wParam, lParam, result)) return result;
    }
    switch (message) {
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam) ? reinterpret_cast<const char*>(lParam) : "";
        if (window.text == text && !(window.control && window.control->HearsSameText())) return TRUE;
        window.text = text;
        if (!window.isControl && window.widget) window.widget->setWindowTitle(ToQt(window.text));
        if (window.control) window.control->TextChanged();
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0) return 0;
        size_t count = std::min<size_t>(window.text.size(), wParam - 1);
        std::copy_n(window.text.data(), count, buffer);
        buffer[count] = '\0';
        return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(window.text.size());
    case WM_SETFONT:
        window.font = static_cast<uint32_t>(wParam);
        if (window.control) window.control->FontChanged();
        if (LOWORD(static_cast<DWORD>(lParam)) && window.widget) window.widget->update();
        return 0;
    case WM_CLOSE:
        DestroyWindow(window.hwnd);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(window.hwnd, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}

}  // namespace platform::detail

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowImpl* window = WindowImpl::Find(hwnd);
    if (!window) return 0;
    if (window->object) return window->object->WndProc(message, wParam, lParam);
    return platform::detail::DefaultProc(*window, message, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    platform::detail::Post(hwnd, message, wParam, lParam);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return WindowImpl::Find(hwnd) != nullptr; }

BOOL DestroyWindow(HWND hwnd) {
    WindowImpl* window = WindowImpl::Find(hwnd);
    if (!window) return FALSE;
    // Owned top-level windows go first, then the controls, then the window
    // itself; each hears WM_DESTROY while it still works.
    std::vector<HWND> owned;
    for (auto& [handle, impl] : Table())
        if (!impl->isControl && impl->parent == hwnd && !impl->destroying) owned.push_back(handle);
    for (HWND h : owned) DestroyWindow(h);
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    window = WindowImpl::Find(hwnd);
    if (!window) return TRUE;
    for (HWND child : window->children) {
        if (WindowImpl* c = WindowImpl::Find(child)) {
            SendMessage(child, WM_DESTROY, 0, 0);
            c->destroying = true;
            platform::detail::ForgetTimers(child);
            if (c->object) WindowImpl::SetHandle(c->object, 0);
        }
    }
    window->destroying = true;
    platform::detail::ForgetTimers(hwnd);
    bool wasMain = !window->isControl && window->object &&
                   window->widget && window->widget->property("layerMainWindow").toBool();
    if (window->widget) {
        window->widget->hide();
        window->widget->deleteLater();
    }
    for (HWND child : window->children) WindowImpl::Unregister(child);
    if (window->object) WindowImpl::SetHandle(window->object, 0);
    WindowImpl::Unregister(hwnd);
    if (wasMain) PostQuitMessage(0);
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int command) {
    WindowImpl* window = WindowImpl::Find(hwnd);
    if (!window || !window->widget) return FALSE;
    bool wasVisible = window->widget->isVisible();
    if (command == SW_HIDE) {
        if (wasVisible) platform::detail::RememberOwnerOffset(*window);
        window->widget->hide();
    } else {
        if (!wasVisible) platform::detail::FollowOwner(*window);
        if (command == SW_RESTORE) window->widget->setWindowState(window->widget->windowState() & ~Qt::WindowMinimized);
        window->widget->show();
        if (!window->isControl) {
            window->widget->raise();
            // A window inside another program's never takes the focus from it.
            if (!window->embedded) window->widget->activateWindow();
        }
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    WindowImpl* window = WindowImpl::Find(hwnd);
    return window && window->widget && window->widget->isVisible() ? TRUE : FALSE;
}

// A disabled top-level window takes no input; its controls keep their look
// (the toolkit would also disable the owned windows, which must stay usable).
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    WindowImpl* window = WindowImpl::Find(hwnd);
    if (!window || !window->widget) return FALSE;
    bool wasDisabled = window->disabled;
    window->disabled = !enable;
    if (window->isControl) {
        window->widget->setEnabled(enable != FALSE);
        window->widget->update();
    } else {
        window->widget->setAttribute(Qt::WA_TransparentForMouseEvents, window->disabled);
    }
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    WindowImpl* window = WindowImpl::Find(hwnd);
    return window && window->widget && !window->disabled ? TRUE : FALSE;
}

BOOL SetWindowText(HWND hwnd, const char* text) {
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, char* buffer, int size) {
    if (size <= 0 || !buffer) return 0;
    buffer[0] = '\0';
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
    WindowImpl* window = WindowImpl::Find(hwnd);
    if (!window || !window->widget) return FALSE;
    if (!(flags & SWP_NOMOVE)) {
        window->followsOwner = false;  // the program keeps this place itself
        window->widget->move(x, y);
    }
    if (!(flags & SWP_NOSIZE)) {
        if (window->isControl) window->widget->resize(cx, cy);
        else window->widget->setFixedSize(cx, cy);
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    if (!SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER)) return FALSE;
    // A frameless top-level window spread over the whole screen asks to be
    // full screen, so a desktop's panels and docks do not stay above it.
    WindowImpl* window = WindowImpl::Find(hwnd);
    if (!window->isControl && !(window->style & WS_CAPTION) && QRect(x, y, width, height) == ScreenRect())
        window->widget->setWindowState(window->widget->windowState() | Qt::WindowFullScreen);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    if (!rect) return FALSE;
    if (hwnd == kDesktop) {
        QRect r = ScreenRect();
        *rect = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        return TRUE;
    }
    WindowImpl* window = WindowImpl::Find(hwnd);
    if (!window || !window->widget) return FALSE;
    QWidget* w = window->widget;
    // The frame position is what settings keep: it is where the window is
    // put back with SetWindowPos.
    QPoint topLeft = window->isControl ? w->mapToGlobal(QPoint(0, 0)) : w->pos();
    QSize size = window->isControl ? w->size() : w->frameGeometry().size();
    *rect = {topLeft.x(), topLeft.y(), topLeft.x() + size.width(), topLeft.y() + size.height()};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    if (!rect) return FALSE;
    if (hwnd == kDesktop) {
        QRect r = ScreenRect();
        *rect = {0, 0, r.width(), r.height()};
        return TRUE;
    }
    WindowImpl* window = WindowImpl::Find(hwnd);
    if (!window || !window->widget) return FALSE;
    *rect = {0, 0, window->widget->width(), window->widget->height()};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    WindowImpl* window = WindowImpl::Find(hwnd);
    if (!point || !window || !window->widget) return FALSE;
    QWidget* w = window->widget;
    QPoint at = (w->isWindow() ? w->geometry().topLeft() : w->mapToGlobal(QPoint(0, 0))) + QPoint(point->x, point->y);
    *point = {at.x(), at.y()};
    return TRUE;
}

HWND GetDesktopWindow() { return kDesktop; }

HWND SetFocus(HWND hwnd) {
    HWND previous = GetFocus();
    if (WindowImpl* window = WindowImpl::Find(hwnd); window && window->widget)
        window->widget->setFocus(Qt::OtherFocusReason);
    return previous;
}

HWND GetFocus() {
    QWidget* focused = QApplication::focusWidget();
    if (!focused) return 0;
    for (auto& [handle, impl] : Table())
        if (impl->widget && (impl->widget == focused || impl->widget->isAncestorOf(focused)) && impl->isControl)
            return handle;
    return 0;
}

HWND GetParent(HWND hwnd) {
    WindowImpl* window = WindowImpl::Find(hwnd);
    return window ? window->parent : 0;
}

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
    WindowImpl* window = WindowImpl::Find(hwnd);
    if (!window || !window->widget) return FALSE;
    window->widget->update();
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    WindowImpl* window = WindowImpl::Find(hwnd);
    if (!window || !window->widget) return FALSE;
    window->widget->repaint();
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
    WindowImpl* window = WindowImpl::Find(dialog);
    if (!window) return 0;
    for (HWND child : window->children)
        if (WindowImpl* c = WindowImpl::Find(child); c && c->id == id) return child;
    return 0;
}

int GetDlgCtrlID(HWND control) {
    WindowImpl* window = WindowImpl::Find(control);
    return window ? window->id : 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text) { return SetWindowText(GetDlgItem(dialog, id), text); }

UINT GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
    return static_cast<UINT>(GetWindowText(GetDlgItem(dialog, id), buffer, size));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return FALSE;
    SendMessage(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

int SetScrollPos(HWND hwnd, int, int position, BOOL redraw) {
    return static_cast<int>(SendMessage(hwnd, SBM_SETPOS, static_cast<WPARAM>(position), redraw));
}

int GetScrollPos(HWND hwnd, int) { return static_cast<int>(SendMessage(hwnd, SBM_GETPOS, 0, 0)); }

BOOL SetScrollRange(HWND hwnd, int, int minimum, int maximum, BOOL redraw) {
    if (!IsWindow(hwnd)) return FALSE;
    SendMessage(hwnd, SBM_SETRANGE, static_cast<WPARAM>(minimum), static_cast<LPARAM>(maximum));
    if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    QPoint p = QCursor::pos();
    *point = {p.x(), p.y()};
    return TRUE;
}

namespace {
int cursorCount = 0;
}
int platform::detail::CursorCount() { return cursorCount; }

int ShowCursor(BOOL show) {
    int& count = cursorCount;
    count += show ? 1 : -1;
    for (auto& [handle, impl] : Table())
        if (!impl->isControl && impl->widget)
            impl->widget->setCursor(count < 0 ? Qt::BlankCursor : Qt::ArrowCursor);
    return count;
}
