// Feeds arbitrary text to the sim file parser and, as a cue sheet beside a
// small BIN, to the disc image driver.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cdaudio/engine/sim_disc.h"
#include "cdaudio/server/image_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    cdaudio::ParseSimDisc(text);
    static const auto dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("cdaudio-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::ofstream(d / "a.bin", std::ios::binary) << std::string(2352 * 20, '\x01');
        return d;
    }();
    std::ofstream(dir / "a.cue", std::ios::binary | std::ios::trunc) << text;
    auto loaded = cdaudio::OpenImageDriver((dir / "a.cue").string());
    if (loaded.driver) {
        std::vector<int16_t> samples(588 * 2 * 2);
        loaded.driver->ReadAudio(0, 2, samples.data());
    }
    return 0;
}
