// Arbitrary bytes as a settings file and as a dialog template: reads give a
// value or the default, a write keeps the file readable, and a template
// either parses or names its fault. Nothing crashes or reads out of bounds.
#include <unistd.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dialog_template.h"
#include "platform/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path dir = [] {
        // In memory when the system has such a folder: every write is flushed
        // to disk, and thousands of them would otherwise take minutes.
        std::error_code error;
        auto base = std::filesystem::is_directory("/dev/shm", error) ? std::filesystem::path("/dev/shm")
                                                                      : std::filesystem::temp_directory_path();
        auto d = base / ("fuzz_profile_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        setenv("SORVANE_HOME", d.c_str(), 1);
        return d;
    }();
    static const struct Cleanup {
        ~Cleanup() {
            std::error_code error;
            std::filesystem::remove_all(dir, error);
        }
    } cleanup;
    std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream(dir / "FUZZ.INI", std::ios::binary | std::ios::trunc) << text;
    }
    char buffer[64];
    GetPrivateProfileInt("Sorvane", "XPosition", 30, "FUZZ.INI");
    GetPrivateProfileString("sorvane", "Intro length", "5", buffer, sizeof buffer, "FUZZ.INI");
    if (!WritePrivateProfileString("Sorvane", "Intro length", "7", "FUZZ.INI")) std::abort();
    if (GetPrivateProfileInt("Sorvane", "Intro length", 0, "FUZZ.INI") != 7) std::abort();

    // The input's first bytes as a value: written, it reads back exactly
    // (whatever quotes, blanks and semicolons it holds), unless it holds a
    // line break, which is refused.
    std::string value = text.substr(0, std::min<size_t>(text.find('\0'), 60));
    const bool breaks = value.find_first_of("\r\n") != std::string::npos;
    if (WritePrivateProfileString("ScreenSaver", "Password", value.c_str(), "FUZZ.INI") == breaks) std::abort();
    if (!breaks) {
        char back[64];
        GetPrivateProfileString("ScreenSaver", "Password", "<missing>", back, sizeof back, "FUZZ.INI");
        if (value != back) std::abort();
        if (GetPrivateProfileInt("Sorvane", "Intro length", 0, "FUZZ.INI") != 7) std::abort();
    }

    auto result = platform::ParseDialogTemplate(text);
    if (!result.ok && result.error.empty()) std::abort();
    return 0;
}
