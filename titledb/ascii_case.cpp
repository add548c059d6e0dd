/*
 * Compares and upper-cases text one byte at a time.
 */
#include "titledb/ascii_case.h"

#include <algorithm>

namespace titledb {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Passing both ends makes texts of different length unequal: "AB" does not match "abc".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

void UpperCaseAscii(char* text) {
    for (; *text != '\0'; ++text) *text = AsciiUpper(*text);
}

}  // namespace titledb
