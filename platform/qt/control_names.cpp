// The names programs give their controls, and the names labels give the
// controls that show no text of their own.
#include "platform/control_names.h"

#include <algorithm>
#include <iterator>

#include "platform/qt/accessible.h"
#include "platform/qt/internal.h"
#include "platform/text.h"

BOOL SetControlName(HWND control, const char* name) {
    WindowImpl* c = WindowImpl::Find(control);
    if (!c || !c->isControl || !c->widget) return FALSE;
    // Kept as the widget's own accessible name: the toolkit's descriptions
    // of edit fields, lists and scroll bars read it there as it is.
    c->widget->setAccessibleName(platform::detail::ToQt(name ? name : ""));
    return TRUE;
}

void SetControlNames(HWND dialog, std::span<const ControlName> names) {
    for (const ControlName& entry : names)
        if (HWND control = GetDlgItem(dialog, entry.id)) SetControlName(control, entry.name);
}

namespace platform::detail {

namespace {
bool IsLabel(const WindowImpl& c) {
    bool text = SameTextNoCase(c.className, "STATIC") || SameTextNoCase(c.className, "BorStatic");
    return text && (c.style & 0xF) != SS_ICON;
}
}  // namespace

// The same pairing as the underlined letters: a label stands for the next
// control Tab stops at, so the label before a field names it unless another
// tab stop lies between them. Frames and pictures between do not count.
QString NameFromLabel(const WindowImpl& control) {
    const WindowImpl* dialog = WindowImpl::Find(control.parent);
    if (!dialog) return QString();
    // While the dialog is being built the control is not among its
    // children yet, and every child is one made before it.
    const std::vector<HWND>& made = dialog->children;
    auto at = std::find(made.begin(), made.end(), control.hwnd);
    for (auto it = std::make_reverse_iterator(at); it != made.rend(); ++it) {
        const WindowImpl* c = WindowImpl::Find(*it);
        if (!c) continue;
        if (IsLabel(*c)) {
            QString name = WithoutMnemonic(ToQt(c->text)).trimmed();
            if (name.endsWith(QLatin1Char(':'))) name.chop(1);
            return name;
        }
        if (c->style & WS_TABSTOP) return QString();
    }
    return QString();
}

}  // namespace platform::detail
