// Windows ANSI text (code page 1252): every text of the suite, in files and
// on screen, is one byte a character in this code page.
#pragma once

namespace platform {

// The character a byte stands for. Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D
// have no character in the code page; they stand for the control character
// of the same number, so a text holding them survives being shown and
// stored again unchanged.
char32_t AnsiToUnicode(unsigned char byte);

// The byte of a character; false when the code page cannot hold it.
bool UnicodeToAnsi(char32_t character, unsigned char& byte);

}  // namespace platform
