// Putting a window back where the settings say it was, or beside another.
#pragma once
#include "platform/window.h"

// Moves the window's top left corner to `saved` without changing its size
// or place in the stack. A saved place that leaves the window wholly off
// every screen (a screen since unplugged, a hand-edited setting) would leave
// a window nobody can reach: such a window goes onto the primary screen,
// as near to the saved place as it fits. A place on some screen is kept.
void PlaceWindow(HWND window, POINT saved);

// Moves the window, without changing its size or place in the stack, next
// to `other` so that neither hides the other: to its right where the
// screen has room, else to its left, else below it; and never past the
// edges of the screen `other` is on.
void PlaceBeside(HWND window, HWND other);
