#include "saver/saver_settings.h"

#include "platform/profile.h"
#include "saver/saver_ids.h"

namespace saver {

bool ReadProtected() { return (GetPrivateProfileInt(SaverSection, ProtectedKey, 0, SettingsFile) & 0xFF) != 0; }

void WriteProtected(bool on) { WritePrivateProfileString(SaverSection, ProtectedKey, on ? "1" : "0", SettingsFile); }

void ReadStoredPassword(char (&buffer)[PasswordBuffer]) {
    GetPrivateProfileString(PasswordSection, PasswordKey, "", buffer, PasswordBuffer, SettingsFile);
}

bool WriteStoredPassword(const char* encoded) {
    return WritePrivateProfileString(PasswordSection, PasswordKey, encoded, SettingsFile) != FALSE;
}

}  // namespace saver
