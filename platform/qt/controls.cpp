// Static texts, frames, edit fields and scroll bars, and the
// factory that builds a control from its template line.
#include <QPainter>
#include <QValidator>

#include "platform/qt/controls.h"
#include "platform/qt/accessible.h"
#include "platform/qt/list_box.h"
#include "platform/ansi.h"
#include "platform/text.h"

namespace platform::detail {

void DrawBevel(QPainter& p, QRect area, std::span<const BevelRing> rings) {
    // The first ring is read right below, and front() of an empty span is undefined, so no rings
    // means nothing is drawn.
    if (rings.empty()) return;
    const BevelRing& outer = rings.front();
    // A rule uses the first ring alone. When both sides are thin the height decides, so the line
    // runs across. An area 100 wide and 2 high gets the top-left colour on its upper row and the
    // bottom-right colour on the row below; at 1 high only the first line is drawn.
    if (area.height() <= 2 || area.width() <= 2) {
        bool across = area.height() <= 2;
        QPoint step = across ? QPoint(0, 1) : QPoint(1, 0);
        QPoint from = area.topLeft(), to = across ? area.topRight() : area.bottomLeft();
        p.setPen(outer.topLeft);
        p.drawLine(from, to);
        if ((across ? area.height() : area.width()) == 2) {
            p.setPen(outer.bottomRight);
            p.drawLine(from + step, to + step);
        }
        return;
    }
    QRect edge = area;
    for (const BevelRing& ring : rings) {
        p.setPen(ring.topLeft);
        p.drawLine(edge.topLeft(), edge.topRight());
        p.drawLine(edge.topLeft(), edge.bottomLeft());
        // Drawn after the top and left edges, so the corners shared at top right and bottom left
        // end up in the bottom-right colour.
        p.setPen(ring.bottomRight);
        p.drawLine(edge.bottomLeft(), edge.bottomRight());
        p.drawLine(edge.topRight(), edge.bottomRight());
        // Each ring moves in one pixel on every side: a 20 by 10 area gives its second ring 18 by
        // 8.
        edge.adjust(1, 1, -1, -1);
    }
}

// Packs the control's id into the low word and the notification code into the high word: id 5 with
// EN_CHANGE (0x0300) arrives as 0x03000005. The id is cut to 16 bits, and a control whose window
// is already gone sends nothing.
void SendCommand(HWND control, WORD code) {
    WindowImpl* self = WindowImpl::Find(control);
    if (!self) return;
    SendMessage(self->parent, WM_COMMAND, MAKELONG(static_cast<WORD>(self->id), code), static_cast<LPARAM>(control));
}

namespace {

// An edit field takes only characters the programs' code page can hold:
// anything else is refused as it is typed or pasted, never stored as "?".
// Refuses what the code page cannot hold; a lower-case field lowers what is
// typed here, before the text is set, so no keystroke slips through as typed.
class AnsiValidator : public QValidator {
public:
    AnsiValidator(QObject* parent, bool lower) : QValidator(parent), lower_(lower) {}
    // The answer covers the whole text of the field, so one character that does not fit refuses an
    // entire paste. Input is a reference: lowering it in place is how the changed text gets back
    // to the field.
    State validate(QString& input, int&) const override {
        if (!FitsAnsi(input)) return Invalid;
        if (lower_) input = input.toLower();
        return Acceptable;
    }

private:
    bool lower_;
};

}  // namespace

// ---- static text ----

StaticWidget::StaticWidget(WindowImpl& window, QWidget* parent)
    : QWidget(parent), hwnd_(window.hwnd), icon_style_((window.style & 0xF) == SS_ICON) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // For an icon the window text names the picture. It is loaded once, here, so a later change of
    // text does not change the picture.
    if (icon_style_) icon_ = LoadResourceImage("icon", window.text);
}

void StaticWidget::TextChanged() {
    update();
    TellNameChanged(this);
}

void StaticWidget::paintEvent(QPaintEvent*) {
    WindowImpl* self = WindowImpl::Find(hwnd_);
    if (!self) return;
    QPainter p(this);
    // An icon whose picture could not be loaded falls through and is drawn as text.
    if (!icon_.isNull()) {
        p.drawImage(0, 0, icon_);
        return;
    }
    p.setFont(ControlFont(*self));
    p.setPen(isEnabled() ? Qt::black : QColor(128, 128, 128));
    // The low four bits hold one number, not separate flags, so they are compared as a whole.
    int align = (self->style & 0xF) == SS_CENTER ? Qt::AlignHCenter : (self->style & 0xF) == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    int mnemonic = (self->style & SS_NOPREFIX) ? 0 : Qt::TextShowMnemonic;
    p.drawText(rect(), align | Qt::AlignTop | Qt::TextWordWrap | mnemonic, ToQt(self->text));
}

