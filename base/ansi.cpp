#include "base/ansi.h"

namespace base {
namespace {

// Bytes 0x80 to 0x9F, where the code page differs from Latin-1. The holes
// keep the control character of their own number.
constexpr char16_t kHighRange[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

}  // namespace

char32_t AnsiToUnicode(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHighRange[byte - 0x80] : char32_t{byte};
}

bool UnicodeToAnsi(char32_t character, unsigned char& byte) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
        byte = static_cast<unsigned char>(character);
        return true;
    }
    for (unsigned i = 0; i < 32; ++i) {
        if (kHighRange[i] == character) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

std::optional<std::u32string> DecodeUtf8(std::string_view utf8) {
    std::u32string characters;
    for (std::size_t at = 0; at < utf8.size();) {
        auto lead = static_cast<unsigned char>(utf8[at++]);
        int more = lead < 0x80 ? 0 : lead >> 5 == 0x6 ? 1 : lead >> 4 == 0xE ? 2 : lead >> 3 == 0x1E ? 3 : -1;
        if (more < 0 || utf8.size() - at < static_cast<std::size_t>(more)) return std::nullopt;
        char32_t character = more == 0 ? lead : lead & (0x3F >> more);
        for (int k = 0; k < more; ++k) {
            auto next = static_cast<unsigned char>(utf8[at++]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            character = character << 6 | (next & 0x3F);
        }
        static constexpr char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
        if (character < kSmallest[more] || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
            return std::nullopt;
        characters += character;
    }
    return characters;
}

std::optional<std::string> AnsiFromUtf8(std::string_view utf8) {
    auto characters = DecodeUtf8(utf8);
    if (!characters) return std::nullopt;
    std::string ansi;
    for (char32_t character : *characters) {
        unsigned char byte = '?';
        if (!UnicodeToAnsi(character, byte)) byte = '?';
        ansi += static_cast<char>(byte);
    }
    return ansi;
}

std::string Utf8FromAnsi(std::string_view ansi) {
    std::string utf8;
    for (char byte : ansi) {
        char32_t c = AnsiToUnicode(static_cast<unsigned char>(byte));
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | c >> 6);
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | c >> 12);
            utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

char AnsiUpperChar(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') return static_cast<char>(u - 0x20);
    // Latin-1 small letters à to þ, except the division sign ÷.
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 0x20);
    switch (u) {
    case 0x9A: return static_cast<char>(0x8A);  // š
    case 0x9C: return static_cast<char>(0x8C);  // œ
    case 0x9E: return static_cast<char>(0x8E);  // ž
    case 0xFF: return static_cast<char>(0x9F);  // ÿ
    default: return c;
    }
}

}  // namespace base
