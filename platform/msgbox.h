// The message box: a text, a caption, an icon and one or two buttons.
#pragma once
#include "winapi.h"

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_ICONSTOP = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;

// Modal to its owner (none when owner is 0); returns the button chosen
// (IDOK, IDCANCEL, IDYES or IDNO).
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

// The button library's message box: the same box in the library's look.
inline int BWCCMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    return MessageBox(owner, text, caption, type);
}
