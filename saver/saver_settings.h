// The saver's two settings in CONTROL.INI, read each time they are needed.
//
// A CONTROL.INI that exists but cannot be read (too large, not a regular
// file, not readable) counts as protection on with no usable password: a
// damaged file must never switch the password off. The configuration
// dialog's writes repair it: the file is set aside as CONTROL.INI.bad and a
// new one is started, with protection still on.
#pragma once
#include <optional>
#include <string>

#include "saver/password.h"

namespace saver {

// Why CONTROL.INI cannot be used, in words for a message; nothing when it
// can (or does not exist).
std::optional<std::string> SettingsRefusal();

// The saver asks for the password when the low byte of the switch is not
// zero (a stored 256 counts as off), and when the file is refused.
bool ReadProtected();
bool WriteProtected(bool on);

// The stored (encoded) password, at most MaxPassword characters; "" when
// none. False, with an empty buffer, when the file is refused: then no
// typed text may match, not even an empty one.
bool ReadStoredPassword(char (&buffer)[PasswordBuffer]);
bool WriteStoredPassword(const char* encoded);

}  // namespace saver
