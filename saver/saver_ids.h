// Names and numbers of the saver: its settings, messages, timer and the
// controls of its three dialogs.
#pragma once
#include "platform/winapi.h"

namespace saver {

constexpr const char* AppTitle = "Vantrel screensaver";
constexpr const char* FontFile = "SORVAND.FON";
constexpr const char* HelpFile = "CONTROL.HLP";
constexpr DWORD PasswordHelpContext = 9000;

// CONTROL.INI: the password is the system's, the switch is this saver's.
constexpr const char* SettingsFile = "CONTROL.INI";
constexpr const char* PasswordSection = "ScreenSaver";
constexpr const char* PasswordKey = "Password";
constexpr const char* SaverSection = "Screen Saver.Vantrel";
constexpr const char* ProtectedKey = "PWProtected";

// Posted by the unlock prompt after a correct password: close now.
constexpr UINT WM_CLOSESAVER = WM_USER + 1;

constexpr UINT RepositionTimer = 4545;
constexpr UINT RepositionPeriodMs = 5000;

// Unlock prompt "ASKPWD".
constexpr int IdTypedPassword = 400;

// Change dialog "CPASSWD".
constexpr int IdOldLabel = 200;
constexpr int IdNewLabel = 201;
constexpr int IdRetypeLabel = 202;
constexpr int IdOldPassword = 300;
constexpr int IdNewPassword = 301;
constexpr int IdRetypePassword = 302;

// Configuration dialog "CONFIGDIALOG".
constexpr int IdProtected = 103;
constexpr int IdSetPassword = 104;

}  // namespace saver
