// The system's upper-casing and comparison of single-byte ANSI texts
// (code page 1252): the 26 ASCII letters and the accented letters of the
// code page each have their capital.
#pragma once

// Upper-cases the zero-terminated text in place and returns it.
char* AnsiUpper(char* text);
char AnsiUpperChar(char c);

// Compares two zero-terminated texts without regard to letter case: 0 when
// equal, otherwise the sign of the first differing upper-cased byte.
int lstrcmpi(const char* a, const char* b);
