// Windows of other programs on the X display: the root window, and a window
// of ours living inside a foreign one as the child that covers it.
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdlib>
#include <map>

#include "platform/qt/internal.h"

namespace {

xcb_connection_t* Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The size of a window; empty when the display has no such window.
QSize ForeignSize(xcb_connection_t* c, xcb_window_t id) {
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    if (!reply) return {};
    QSize size(reply->width, reply->height);
    std::free(reply);
    return size;
}

// Adds the window's size changes and end to the events this program hears
// of it. Each program has its own choice of events on a window, so the
// foreign program's is untouched; ours is extended, not replaced, because
// the toolkit listens to the root window too.
bool HearStructure(xcb_connection_t* c, xcb_window_t id) {
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    if (!attributes) return false;
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::free(attributes);
    xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    return true;
}

// Follows the foreign windows that hold one of ours. It only looks: the
// toolkit still gets every event.
class HostWatcher : public QAbstractNativeEventFilter {
public:
    void Watch(xcb_window_t host, HWND guest) { guests_[host] = guest; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7F) {
        case XCB_CONFIGURE_NOTIFY: {
            auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (configure->event == configure->window)
                Resized(configure->window, QSize(configure->width, configure->height));
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            auto* destroy = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
            if (destroy->event == destroy->window) Gone(destroy->window);
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    void Resized(xcb_window_t host, QSize size) {
        auto it = guests_.find(host);
        if (it == guests_.end()) return;
        WindowImpl* guest = WindowImpl::Find(it->second);
        if (!guest || !guest->widget || guest->widget->size() == size) return;
        guest->widget->setFixedSize(size);
        SendMessage(guest->hwnd, WM_SIZE, 0,
                    static_cast<LPARAM>(MAKELONG(static_cast<WORD>(size.width()), static_cast<WORD>(size.height()))));
    }

    // The guest's own X window went with its host, so all that is left is
    // to close the program's window the ordinary way.
    void Gone(xcb_window_t host) {
        auto it = guests_.find(host);
        if (it == guests_.end()) return;
        PostMessage(it->second, WM_CLOSE, 0, 0);
        guests_.erase(it);
    }

    std::map<xcb_window_t, HWND> guests_;
};

HostWatcher& Watcher() {
    static HostWatcher* watcher = [] {
        auto* created = new HostWatcher;
        QCoreApplication::instance()->installNativeEventFilter(created);
        return created;
    }();
    return *watcher;
}

}  // namespace

uint64_t RootForeignWindow() {
    xcb_connection_t* c = Connection();
    if (!c) return 0;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    return screens.rem ? screens.data->root : 0;
}

// The window takes no input (the shape it offers to the pointer is empty,
// so clicks and keys reach the foreign window as if ours were not there)
// and never asks for the focus, so a preview inside a settings dialog does
// not take the keyboard away from it.
BOOL EmbedInForeignWindow(HWND hwnd, uint64_t foreignWindow) {
    WindowImpl* window = WindowImpl::Find(hwnd);
    xcb_connection_t* c = Connection();
    if (!window || !window->widget || window->isControl || !c || foreignWindow == 0 || foreignWindow > UINT32_MAX)
        return FALSE;
    const auto host = static_cast<xcb_window_t>(foreignWindow);
    // Listen first, then ask the size: a resize between the two is then
    // either in the answer or heard as an event, never lost.
    if (!HearStructure(c, host)) return FALSE;
    const QSize size = ForeignSize(c, host);
    if (size.isEmpty()) return FALSE;
    QWidget* widget = window->widget;
    widget->setWindowFlags(widget->windowFlags() | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    widget->setAttribute(Qt::WA_ShowWithoutActivating);
    widget->winId();
    QWindow* hostWindow = QWindow::fromWinId(host);
    // The wrapper lives as long as our window: the widget deletes it last.
    static_cast<QObject*>(hostWindow)->setParent(widget);
    widget->windowHandle()->setParent(hostWindow);
    widget->move(0, 0);
    widget->setFixedSize(size);
    window->embedded = true;
    Watcher().Watch(host, hwnd);
    return TRUE;
}
