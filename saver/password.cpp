/*
 * Scrambles a password in place, first front to back and then back to front, so that later
 * characters also affect earlier ones.
 */
#include "saver/password.h"

#include <cstring>

#include "platform/ansi.h"

namespace saver {
namespace {

bool Reserved(BYTE b) {
    return b <= 0x20 || b == 0x3D || b == 0x5B || b == 0x5D || (b >= 0x7F && b <= 0x90) || (b >= 0x93 && b <= 0x9F);
}

BYTE At(const char* text, int i) { return static_cast<BYTE>(text[i]); }

}  // namespace

void ConditionalXor(BYTE& x, unsigned v) {
    BYTE t = static_cast<BYTE>(x ^ (v & 0xFF));
    // Zero counts as reserved, so no byte can turn into a terminator and shorten the text.
    if (!Reserved(t)) x = t;
}

void EncodePassword(char* text) {
    const BYTE n = static_cast<BYTE>(std::strlen(text));
    if (n == 0) return;
    AnsiUpper(text);
    for (int i = 0; i < n; ++i) {
        BYTE x = At(text, i);
        ConditionalXor(x, n);
        if (i == 0) {
            ConditionalXor(x, 42);
        } else {
            ConditionalXor(x, static_cast<unsigned>(i));
            ConditionalXor(x, At(text, i - 1));  // already encoded in this pass
        }
        text[i] = static_cast<char>(x);
    }
    // One character has no neighbour and gets one pass: "a" becomes 0x41, then 0x40 (XOR 1), then
    // 0x6A (XOR 42). "AB" gives 0x69 0x28 after the first pass and 0x41 0x2A after the second,
    // where one XOR that would yield 0 is skipped.
    if (n == 1) return;
    for (int i = n - 1; i >= 0; --i) {
        BYTE x = At(text, i);
        ConditionalXor(x, n);
        if (i == n - 1) {
            ConditionalXor(x, 42);
        } else {
            ConditionalXor(x, static_cast<unsigned>(i));
            ConditionalXor(x, At(text, i + 1));  // already encoded in this pass
        }
        text[i] = static_cast<char>(x);
    }
}

void ForgetText(char* text, int size) {
    if (!text || size <= 0) return;
    volatile char* p = text;
    for (int i = 0; i < size; ++i) p[i] = 0;
}

}  // namespace saver
