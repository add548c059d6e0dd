// The order in which the system sorts texts of the code page without regard
// to case: what lstrcmpi answers and sorted list boxes follow.
#pragma once
#include <string>
#include <string_view>

namespace base {

// Below zero when a sorts before b, zero when they are equal without regard
// to case, above zero after. Letters sort by their base letter first, so an
// accented letter stands beside its plain one ("Eden", "Édith", "Edna") and
// a ligature as its two letters ("Æther" as "AEther"); only between texts
// alike in that does the accent count, the plain letter first ("Edith"
// before "Édith"). Texts that differ only in the case of their letters,
// accented ones included, are equal.
int CompareAnsiNoCase(std::string_view a, std::string_view b);

// Appends the text's sort key: bytes that, compared as plain bytes (a key
// that is the start of another sorts first), put texts in the order of
// CompareAnsiNoCase, and are equal exactly where it finds the texts equal.
// Sorting many texts by their keys weighs each letter once, not once per
// comparison. Holds for texts without a 0 byte, as every C string is.
void AppendAnsiSortKey(std::string& key, std::string_view text);

}  // namespace base
