// The player's settings in SORVAN.INI, section "Sorvane": read with their
// defaults, written back when the window closes.
#pragma once
#include "platform/window.h"

// One key of the player's section, read with its default or written as a
// decimal number; the volume dialog keeps its own keys through these too.
int ReadPlayerSetting(const char* key, int fallback);
void WritePlayerSetting(const char* key, int value);

struct TPlayerSettings {
    int16_t IntroLength = 5;  // "Intro length", taken as it is
    bool ShowVolume = false;  // "Show volumedialog"
    POINT Position{30, 100};  // "XPosition", "YPosition": the window's top left

    static TPlayerSettings Read();
    // In the order the keys are written: intro length, volume dialog, position.
    void Write() const;
};
