// Push buttons, check boxes and owner-drawn buttons in the button library's
// look. Input becomes messages first, so a program object attached to a
// button sees the presses and releases before the button acts on them.
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "platform/qt/controls.h"
#include "platform/qt/accessible.h"

namespace platform::detail {
namespace {

// A push button's face: a black border (two for the default button) around
// two rings of bevel, raised, or flat and shadowed while pressed.
void PaintPushFace(QPainter& p, QRect r, bool pressed, bool isDefault) {
    p.fillRect(r, kFace);
    const BevelRing border{kDark, kDark};
    const BevelRing edge = pressed ? BevelRing{kShadow, kFace} : BevelRing{kLight, kShadow};
    const BevelRing plain[] = {border, edge, edge};
    const BevelRing heavy[] = {border, border, edge, edge};
    if (isDefault) DrawBevel(p, r, heavy);
    else DrawBevel(p, r, plain);
}

// The library's own faces for OK, Cancel and Help.
void StandardSymbol(QPainter& p, int id, QRect area) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    int s = std::min(area.height(), 14);
    QRect box(area.left() + 6, area.center().y() - s / 2, s, s);
    if (id == IDOK) {
        p.setPen(QPen(QColor(0, 128, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(box.left(), box.center().y());
        tick.lineTo(box.left() + s * 0.4, box.bottom());
        tick.lineTo(box.right(), box.top());
        p.drawPath(tick);
    } else if (id == IDCANCEL) {
        p.setPen(QPen(QColor(200, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
    } else {
        p.setPen(QPen(QColor(0, 0, 160)));
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(s + 2);
        p.setFont(f);
        p.drawText(box, Qt::AlignCenter, QStringLiteral("?"));
    }
    p.restore();
}

QString StandardText(int id) {
    return id == IDOK ? QStringLiteral("OK") : id == IDCANCEL ? QStringLiteral("Cancel") : QStringLiteral("Help");
}

}  // namespace

ButtonWidget::ButtonWidget(WindowImpl& window, QWidget* parent) : QWidget(parent), hwnd_(window.hwnd) {
    DWORD kind = window.style & 0xF;
    ownerDrawn_ = (window.style & BBS_OWNERDRAW) != 0;
    checkBox_ = window.className == "BorCheck" || kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX;
    autoCheck_ = kind == BS_AUTOCHECKBOX;
    // Only the button library's buttons wear the pictures numbered after them.
    if (!ownerDrawn_ && window.className == "BorBtn") {
        faces_[0] = LoadResourceImage("bitmap", std::to_string(1000 + window.id));
        faces_[1] = LoadResourceImage("bitmap", std::to_string(3000 + window.id));
        faces_[2] = LoadResourceImage("bitmap", std::to_string(5000 + window.id));
    }
    // The library's picture style: a plain picture, numbered like the control.
    picture_ = window.className == "BorBtn" && (window.style & BBS_BITMAP) && faces_[0].isNull();
    if (picture_) faces_[0] = LoadResourceImage("bitmap", std::to_string(window.id));
    // A picture the owner paints that Tab never visits only shows something.
    pictureOnly_ = picture_ || (ownerDrawn_ && !checkBox_ && !(window.style & WS_TABSTOP));
    setFocusPolicy(picture_ ? Qt::NoFocus : (window.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, ownerDrawn_);
}

WindowImpl* ButtonWidget::Self() const { return WindowImpl::Find(hwnd_); }

bool ButtonWidget::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case BM_SETCHECK:
        if (checked_ != (wParam != 0)) {
            checked_ = wParam != 0;
            update();
            TellCheckChanged(this);
        }
        return true;
    case BM_GETCHECK:
        result = checked_ ? BST_CHECKED : BST_UNCHECKED;
        return true;
    case BM_GETSTATE:
        result = (checked_ ? BST_CHECKED : 0) | (pressed_ ? BST_PUSHED : 0) | (hasFocus() ? BST_FOCUS : 0);
        return true;
    case BM_SETSTATE:
        SetPressed(wParam != 0);
        return true;
    case BM_CLICK:
        Clicked();
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:  // the second press of a double-click presses as the first
        if (!isEnabled() || !IsWindowEnabled(Self() ? Self()->parent : 0)) return true;
        tracking_ = true;
        setFocus(Qt::MouseFocusReason);
        SetPressed(true);
        return true;
    case WM_MOUSEMOVE:
        if (tracking_) {
            QPoint at(static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam))),
                      static_cast<int16_t>(HIWORD(static_cast<DWORD>(lParam))));
            SetPressed(rect().contains(at));
        }
        return true;
    case WM_LBUTTONUP:
        if (tracking_) {
            tracking_ = false;
            bool click = pressed_;
            SetPressed(false);
            if (click) Clicked();
        }
        return true;
    case WM_KEYDOWN:
        if (wParam == 0x20 && isEnabled()) {
            keyHeld_ = true;
            SetPressed(true);
        }
        return true;
    case WM_KEYUP:
        if (wParam == 0x20) keyHeld_ = false;
        if (wParam == 0x20 && pressed_) {
            SetPressed(false);
            Clicked();
        }
        return true;
    default:
        return false;
    }
}

void ButtonWidget::SetPressed(bool pressed) {
    if (pressed_ == pressed) return;
    pressed_ = pressed;
    update();
}

void ButtonWidget::Clicked() {
    WindowImpl* self = Self();
    if (!self) return;
    if (autoCheck_) {
        checked_ = !checked_;
        update();
        TellCheckChanged(this);
    }
    SendCommand(hwnd_, BN_CLICKED);
}

void ButtonWidget::TextChanged() {
    update();
    TellNameChanged(this);
}

// The button library draws its own OK, Cancel and Help faces on these ids,
// whatever text the template gives ("Button" is common).
QString ButtonWidget::FaceText() const {
    WindowImpl* self = Self();
    if (!self) return QString();
    QString text = ToQt(self->text);
    int id = self->id;
    if (id != IDOK && id != IDCANCEL && id != IDHELP) return text;
    bool libraryFace = self->className == "BorBtn" || self->className == "borbtn";
    QString bare = text;
    if (libraryFace || bare.remove(QLatin1Char('&')).trimmed().size() <= 1) return StandardText(id);
    return text;
}

void ButtonWidget::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) SendMessage(hwnd_, WM_LBUTTONDOWN, 0, Point(e));
}
void ButtonWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) SendMessage(hwnd_, WM_LBUTTONDBLCLK, 0, Point(e));
}
void ButtonWidget::mouseMoveEvent(QMouseEvent* e) { SendMessage(hwnd_, WM_MOUSEMOVE, 0, Point(e)); }
void ButtonWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) SendMessage(hwnd_, WM_LBUTTONUP, 0, Point(e));
}
void ButtonWidget::keyPressEvent(QKeyEvent* e) {
    bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (e->key() == Qt::Key_Space) {
        SendMessage(hwnd_, WM_KEYDOWN, 0x20, 0);  // the keyboard's repeats too, as key-downs
    } else if (enter && !checkBox_ && !ownerDrawn_ && isEnabled()) {
        Clicked();  // a focused push button is the default button
    } else if (e->key() != Qt::Key_Space) {
        e->ignore();
    }
}
void ButtonWidget::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) SendMessage(hwnd_, WM_KEYUP, 0x20, 0);
    else if (e->key() != Qt::Key_Space) e->ignore();
}
void ButtonWidget::focusInEvent(QFocusEvent*) { update(); }
void ButtonWidget::focusOutEvent(QFocusEvent*) {
    // A button that loses the focus while held springs back.
    LoseCapture();
    if (pressed_ && !tracking_) SetPressed(false);
    update();
}
void ButtonWidget::hideEvent(QHideEvent*) { LoseCapture(); }
void ButtonWidget::changeEvent(QEvent* e) {
    if ((e->type() == QEvent::EnabledChange && !isEnabled()) ||
        (e->type() == QEvent::ActivationChange && !isActiveWindow()))
        LoseCapture();
    QWidget::changeEvent(e);
}

