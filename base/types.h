// The basic value types with the names and widths the programs and the media
// control interface are written in. A window handle is a small number handed
// out by the window layer; here it is only the address a device's
// notification goes to, and a handle whose window is gone matches nothing.
#pragma once
#include <cstdint>

using BYTE = uint8_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using BOOL = int;
using WPARAM = uintptr_t;
using HWND = uint32_t;       // 0 is "no window"

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;
