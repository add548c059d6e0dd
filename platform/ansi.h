// Windows ANSI text (code page 1252) under the names the programs are written
// in. The code page itself lives in base/, for the plain libraries too.
#pragma once
#include "base/ansi.h"

namespace platform {
using base::AnsiFromUtf8;
using base::AnsiToUnicode;
using base::DecodeUtf8;
using base::UnicodeToAnsi;
using base::Utf8FromAnsi;
}  // namespace platform

// The system's upper-casing and comparison of ANSI texts: the 26 ASCII
// letters and the accented letters of the code page each have their capital.

// Upper-cases the zero-terminated text in place and returns it.
char* AnsiUpper(char* text);
using base::AnsiUpperChar;

// Compares two zero-terminated texts without regard to letter case: 0 when
// equal, otherwise which sorts first, an accented letter beside its base
// letter (platform::CompareAnsiNoCase).
int lstrcmpi(const char* a, const char* b);
