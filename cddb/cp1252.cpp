/*
 * Converts text one character at a time through Unicode code points, with HighRange as the single
 * table for both directions. Towards Windows-1252, NextCharacter decodes and ToByte looks up, and
 * one bad sequence rejects the whole text, so a caller can tell that it was not UTF-8. The other
 * way cannot fail, as every byte has a code point.
 */
#include "cddb/cp1252.h"

#include <cstdint>

namespace cddb {
namespace {

// Bytes 0x80 to 0x9F, where the code page differs from ISO-8859-1.
constexpr char16_t HighRange[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

char32_t ToUnicode(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? HighRange[byte - 0x80] : char32_t{byte};
}

// 0x20AC is found at index 0 and becomes byte 0x80. A character U+0080 is in neither range nor
// table, so it gives '?'.
char ToByte(char32_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) return static_cast<char>(character);
    for (unsigned i = 0; i < 32; ++i)
        if (HighRange[i] == character) return static_cast<char>(0x80 + i);
    return '?';
}

// Decodes one character at text[at], advancing at; nothing for a byte
// sequence that is not strict UTF-8.
std::optional<char32_t> NextCharacter(std::string_view text, std::size_t& at) {
    auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    // Refuses a stray continuation byte, a lead beyond Unicode's range and a sequence cut off by
    // the end of the text, before the loop reads on.
    if (more < 0 || lead > 0xF4 || text.size() - at < static_cast<std::size_t>(more)) return std::nullopt;
    // Keeps the lead's payload bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
    char32_t character = lead & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        auto next = static_cast<unsigned char>(text[at++]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        character = character << 6 | (next & 0x3F);
    }
    // Indexed by the number of continuation bytes; a smaller value is an overlong form, such as C0
    // 80 for zero.
    static constexpr char32_t Smallest[4] = {0, 0x80, 0x800, 0x10000};
    if (character < Smallest[more] || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
        return std::nullopt;
    return character;
}

// Three bytes are enough, since the largest value ToUnicode gives is 0x2122.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::optional<std::string> Utf8ToWindows1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        auto character = NextCharacter(utf8, at);
        if (!character) return std::nullopt;
        out += ToByte(*character);
    }
    return out;
}

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char byte : text) AppendUtf8(out, ToUnicode(static_cast<unsigned char>(byte)));
    return out;
}

}  // namespace cddb
