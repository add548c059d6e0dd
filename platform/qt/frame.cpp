// Top-level windows and dialogs: the frame widget, creation from templates,
// modal runs and keyboard navigation.
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <iostream>

#include "platform/services.h"
#include "platform/qt/accessible.h"
#include "platform/qt/internal.h"
#include "platform/resources.h"

namespace platform::detail {
namespace {

// Builds top-level windows and template dialogs out of Qt widgets and turns Qt events into the old
// platform's messages. SetUpFrame registers a WindowImpl, reads the window class and has
// CreateFrame make the FrameWidget; TDialog::Create then adds the template's controls and sends
// WM_INITDIALOG. FrameWidget knows its window only by handle: mouse and key events are posted,
// while activation, closing and dialog keys are sent at once. Execute wraps Create in a modal run,
// which lasts until EndDialog sets the flag that the loop watches or the window is gone.
int VirtualKey(const QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Alt: return VK_MENU;
    default: break;
    }
    int key = e->key();
    // Qt's codes for digits and letters are their ASCII codes, as are the virtual key codes, so
    // they pass unchanged: the A key is 0x41 in both.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
    return key & 0xFF;
}

// Packs x into the low word and y into the high word, so (10, 20) becomes 0x0014000A. A negative
// coordinate is cut to 16 bits, -1 to 0xFFFF, and the receiver must read the word as signed to get
// it back.
LPARAM PointParam(const QPoint& p) {
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x()), static_cast<WORD>(p.y())));
}

// The frame of every top-level window. Input becomes posted messages, as
// the old platform queued it; closing asks the window with WM_CLOSE.
class FrameWidget : public QWidget {
public:
    // Keeps the handle, not the reference: Qt may still deliver events after the WindowImpl is
    // gone, and a failed Find is then a plain miss instead of a dangling pointer.
    explicit FrameWidget(WindowImpl& window) : hwnd_(window.hwnd) {
        // Qt no longer clears the background before a paint, so paintEvent has to cover the area
        // itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Without tracking, Qt reports moves only while a button is held, and WM_MOUSEMOVE would
        // be missing for plain hovering.
        setMouseTracking(true);
        // Tab never lands on the frame itself, which leaves the tab order to the controls.
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        WindowImpl* window = WindowImpl::Find(hwnd_);
        QPainter painter(this);
        if (!window) return;
        // Drawing through a device context lands in the surface and not on the widget; the flag is
        // set in Target when a context first reaches for that surface. Until then a plain
        // background fill is enough.
        if (window->surfaceUsed) painter.drawImage(0, 0, window->Surface());
        else painter.fillRect(rect(), ToColor(window->background));
    }
    void closeEvent(QCloseEvent* event) override {
        event->ignore();  // the window decides, and DestroyWindow does the rest
        SendMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowActivate)
            SendMessage(hwnd_, WM_ACTIVATE, WA_ACTIVE, 0);
        else if (event->type() == QEvent::WindowDeactivate)
            SendMessage(hwnd_, WM_ACTIVATE, WA_INACTIVE, 0);
        // The base class has to see the event as well, because it is what calls paintEvent and the
        // mouse and key handlers.
        return QWidget::event(event);
    }
    void mouseMoveEvent(QMouseEvent* e) override { Post(hwnd_, WM_MOUSEMOVE, 0, PointParam(e->position().toPoint())); }
    void mousePressEvent(QMouseEvent* e) override {
        // A button that is neither right nor middle counts as the left one; the release handler
        // maps in the same way, so presses and releases pair up.
        UINT message = e->button() == Qt::RightButton ? WM_RBUTTONDOWN
                       : e->button() == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
        Post(hwnd_, message, 0, PointParam(e->position().toPoint()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        UINT message = e->button() == Qt::RightButton ? WM_RBUTTONUP
                       : e->button() == Qt::MiddleButton ? WM_MBUTTONUP : WM_LBUTTONUP;
        Post(hwnd_, message, 0, PointParam(e->position().toPoint()));
    }
    void keyPressEvent(QKeyEvent* e) override {
        // A key used by the dialog stops here and is not also posted as WM_KEYDOWN.
        if (HandleDialogKey(e)) return;
        // Alt is tested as a key as well as a modifier, since the modifier flags need not include
        // the very key that this event is about. F with Alt held goes out as WM_SYSKEYDOWN too.
        bool system = e->key() == Qt::Key_Alt || (e->modifiers() & Qt::AltModifier);
        Post(hwnd_, system ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(VirtualKey(e)), 0);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        bool system = e->key() == Qt::Key_Alt || (e->modifiers() & Qt::AltModifier);
        Post(hwnd_, system ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(VirtualKey(e)), 0);
    }

private:
    // Enter presses the default button, Escape is IDCANCEL (dialogs only).
    bool HandleDialogKey(QKeyEvent* e) {
        WindowImpl* window = WindowImpl::Find(hwnd_);
        // A window without controls has no dialog keys, so there Enter and Escape go on as
        // ordinary key messages.
        if (!window || window->children.empty()) return false;
        if (e->key() == Qt::Key_Escape) {
            // Sent whether or not the dialog has a cancel button; TDialog::Command ends a modal
            // dialog on the id alone.
            SendMessage(hwnd_, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), 0);
            return true;
        }
        if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
        int id = DefaultButton(*window);
        // Takes the form of a real click: id in the low word, BN_CLICKED in the high word and the
        // button's handle in lParam, so the receiver needs no separate case for the keyboard.
        SendMessage(hwnd_, WM_COMMAND, MAKELONG(static_cast<WORD>(id), BN_CLICKED),
                    static_cast<LPARAM>(GetDlgItem(hwnd_, id)));
        return true;
    }

    // A focused push button wins over the marked default, so Enter on a focused Cancel cancels.
    // Otherwise the last enabled button with BS_DEFPUSHBUTTON is taken, and IDOK when there is
    // none. Disabled controls are passed over.
    static int DefaultButton(const WindowImpl& window) {
        HWND focused = GetFocus();
        int fallback = IDOK;
        for (HWND child : window.children) {
            WindowImpl* c = WindowImpl::Find(child);
            if (!c || !c->widget || !c->widget->isEnabled()) continue;
            // The low four style bits hold the button type; values 0 and 1 are the plain and the
            // default push button, so check boxes and radio buttons do not answer to Enter.
            bool pushButton = (c->className == "BorBtn" || c->className == "BUTTON") && (c->style & 0xF) <= 1;
            if (pushButton && child == focused) return c->id;
            if (pushButton && (c->style & 0xF) == BS_DEFPUSHBUTTON) fallback = c->id;
        }
        return fallback;
    }

    HWND hwnd_;
};

}  // namespace

