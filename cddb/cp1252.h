// Conversions between UTF-8, in which most xmcd files are written today, and
// Windows-1252, the one-byte character set of the title database and the
// editor. Older xmcd files are in ISO-8859-1, which Windows-1252 extends.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace cddb {

// The text in Windows-1252 when it is valid UTF-8 (strict: no overlong forms,
// no surrogates); a character the code page lacks becomes '?'. Nothing when
// the bytes are not UTF-8.
std::optional<std::string> Utf8ToWindows1252(std::string_view utf8);

// Every byte as the character Windows-1252 gives it; the five bytes without
// one stand for the control character of the same number.
std::string Windows1252ToUtf8(std::string_view text);

}  // namespace cddb
