#include "player/player_settings.h"

#include <cstdio>

#include "platform/profile.h"
#include "player/player_ids.h"

using namespace player;

namespace {

int ReadInt(const char* key, int fallback) { return GetPrivateProfileInt(AppTitle, key, fallback, SettingsFile); }

void WriteInt(const char* key, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    WritePrivateProfileString(AppTitle, key, text, SettingsFile);
}

}  // namespace

TPlayerSettings TPlayerSettings::Read() {
    TPlayerSettings settings;
    settings.ShowVolume = ReadInt("Show volumedialog", 0) != 0;
    settings.IntroLength = static_cast<int16_t>(ReadInt("Intro length", 5));
    settings.Position = {ReadInt("XPosition", 30), ReadInt("YPosition", 100)};
    return settings;
}

void TPlayerSettings::Write() const {
    WriteInt("Intro length", IntroLength);
    WriteInt("Show volumedialog", ShowVolume ? 1 : 0);
    WriteInt("XPosition", Position.x);
    WriteInt("YPosition", Position.y);
}
