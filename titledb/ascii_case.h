// Case folding for the database's searches. Only the 26 ASCII letters fold;
// every other byte, accented letters of the ANSI set included, must match
// exactly, so a search behaves the same whatever the system's locale.
#pragma once
#include <string_view>

namespace titledb {

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Upper-cases a zero-terminated text in place.
void UpperCaseAscii(char* text);

}  // namespace titledb