// The window must already have its handle, parent and background set, since all three are read
// here. Without WS_CAPTION the frame is borderless, and the system menu and minimize styles have
// no effect.
QWidget* CreateFrame(WindowImpl& window, const std::string& caption, DWORD style, int width, int height) {
    InstallAccessibility();
    auto* frame = new FrameWidget(window);
    Qt::WindowFlags flags = Qt::Window;
    if (style & WS_CAPTION) {
        // CustomizeWindowHint switches off Qt's default title bar buttons, so just the ones asked
        // for below appear.
        flags |= Qt::WindowTitleHint | Qt::CustomizeWindowHint;
        if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    } else {
        flags |= Qt::FramelessWindowHint;
    }
    if (WindowImpl* owner = WindowImpl::Find(window.parent); owner && owner->widget) {
        // The flags go in with the parent because they contain Qt::Window: the frame stays a
        // window of its own, tied to its owner, instead of becoming a child drawn inside it.
        frame->setParent(owner->widget->window(), flags);
    } else {
        frame->setWindowFlags(flags);
    }
    frame->setWindowTitle(ToQt(caption));
    frame->setFixedSize(width, height);
    frame->setFont(DialogFont());
    // A negative count means the program has hidden the cursor, and a frame made during that time
    // must start out hidden too.
    if (CursorCount() < 0) frame->setCursor(Qt::BlankCursor);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, ToColor(window.background));
    frame->setPalette(palette);
    return frame;
}

}  // namespace platform::detail

using namespace platform::detail;

