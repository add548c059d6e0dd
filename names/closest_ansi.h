// UTF-8 text from a names service in Windows-1252, the code page of every
// text the suite shows and stores: a character the code page holds is kept,
// a letter it lacks becomes its base letter where it has one ("ő" becomes
// "o", "Ł" becomes "L"), anything else "?". Control characters become
// spaces, since a name is one line. Bytes that are not UTF-8 are taken as
// Windows-1252 already.
#pragma once
#include <string>
#include <string_view>

namespace names {

std::string ClosestAnsi(std::string_view utf8);

}  // namespace names
