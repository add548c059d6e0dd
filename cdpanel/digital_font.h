// TDigitalFont: the face of the digital displays, drawn from SORVAND.FON,
// which is registered for the program's run. The player's displays and the
// saver's picture share it.
#pragma once
#include <string>

#include "platform/gdi.h"

class TDigitalFont {
public:
    static constexpr const char* FileName = "SORVAND.FON";

    TDigitalFont() = default;
    TDigitalFont(const TDigitalFont&) = delete;
    TDigitalFont& operator=(const TDigitalFont&) = delete;
    ~TDigitalFont() { Release(); }

    // Registers the file and makes the face; false when the file could not
    // be registered (the face is then a substitute).
    bool Load();
    void Release();
    // What to tell the user when Load failed: "Can't find SORVAND.FON",
    // then where it was looked for and how to mend it, line by line.
    static std::string ProblemText();

    HFONT Handle() const { return Font; }
    bool Registered() const { return FileRegistered; }

private:
    HFONT Font = 0;
    bool FileRegistered = false;
};
