// The drop-down list: a closed box showing the chosen line, opened with a
// click or Alt+Down to choose another. Lines keep the order they were added
// in; the owner hears CBN_SELCHANGE only when the user chooses.
#include "platform/qt/controls.h"
#include "platform/combo_box.h"
#include "platform/text.h"

namespace platform::detail {

ComboWidget::ComboWidget(WindowImpl& window, QWidget* parent) : QComboBox(parent), hwnd_(window.hwnd) {
    setFont(DialogFont());
    FitClosedHeight();
    setEditable(false);
    setFocusPolicy((window.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    // A long answer shows whole in the open list even when the closed box
    // cuts it off.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(1);
    view()->setTextElideMode(Qt::ElideNone);
    // Activated, not currentIndexChanged: lines the program chooses tell
    // nothing, and choosing the line already shown tells the owner again
    // (the editor fills the fields anew from it after the user typed).
    connect(this, &QComboBox::activated, this, [this](int) {
        if (!WindowImpl::Find(hwnd_)) return;
        ShowChosenAsText();
        SendCommand(hwnd_, CBN_SELCHANGE);
    });
}

const std::string& ComboWidget::Line(int row) const { return lines_[static_cast<std::size_t>(row)]; }

// A drop-down list's window text is the line it shows, as GetWindowText
// reads it.
void ComboWidget::ShowChosenAsText() {
    if (WindowImpl* self = WindowImpl::Find(hwnd_)) self->text = currentIndex() >= 0 ? Line(currentIndex()) : std::string();
}

bool ComboWidget::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    bool handled = Answer(message, wParam, lParam, result);
    if (handled) ShowChosenAsText();
    return handled;
}

bool ComboWidget::Answer(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    int index = static_cast<int>(static_cast<intptr_t>(wParam));
    bool inRange = index >= 0 && index < count();
    QSignalBlocker quiet(this);
    switch (message) {
    case CB_ADDSTRING: {
        std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        addItem(ToQt(text));
        lines_.push_back(std::move(text));
        // The classic box shows nothing until a line is chosen; the toolkit
        // would show the first line added.
        if (count() == 1) setCurrentIndex(-1);
        result = count() - 1;
        return true;
    }
    case CB_RESETCONTENT:
        hidePopup();
        clear();
        lines_.clear();
        return true;
    case CB_GETCOUNT:
        result = count();
        return true;
    case CB_GETCURSEL:
        result = currentIndex() >= 0 ? currentIndex() : CB_ERR;
        return true;
    case CB_SETCURSEL:
        setCurrentIndex(inRange ? index : -1);
        result = inRange ? index : CB_ERR;
        return true;
    case CB_GETLBTEXT: {
        if (!inRange || !lParam) return result = CB_ERR, true;
        const std::string& s = Line(index);
        std::copy(s.begin(), s.end(), reinterpret_cast<char*>(lParam));
        reinterpret_cast<char*>(lParam)[s.size()] = '\0';
        result = static_cast<LRESULT>(s.size());
        return true;
    }
    case CB_GETLBTEXTLEN:
        result = inRange ? static_cast<LRESULT>(Line(index).size()) : CB_ERR;
        return true;
    case CB_SHOWDROPDOWN:
        if (wParam) showPopup();
        else hidePopup();
        result = TRUE;
        return true;
    case CB_GETDROPPEDSTATE:
        result = view()->isVisible() ? TRUE : FALSE;
        return true;
    default:
        return false;
    }
}

// A template gives the box's height with its list dropped; closed, it is
// as tall as its font needs.
void ComboWidget::FitClosedHeight() { setMaximumHeight(sizeHint().height()); }

void ComboWidget::FontChanged() {
    if (WindowImpl* self = WindowImpl::Find(hwnd_)) setFont(ControlFont(*self));
    FitClosedHeight();
}

}  // namespace platform::detail