// The input went elsewhere (another window, the focus, the button hidden or
// disabled) while the button was held by the mouse or the space bar: it will
// not see the release, so it springs back and is told with WM_CAPTURECHANGED.
void ButtonWidget::LoseCapture() {
    if (!tracking_ && !keyHeld_) return;
    tracking_ = false;
    keyHeld_ = false;
    SetPressed(false);
    SendMessage(hwnd_, WM_CAPTURECHANGED, 0, 0);
}

LPARAM ButtonWidget::Point(QMouseEvent* e) {
    QPoint p = e->position().toPoint();
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x()), static_cast<WORD>(p.y())));
}

void ButtonWidget::paintEvent(QPaintEvent*) {
    WindowImpl* self = Self();
    if (!self) return;
    if (ownerDrawn_) {
        PaintOwnerDrawn(*self);
        return;
    }
    QPainter p(this);
    p.setFont(ControlFont(*self));
    const QImage& face = pressed_ && !faces_[1].isNull() ? faces_[1]
                         : hasFocus() && !faces_[2].isNull() ? faces_[2] : faces_[0];
    if (!face.isNull()) {
        p.fillRect(rect(), ToColor(self->background));
        QPoint at((width() - face.width()) / 2, (height() - face.height()) / 2);
        p.drawImage(at, face);
        if (!isEnabled()) p.fillRect(QRect(at, face.size()), QColor(192, 192, 192, 150));
        return;
    }
    if (checkBox_) {
        PaintCheckBox(p, *self);
        return;
    }
    PaintPushFace(p, rect(), pressed_, (self->style & 0xF) == BS_DEFPUSHBUTTON || hasFocus());
    QRect area = rect().adjusted(3, 3, -3, -3).translated(pressed_ ? 1 : 0, pressed_ ? 1 : 0);
    int id = self->id;
    QString text = FaceText();
    if (id == IDOK || id == IDCANCEL || id == IDHELP) {
        StandardSymbol(p, id, area);
        area.setLeft(area.left() + 18);
    }
    p.setPen(isEnabled() ? kDark : kShadow);
    p.drawText(area, Qt::AlignCenter | Qt::TextShowMnemonic, text);
    if (hasFocus()) {
        p.setPen(QPen(kDark, 1, Qt::DotLine));
        p.drawRect(rect().adjusted(4, 4, -5, -5));
    }
}

