#include "saver/saver_settings.h"

#include "platform/profile.h"
#include "saver/saver_ids.h"

namespace saver {
namespace {

// Before a write into a refused file: the file goes aside and the new one
// starts with protection on, as the refused one was read.
bool RepairRefusedFile() {
    if (!SettingsRefusal()) return true;
    if (!platform::SetRefusedProfileAside(SettingsFile)) return false;
    return WritePrivateProfileString(SaverSection, ProtectedKey, "1", SettingsFile) != FALSE;
}

}  // namespace

std::optional<std::string> SettingsRefusal() { return platform::ProfileRefusal(SettingsFile); }

bool ReadProtected() {
    const int value = GetPrivateProfileInt(SaverSection, ProtectedKey, 0, SettingsFile);
    return SettingsRefusal() || (value & 0xFF) != 0;
}

bool WriteProtected(bool on) {
    return RepairRefusedFile() && WritePrivateProfileString(SaverSection, ProtectedKey, on ? "1" : "0", SettingsFile);
}

bool ReadStoredPassword(char (&buffer)[PasswordBuffer]) {
    GetPrivateProfileString(PasswordSection, PasswordKey, "", buffer, PasswordBuffer, SettingsFile);
    if (!SettingsRefusal()) return true;
    ForgetText(buffer, PasswordBuffer);
    return false;
}

bool WriteStoredPassword(const char* encoded) {
    return RepairRefusedFile() && WritePrivateProfileString(PasswordSection, PasswordKey, encoded, SettingsFile) != FALSE;
}

}  // namespace saver