// ---- frames and rules ----

ShadeWidget::ShadeWidget(WindowImpl& window, QWidget* parent)
    : QWidget(parent), hwnd_(window.hwnd), style_(window.style) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// An etched frame: a raised ring around a sunken one, or the other way.
void ShadeWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The second ring below swaps the first one's colours, which makes the etched look. On a rule
    // DrawBevel uses only the outer ring, so this choice alone decides which of the two lines is
    // light.
    bool raised = (style_ & 0xF) == 6 || (style_ & 0xF) == 4 || (style_ & 0xF) == 5;
    const BevelRing outer = raised ? BevelRing{kLight, kShadow} : BevelRing{kShadow, kLight};
    const BevelRing rings[] = {outer, {outer.bottomRight, outer.topLeft}};
    DrawBevel(p, rect(), rings);
}

// ---- edit field ----

EditWidget::EditWidget(WindowImpl& window, QWidget* parent) : QLineEdit(parent), hwnd_(window.hwnd) {
    setFrame((window.style & WS_BORDER) != 0);
    setFont(DialogFont());
    if (window.style & ES_PASSWORD) setEchoMode(QLineEdit::Password);
    setFocusPolicy((window.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    setMaxLength(32767);
    setValidator(new AnsiValidator(this, (window.style & ES_LOWERCASE) != 0));
    // Set before the signals are connected, so the template's own text neither sends EN_CHANGE nor
    // counts as a change by the user.
    QLineEdit::setText(ToQt(window.text));
    // The toolkit emits textEdited only for the user's edits, while textChanged below also follows
    // setText.
    connect(this, &QLineEdit::textEdited, this, [this] { modified_ = true; });
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The window's text is brought up to date before EN_CHANGE goes out, so an owner that
        // reads it while handling the message gets the new text.
        if (WindowImpl* self = WindowImpl::Find(hwnd_)) self->text = FromQt(text);
        if (!settingText_) SendCommand(hwnd_, EN_CHANGE);
    });
}

bool EditWidget::Message(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    switch (message) {
    case EM_LIMITTEXT:
        // Zero asks for the largest limit. Larger values are capped before the cast, so a huge one
        // cannot turn into a negative int.
        setMaxLength(wParam == 0 ? 32767 : static_cast<int>(std::min<WPARAM>(wParam, 32767)));
        return true;
    case EM_GETMODIFY:
        result = modified_ ? TRUE : FALSE;
        return true;
    case EM_SETMODIFY:
        modified_ = wParam != 0;
        return true;
    case EM_LINELENGTH:
        result = text().size();
        return true;
    default:
        return false;
    }
}

// Text set by the program clears the modify flag: only the user modifies.
void EditWidget::TextChanged() {
    WindowImpl* self = WindowImpl::Find(hwnd_);
    if (!self) return;
    // Cut to the limit first, and stored back below, so window and field agree: with a limit of 5,
    // "abcdefg" becomes "abcde" in both.
    QString text = ToQt(self->text).left(maxLength());
    // Keeps the textChanged handler from sending its own EN_CHANGE. The one sent at the end goes
    // out exactly once, even when the new text equals the old and the toolkit emits no signal.
    settingText_ = true;
    QLineEdit::setText(text);
    settingText_ = false;
    self->text = FromQt(text);
    modified_ = false;
    SendCommand(hwnd_, EN_CHANGE);
}

void EditWidget::FontChanged() {
    if (WindowImpl* self = WindowImpl::Find(hwnd_)) setFont(ControlFont(*self));
}

// ---- scroll bar ----

// The bar reports what the user did and leaves moving the thumb to its
// owner, which answers with SetScrollPos.
ScrollWidget::ScrollWidget(WindowImpl& window, QWidget* parent)
    : QScrollBar((window.style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent), hwnd_(window.hwnd) {
    setFocusPolicy((window.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    setRange(0, 100);
    setPageStep(1);
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { Action(action); });
    // The end of a drag: the final position, then SB_ENDSCROLL, which Action leaves out while the
    // thumb is still moving.
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        WindowImpl* self = WindowImpl::Find(hwnd_);
        if (!self) return;
        UINT message = orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
        SendMessage(self->parent, message, MAKELONG(SB_THUMBPOSITION, static_cast<WORD>(sliderPosition())), static_cast<LPARAM>(hwnd_));
        SendMessage(self->parent, message, MAKELONG(SB_ENDSCROLL, 0), static_cast<LPARAM>(hwnd_));
        setSliderPosition(position_);
    });
}