void ButtonWidget::PaintCheckBox(QPainter& p, const WindowImpl& self) {
    p.fillRect(rect(), ToColor(self.background));
    int s = std::min(13, height() - 2);
    QRect box(1, (height() - s) / 2, s, s);
    p.fillRect(box, pressed_ ? kFace : Qt::white);
    p.setPen(kDark);
    p.drawRect(box.adjusted(0, 0, -1, -1));
    if (checked_) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 128, 0), 2));
        p.drawLine(box.left() + 3, box.center().y(), box.left() + s / 2 - 1, box.bottom() - 3);
        p.drawLine(box.left() + s / 2 - 1, box.bottom() - 3, box.right() - 2, box.top() + 3);
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    p.setPen(isEnabled() ? kDark : kShadow);
    QRect label = rect().adjusted(s + 5, 0, 0, 0);
    p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, ToQt(self.text));
    if (hasFocus()) {
        p.setPen(QPen(kDark, 1, Qt::DotLine));
        p.drawRect(label.adjusted(-2, 1, -1, -2));
    }
}

// The owner paints on the button's surface through WM_DRAWITEM; what it left
// there is shown, so a button the owner does not paint keeps the last
// picture drawn on it through a device context.
void ButtonWidget::PaintOwnerDrawn(WindowImpl& self) {
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(self.id);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (pressed_ ? ODS_SELECTED : 0) | (checked_ ? ODS_CHECKED : 0) | (hasFocus() ? ODS_FOCUS : 0) |
                     (isEnabled() ? 0 : ODS_DISABLED);
    item.hwndItem = hwnd_;
    item.hDC = PaintDC(hwnd_);
    item.rcItem = {0, 0, width(), height()};
    SendMessage(self.parent, WM_DRAWITEM, static_cast<WPARAM>(self.id), reinterpret_cast<LPARAM>(&item));
    ReleaseDC(hwnd_, item.hDC);
    if (WindowImpl* still = Self()) {
        QPainter p(this);
        p.drawImage(0, 0, still->Surface());
    }
}

void SetDefaultButton(HWND dialog, int id) {
    WindowImpl* window = WindowImpl::Find(dialog);
    if (!window) return;
    for (HWND child : window->children) {
        WindowImpl* c = WindowImpl::Find(child);
        bool pushButton = c && (c->className == "BorBtn" || c->className == "BUTTON") && (c->style & 0xF) <= 1;
        if (!pushButton) continue;
        c->style = (c->style & ~DWORD{0xF}) | (c->id == id ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        if (c->widget) c->widget->update();
    }
}

int GetDefaultButton(HWND dialog) {
    WindowImpl* window = WindowImpl::Find(dialog);
    if (!window) return 0;
    for (HWND child : window->children) {
        WindowImpl* c = WindowImpl::Find(child);
        if (c && (c->className == "BorBtn" || c->className == "BUTTON") && (c->style & 0xF) == BS_DEFPUSHBUTTON)
            return c->id;
    }
    return 0;
}

}  // namespace platform::detail
