// The save-file dialog.
#pragma once
#include "winapi.h"

constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;

struct OPENFILENAME {
    HWND hwndOwner = 0;
    const char* lpstrFilter = nullptr;  // pairs of zero-terminated texts, ended by an empty one
    char* lpstrFile = nullptr;          // in: the proposed name; out: the chosen path
    DWORD nMaxFile = 0;
    const char* lpstrTitle = nullptr;
    const char* lpstrDefExt = nullptr;  // added when the chosen name has no extension
    DWORD Flags = 0;
};

// TRUE when the user chose a file (its path is in lpstrFile); FALSE when the
// user cancelled or the path did not fit.
BOOL GetSaveFileName(OPENFILENAME* ofn);
