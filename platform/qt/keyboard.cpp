// The keyboard interface of dialogs: a control's underlined letter (the one
// after "&" in its text) acts from anywhere in the dialog. Alt+letter always
// looks for it; the bare letter does too unless the focus is in a control
// that takes typed characters (an edit field or a list box), where letters
// are text and never commands. Alt+letter never reaches an edit field as
// text, whether or not a control answers it.
#include <QApplication>
#include <QKeyEvent>

#include "platform/ansi.h"
#include "platform/qt/internal.h"

namespace platform::detail {
namespace {

char32_t Upper(char32_t c) { return QChar(static_cast<char16_t>(c)).toUpper().unicode(); }

bool IsButton(const WindowImpl& c) {
    bool groupBox = c.className == "BUTTON" && (c.style & 0xF) == BS_GROUPBOX;
    return !groupBox && (c.className == "BorBtn" || c.className == "BorCheck" || c.className == "BUTTON");
}

// Statics and group boxes name the control that follows them.
bool IsLabel(const WindowImpl& c) {
    if (c.className == "BUTTON" && (c.style & 0xF) == BS_GROUPBOX) return true;
    bool isStatic = c.className == "STATIC" || c.className == "BorStatic";
    return isStatic && (c.style & 0xF) != SS_ICON && !(c.style & SS_NOPREFIX);
}

bool TakesCharacters(const WindowImpl& c) {
    return c.className == "EDIT" || c.className == "LISTBOX" || c.className == "COMBOBOX";
}

bool Usable(const WindowImpl& c) { return c.widget && c.widget->isEnabled() && !c.widget->isHidden(); }

// The letter a key gives, upper-cased; 0 for keys that are no letter.
char32_t KeyLetter(const QKeyEvent& key) {
    int code = key.key();
    if ((code >= Qt::Key_A && code <= Qt::Key_Z) || (code >= Qt::Key_0 && code <= Qt::Key_9))
        return static_cast<char32_t>(code);
    QString text = key.text();
    if (text.size() != 1 || !text[0].isPrint() || text[0].isSpace()) return 0;
    return Upper(text[0].unicode());
}

int IndexOf(const WindowImpl& dialog, HWND child) {
    for (size_t i = 0; i < dialog.children.size(); ++i)
        if (dialog.children[i] == child) return static_cast<int>(i);
    return -1;
}

// The dialog's control a widget belongs to, if any.
WindowImpl* ControlOf(const WindowImpl& dialog, const QObject* object) {
    auto* widget = qobject_cast<const QWidget*>(object);
    if (!widget) return nullptr;
    for (HWND child : dialog.children)
        if (WindowImpl* c = WindowImpl::Find(child); c && c->widget && (c->widget == widget || c->widget->isAncestorOf(widget)))
            return c;
    return nullptr;
}

// The next control with this letter after the focused one, in template
// order and round the end, so pressing a letter again reaches the next
// control that shares it.
WindowImpl* ControlWithLetter(const WindowImpl& dialog, char32_t letter, const WindowImpl* focused) {
    int count = static_cast<int>(dialog.children.size());
    int start = focused ? IndexOf(dialog, focused->hwnd) : -1;
    for (int step = 1; step <= count; ++step) {
        WindowImpl* c = WindowImpl::Find(dialog.children[static_cast<size_t>((start + step + count) % count)]);
        if (c && Usable(*c) && (IsButton(*c) || IsLabel(*c)) && MnemonicOf(c->text) == letter) return c;
    }
    return nullptr;
}

// The control a label names: the next tab stop after it in template order.
WindowImpl* Labelled(const WindowImpl& dialog, const WindowImpl& label) {
    for (size_t i = static_cast<size_t>(IndexOf(dialog, label.hwnd)) + 1; i < dialog.children.size(); ++i)
        if (WindowImpl* c = WindowImpl::Find(dialog.children[i]); c && Usable(*c) && (c->style & WS_TABSTOP)) return c;
    return nullptr;
}

// A button clicks where the focus is; a label moves the focus to the control
// it names and, when that is a button or a check box (whose text the label
// stands for), clicks it as well.
void Act(const WindowImpl& dialog, const WindowImpl& control) {
    const WindowImpl* target = &control;
    if (IsLabel(control)) {
        target = Labelled(dialog, control);
        if (!target) return;
        SetFocus(target->hwnd);
    }
    if (IsButton(*target)) SendMessage(target->hwnd, BM_CLICK, 0, 0);
}

class DialogKeyboard : public QObject {
public:
    DialogKeyboard(HWND dialog, QObject* parent) : QObject(parent), dialog_(dialog) {}

protected:
    // Keys reach the control with the focus first; one that comes to the
    // dialog itself is about the control that holds the focus.
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto& key = *static_cast<QKeyEvent*>(event);
        WindowImpl* dialog = WindowImpl::Find(dialog_);
        if (!dialog || (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) return false;
        char32_t letter = KeyLetter(key);
        if (!letter) return false;
        bool alt = (key.modifiers() & Qt::AltModifier) != 0;
        WindowImpl* focused = ControlOf(*dialog, receiver);
        if (!focused) focused = ControlOf(*dialog, QApplication::focusWidget());
        bool typing = focused && TakesCharacters(*focused);
        if (!alt && typing) return false;
        WindowImpl* control = ControlWithLetter(*dialog, letter, focused);
        if (!control) return alt && typing;
        Act(*dialog, *control);
        return true;
    }

private:
    HWND dialog_;
};

}  // namespace

char32_t MnemonicOf(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;  // "&&" shows one "&"
            continue;
        }
        return Upper(AnsiToUnicode(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

void InstallDialogKeyboard(WindowImpl& dialog) {
    auto* keyboard = new DialogKeyboard(dialog.hwnd, dialog.widget);
    dialog.widget->installEventFilter(keyboard);
    for (HWND child : dialog.children)
        if (WindowImpl* c = WindowImpl::Find(child); c && c->widget) c->widget->installEventFilter(keyboard);
}

}  // namespace platform::detail
