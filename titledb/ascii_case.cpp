#include "titledb/ascii_case.h"

#include <algorithm>
#include <array>

#include "titledb/disc_record.h"

namespace titledb {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

void UpperCaseAscii(char* text) {
    for (; *text != '\0'; ++text) *text = AsciiUpper(*text);
}

bool ContainsUpperCased(std::string_view text, std::string_view upperNeedle) {
    if (upperNeedle.empty() || upperNeedle.size() > text.size()) return false;
    // Slot texts are at most 40 characters, so the copy lives on the stack.
    std::array<char, SlotSize> upper{};
    std::size_t length = std::min(text.size(), upper.size());
    std::transform(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), upper.begin(), AsciiUpper);
    return std::string_view(upper.data(), length).find(upperNeedle) != std::string_view::npos;
}

}  // namespace titledb
