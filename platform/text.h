// Names the old platform matched without regard to case: sections and keys
// of settings files, resource names, control classes.
#pragma once
#include <string_view>

namespace platform {

// Folds the 26 ASCII letters only, as the old platform did for names.
constexpr bool SameTextNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace platform
