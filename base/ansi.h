// Windows ANSI text (code page 1252): every text of the suite, in files and
// on screen, is one byte a character in this code page.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace base {

// The character a byte stands for. Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D
// have no character in the code page; they stand for the control character
// of the same number, so a text holding them survives being shown and
// stored again unchanged.
char32_t AnsiToUnicode(unsigned char byte);

// The byte of a character; false when the code page cannot hold it.
bool UnicodeToAnsi(char32_t character, unsigned char& byte);

// The characters of strict UTF-8 (no overlong forms, no surrogates, nothing
// past U+10FFFF); nothing when the bytes are not UTF-8, so that a caller can
// tell UTF-8 text from text of the code page.
std::optional<std::u32string> DecodeUtf8(std::string_view utf8);

// UTF-8 text in the code page, a character it lacks as "?"; nothing when the
// bytes are not UTF-8.
std::optional<std::string> AnsiFromUtf8(std::string_view utf8);

// Text of the code page as UTF-8.
std::string Utf8FromAnsi(std::string_view ansi);

// The capital of a letter of the code page: the 26 ASCII letters and the
// accented letters each have one; every other byte is its own.
char AnsiUpperChar(char c);

}  // namespace base
