// The system's screen saver password as it is kept in CONTROL.INI: the typed
// text upper-cased and scrambled in two passes, each byte mixed with its
// neighbour, its place and the length. It only hides the text from a casual
// reader of the file; other programs read the same key, so the scheme stays.
#pragma once
#include "platform/types.h"

namespace saver {

// x := x XOR the low byte of v, unless that would land on a byte the
// settings file cannot hold well (controls, '=', brackets, the unused
// high controls); then x stays as it is.
void ConditionalXor(BYTE& x, unsigned v);

// Encodes the zero-terminated text in place; its length never changes.
void EncodePassword(char* text);

// The longest password kept, and the buffer that holds one.
constexpr int MaxPassword = 20;
constexpr int PasswordBuffer = MaxPassword + 1;

// Erases a buffer that held a typed password, in a way the compiler keeps.
void ForgetText(char* text, int size);

}  // namespace saver
