#include "names/closest_ansi.h"

#include "base/ansi.h"

namespace names {
namespace {

// Base letters of Latin Extended-A (U+0100 to U+017F), in order: the letters
// of Central and Eastern European languages, Turkish and the Baltic ones.
// The ligature IJ keeps its first letter; Œ and œ never get here, the code
// page holds them.
constexpr std::string_view LatinExtendedA =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNn"
    "OoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(LatinExtendedA.size() == 0x80);

char BaseLetter(char32_t c) {
    if (c >= 0x100 && c < 0x180) return LatinExtendedA[c - 0x100];
    switch (c) {
    case 0x0218: return 'S';  // Romanian S and T with comma below
    case 0x0219: return 's';
    case 0x021A: return 'T';
    case 0x021B: return 't';
    case 0x01CD: return 'A';  // Pinyin tone letters
    case 0x01CE: return 'a';
    case 0x01CF: return 'I';
    case 0x01D0: return 'i';
    case 0x01D1: return 'O';
    case 0x01D2: return 'o';
    case 0x01D3: return 'U';
    case 0x01D4: return 'u';
    case 0x2010: case 0x2011: case 0x2012: case 0x2212: return '-';
    case 0x2018: case 0x2019: case 0x2032: return '\'';
    default: return '?';
    }
}

}  // namespace

std::string ClosestAnsi(std::string_view utf8) {
    std::optional<std::u32string> text = base::DecodeUtf8(utf8);
    std::string out;
    if (!text) {
        out.assign(utf8);  // the code page already
    } else {
        for (char32_t c : *text) {
            unsigned char byte = 0;
            if (base::UnicodeToAnsi(c, byte)) out += static_cast<char>(byte);
            else out += BaseLetter(c);
        }
    }
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

}  // namespace names
