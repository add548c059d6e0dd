// What screen readers learn of the windows and controls the layer makes:
// a role and a name for each, and word when a name or a check mark changes.
#pragma once
#include <QString>
#include <QWidget>
#include <string>

struct WindowImpl;

namespace platform::detail {

// Puts the layer's own descriptions before the toolkit's. Runs before the
// layer makes a window, so no window is ever described the toolkit's way.
void InstallAccessibility();

// The name a reader says: the program's name for the control ("%s" in it
// replaced by the control's text), else the text its face shows.
QString AccessibleName(const WindowImpl& control, const QWidget& widget);

// A text shown with an underlined letter, as read: "&Play" is "Play",
// "&&" one "&".
QString WithoutMnemonic(const QString& text);

// The name a label gives the edit field, list or scroll bar made just after
// it in the template (empty when none does): what the label shows, without
// a closing ":".
QString NameFromLabel(const WindowImpl& control);

void TellNameChanged(QWidget* widget);
void TellCheckChanged(QWidget* widget);

}  // namespace platform::detail
