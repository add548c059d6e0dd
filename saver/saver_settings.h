// The saver's two settings in CONTROL.INI, read each time they are needed.
#pragma once
#include "saver/password.h"

namespace saver {

// The saver asks for the password when the low byte of the switch is not
// zero (a stored 256 counts as off).
bool ReadProtected();
void WriteProtected(bool on);

// The stored (encoded) password, at most MaxPassword characters; "" when none.
void ReadStoredPassword(char (&buffer)[PasswordBuffer]);
bool WriteStoredPassword(const char* encoded);

}  // namespace saver
