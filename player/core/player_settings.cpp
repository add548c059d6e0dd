/*
 * Carries the player's settings between the INI file and a TPlayerSettings, one decimal integer
 * per key. Read and Write both go through the two key functions, so a key's spelling must match on
 * both sides or a saved value is not found again.
 */
#include "player/core/player_settings.h"

#include <cstdio>

#include "platform/profile.h"
#include "player/core/player_ids.h"

using namespace player;

int ReadPlayerSetting(const char* key, int fallback) {
    return GetPrivateProfileInt(AppTitle, key, fallback, SettingsFile);
}

void WritePlayerSetting(const char* key, int value) {
    // The longest value, -2147483648, needs 12 characters with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    WritePrivateProfileString(AppTitle, key, text, SettingsFile);
}

TPlayerSettings TPlayerSettings::Read() {
    TPlayerSettings settings;
    settings.ShowVolume = ReadPlayerSetting("Show volumedialog", 0) != 0;
    settings.IntroLength = static_cast<int16_t>(ReadPlayerSetting("Intro length", 5));
    settings.Position = {ReadPlayerSetting("XPosition", 30), ReadPlayerSetting("YPosition", 100)};
    return settings;
}

void TPlayerSettings::Write() const {
    WritePlayerSetting("Intro length", IntroLength);
    WritePlayerSetting("Show volumedialog", ShowVolume ? 1 : 0);
    WritePlayerSetting("XPosition", Position.x);
    WritePlayerSetting("YPosition", Position.y);
}
