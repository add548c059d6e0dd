// Names that screen readers give controls whose face does not say what
// they are: a picture button, a field showing a bare number. A control the
// program names nothing keeps the name the layer gives it: its text without
// the "&" of its underlined letter, or for an edit field, a list or a
// scroll bar the label just before it in the template.
#pragma once
#include <span>
#include "types.h"

struct ControlName {
    int id;
    // "%s" stands for the control's text at the moment a reader asks, so a
    // field whose text changes keeps its meaning: "Track %s" reads "Track 02".
    const char* name;
};

// False when `control` is no control.
BOOL SetControlName(HWND control, const char* name);
// Names the controls of a dialog from a table; ids it lacks are passed over.
void SetControlNames(HWND dialog, std::span<const ControlName> names);