// ---- TWindow ----

TWindow::TWindow(TWindow* parent) : parent_(parent) {}

// A control object enters its parent's list here, where TDialog::Create looks it up by id. It must
// therefore be constructed before the dialog is created, or its control gets no object.
TWindow::TWindow(TWindow* parent, int controlId) : parent_(parent), controlId_(controlId) {
    if (parent) parent->controlObjects_.push_back(this);
}

TWindow::~TWindow() {
    if (parent_ && controlId_) std::erase(parent_->controlObjects_, this);
    // These objects may outlive the parent; clearing the pointer keeps their own destructors from
    // reaching into its freed list.
    for (TWindow* object : controlObjects_) object->parent_ = nullptr;
    if (hwnd_) {
        if (WindowImpl* w = WindowImpl::Find(hwnd_); w && w->isControl) {
            w->object = nullptr;  // the control stays with its dialog
        } else {
            DestroyWindow(hwnd_);
        }
    }
}

LRESULT TWindow::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(message, wParam, lParam);
}

LRESULT TWindow::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    WindowImpl* window = WindowImpl::Find(hwnd_);
    return window ? DefaultProc(*window, message, wParam, lParam) : 0;
}

namespace {

// The one set-up of every top-level frame, plain window or dialog: its
// handle, its class's attributes and its widget, not yet placed.
WindowImpl& SetUpFrame(TWindow& object, const std::string& caption, DWORD style, int width, int height) {
    // Registration comes first because the frame copies the handle and looks up its owner through
    // the parent recorded here.
    WindowImpl& window = WindowImpl::Register(&object, object.Parent() ? object.Parent()->Handle() : 0, false);
    WindowClass cls;
    object.GetWindowClass(cls);
    window.className = object.ClassName();
    window.background = cls.background;
    window.text = caption;
    window.style = style;
    // The background has to be set by now, as CreateFrame copies it into the palette. A width or
    // height of 0 is raised to 1.
    window.widget = CreateFrame(window, caption, style, std::max(width, 1), std::max(height, 1));
    if (cls.iconResource) {
        QImage icon = LoadResourceImage("icon", std::to_string(cls.iconResource));
        if (!icon.isNull()) window.widget->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    }
    if (cls.hideCursor) window.widget->setCursor(Qt::BlankCursor);
    return window;
}

}  // namespace

bool TWindow::CreateWindowed(const char* title, DWORD style, int x, int y, int width, int height) {
    WindowImpl& window = SetUpFrame(*this, title ? title : "", style, width, height);
    window.widget->move(x, y);
    // The widget exists and is in place when WM_CREATE arrives, but is not yet visible, so the
    // handler can prepare the contents before they are seen.
    SendMessage(window.hwnd, WM_CREATE, 0, 0);
    if (style & WS_VISIBLE) ShowWindow(window.hwnd, SW_SHOW);
    return true;
}

// ---- TDialog ----

TDialog::TDialog(TWindow* parent, const char* templateName) : TWindow(parent), templateName_(templateName) {}

TDialog::~TDialog() = default;

