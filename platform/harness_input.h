// More of the harness's input as a user gives it: pointing at one line of a
// list box, where a click in the middle of the box would hit whatever line
// lies there.
#pragma once
#include "platform/harness.h"

namespace platform {

// A click (press and release) on one line of a list box, scrolled into view;
// a drop-down list is opened first and the line clicked in the list it drops.
void ClickLine(Harness& harness, HWND list, int line);

}  // namespace platform
