// Help: a program's help file is an HTML guide. A bare ".HLP" name stands for
// the guide of the same name with the ending ".html" where it is installed
// (the bundled data folder), opened in the user's browser. A context number opens the guide at the anchor "context-N".
#pragma once
#include "winapi.h"

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;

BOOL WinHelp(HWND owner, const char* helpFile, UINT command, DWORD data);