// Runs when the toolkit has moved the slider position but not yet its value, so sliderPosition()
// is the place the user asked for.
void ScrollWidget::Action(int action) {
    WindowImpl* self = WindowImpl::Find(hwnd_);
    if (!self) return;
    WORD code;
    switch (action) {
    case SliderSingleStepSub: code = SB_LINEUP; break;
    case SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case SliderPageStepSub: code = SB_PAGEUP; break;
    case SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case SliderToMinimum: code = SB_TOP; break;
    case SliderToMaximum: code = SB_BOTTOM; break;
    case SliderMove: code = SB_THUMBTRACK; break;
    default: return;
    }
    UINT message = orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
    SendMessage(self->parent, message, MAKELONG(code, static_cast<WORD>(sliderPosition())), static_cast<LPARAM>(hwnd_));
    if (code != SB_THUMBTRACK) SendMessage(self->parent, message, MAKELONG(SB_ENDSCROLL, 0), static_cast<LPARAM>(hwnd_));
    // Read after the messages, since the owner may have set position_ while handling them. From
    // 10, a line down reports 11; if the owner answers with SBM_SETPOS 11 the thumb stays there,
    // otherwise it returns to 10.
    setSliderPosition(position_);
}

bool ScrollWidget::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case SBM_SETPOS: {
        result = position_;
        position_ = std::clamp(static_cast<int>(wParam), minimum(), maximum());
        // Without this the toolkit's signals would reach Action, and the owner would hear of its
        // own change as if the user had scrolled.
        QSignalBlocker block(this);
        setSliderPosition(position_);
        setValue(position_);
        return true;
    }
    case SBM_GETPOS:
        result = position_;
        return true;
    case SBM_SETRANGE: {
        QSignalBlocker block(this);
        setRange(static_cast<int>(wParam), static_cast<int>(lParam));
        // Uses the range as the toolkit took it, which keeps the maximum from falling below the
        // minimum, as clamp requires. A position of 80 becomes 50 when the range shrinks to 0 to
        // 50.
        position_ = std::clamp(position_, minimum(), maximum());
        return true;
    }
    default:
        return false;
    }
}

// ---- the factory ----

namespace {
template <typename Widget>
QWidget* Make(WindowImpl& control, QWidget* parent) {
    // One object seen two ways: the window keeps it as the control that answers messages, the
    // caller gets it as a widget. The toolkit parent owns it.
    auto* widget = new Widget(control, parent);
    control.control = widget;
    return widget;
}
}  // namespace

QWidget* CreateControl(WindowImpl& control, QWidget* parent, const ControlTemplate& spec) {
    const std::string& cls = spec.className;
    if (SameTextNoCase(cls, "BorBtn") || SameTextNoCase(cls, "BorCheck") || SameTextNoCase(cls, "BUTTON")) {
        // The class name is put into one fixed spelling before the widget is made, because
        // ButtonWidget's constructor and the default-button functions compare it exactly, case
        // included.
        control.className = SameTextNoCase(cls, "BorCheck") ? "BorCheck" : SameTextNoCase(cls, "BorBtn") ? "BorBtn" : "BUTTON";
        bool groupBox = control.className == "BUTTON" && (spec.style & 0xF) == BS_GROUPBOX;
        return groupBox ? Make<ShadeWidget>(control, parent) : Make<ButtonWidget>(control, parent);
    }
    if (SameTextNoCase(cls, "BorShade")) {
        QWidget* shade = Make<ShadeWidget>(control, parent);
        shade->lower();  // frames lie behind the controls they surround
        return shade;
    }
    if (SameTextNoCase(cls, "BorStatic") || SameTextNoCase(cls, "STATIC")) return Make<StaticWidget>(control, parent);
    // These show no text that names them: the label before them does.
    QWidget* field = SameTextNoCase(cls, "EDIT")        ? Make<EditWidget>(control, parent)
                     : SameTextNoCase(cls, "LISTBOX")   ? Make<ListWidget>(control, parent)
                     : SameTextNoCase(cls, "COMBOBOX")  ? Make<ComboWidget>(control, parent)
                     : SameTextNoCase(cls, "SCROLLBAR") ? Make<ScrollWidget>(control, parent)
                                                        : nullptr;
    // Looks back over the children made so far, so the label must come before its field in the
    // template. The name is taken once; SetControlName can replace it later. An unknown class
    // gives no widget and returns null.
    if (field) field->setAccessibleName(NameFromLabel(control));
    return field;
}

}  // namespace platform::detail