bool TDialog::Create() {
    auto loaded = platform::LoadDialogTemplate(templateName_);
    if (!loaded.ok) {
        // A broken template is a build fault: say so plainly and build nothing.
        std::cerr << "dialog " << templateName_ << ": " << loaded.error << std::endl;
        return false;
    }
    const auto& spec = loaded.dialog;
    WindowImpl& window = SetUpFrame(*this, spec.caption, spec.style, platform::DialogUnitsToPixels(spec.cx),
                                    platform::DialogUnitsToPixels(spec.cy));
    PlaceFromTemplate(window, QPoint(platform::DialogUnitsToPixels(spec.x), platform::DialogUnitsToPixels(spec.y)));
    QWidget* previous = nullptr;
    for (const auto& control : spec.controls) {
        // Control objects are matched to template entries by id, the last match winning. An entry
        // without an object is still created and registered, with a null object.
        TWindow* object = nullptr;
        for (TWindow* candidate : controlObjects_)
            if (candidate->controlId_ == control.id) object = candidate;
        WindowImpl& child = WindowImpl::Register(object, window.hwnd, true);
        child.id = control.id;
        child.className = control.className;
        child.style = control.style;
        child.text = control.text;
        child.background = window.background;
        QWidget* widget = CreateControl(child, window.widget, control);
        child.widget = widget;
        window.children.push_back(child.hwnd);
        widget->setGeometry(platform::DialogUnitsToPixels(control.x), platform::DialogUnitsToPixels(control.y),
                            platform::DialogUnitsToPixels(control.cx), platform::DialogUnitsToPixels(control.cy));
        if (control.style & WS_DISABLED) widget->setEnabled(false);
        // Chains each focusable control to the focusable one before it, so Tab follows the
        // template's order and skips labels and the like.
        if (previous && widget->focusPolicy() != Qt::NoFocus) QWidget::setTabOrder(previous, widget);
        if (widget->focusPolicy() != Qt::NoFocus) previous = widget;
        widget->show();
    }
    // A system-modal dialog is the only window of the program that takes input.
    if (spec.style & DS_SYSMODAL) window.widget->setWindowModality(Qt::ApplicationModal);
    InstallDialogKeyboard(window);
    // Sent once the controls and the keyboard handling are in place, because SetupWindow runs
    // inside this call and may reach for them.
    SendMessage(window.hwnd, WM_INITDIALOG, 0, 0);
    if (IsWindow(window.hwnd) && (spec.style & WS_VISIBLE)) ShowWindow(window.hwnd, SW_SHOW);
    // False when the window did not survive its own WM_INITDIALOG.
    return IsWindow(Handle());
}

int TDialog::Execute() {
    modal_ = true;
    // Reset before Create, since SetupWindow may already call EndDialog. IDCANCEL is then the
    // answer if the window disappears without an EndDialog.
    ended_ = false;
    result_ = IDCANCEL;
    if (!Create()) return -1;
    HWND owner = Parent() ? Parent()->Handle() : 0;
    WindowImpl* window = WindowImpl::Find(Handle());
    if (owner) EnableWindow(owner, FALSE);
    if (window && window->widget) window->widget->setWindowModality(Qt::ApplicationModal);
    ShowWindow(Handle(), SW_SHOW);
    // Skipped when the dialog ended during set-up: the loop would have nothing to wait for.
    if (!ended_) platform::CurrentDialogs().RunModal(Handle(), [this] { return ended_; });
    // The owner is enabled before the dialog is destroyed, so that it can take the activation
    // back.
    if (owner) EnableWindow(owner, TRUE);
    if (IsWindow(Handle())) DestroyWindow(Handle());
    modal_ = false;
    return result_;
}

// Records the result and hides the window but does not destroy it: the call usually comes from one
// of the dialog's own message handlers, which still needs the window. Execute destroys it after
// the loop.
void TDialog::EndDialog(int result) {
    result_ = result;
    ended_ = true;
    if (WindowImpl* window = WindowImpl::Find(Handle()); window && window->widget) window->widget->hide();
}

LRESULT TDialog::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        SetupWindow();
        return TRUE;
    case WM_COMMAND:
        Command(LOWORD(static_cast<DWORD>(wParam)), HIWORD(static_cast<DWORD>(wParam)));
        return 0;
    case WM_CLOSE:
        // Closing a modal dialog counts as Cancel; a modeless one falls through to the default
        // handling.
        if (modal_) {
            EndDialog(IDCANCEL);
            return 0;
        }
        break;
    case DM_SETDEFID:
        SetDefaultButton(Handle(), static_cast<int>(wParam));
        return TRUE;
    case DM_GETDEFID:
        // The id travels in the low word and DC_HASDEFID in the high word, which marks the answer
        // as a real one.
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(GetDefaultButton(Handle())), DC_HASDEFID));
    default:
        break;
    }
    return DefWindowProc(message, wParam, lParam);
}

// The notification code is ignored, and a modeless dialog does nothing here; a subclass that
// handles further ids must still pass OK and Cancel on for them to end a modal run.
void TDialog::Command(int id, int) {
    if (modal_ && (id == IDOK || id == IDCANCEL)) EndDialog(id);
}
