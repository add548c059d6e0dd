#include "platform/ansi.h"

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

char* AnsiUpper(char* text) {
    if (!text) return text;
    for (char* p = text; *p; ++p) *p = AnsiUpperChar(*p);
    return text;
}

int lstrcmpi(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    for (;; ++a, ++b) {
        auto x = static_cast<unsigned char>(AnsiUpperChar(*a));
        auto y = static_cast<unsigned char>(AnsiUpperChar(*b));
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}
