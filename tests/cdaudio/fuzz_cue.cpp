// Feeds arbitrary text to the CUE sheet parser and lays out every sheet it
// accepts against file lengths taken from the input too, so that the layout
// meets short files, odd sector sizes and huge times.
#include <cstdint>
#include <string_view>

#include "cdaudio/server/disc_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = cdaudio::ParseCueSheet(text);
    auto* sheet = std::get_if<cdaudio::CueSheet>(&parsed);
    if (!sheet) return 0;
    std::vector<uint64_t> lengths;
    for (size_t i = 0; i < sheet->files.size(); ++i) {
        uint8_t seed = size ? data[i % size] : 0;
        lengths.push_back(static_cast<uint64_t>(seed) * 2352 * 7 + seed % 5);
    }
    auto laid = cdaudio::LayOutDisc(*sheet, lengths);
    if (auto* layout = std::get_if<cdaudio::DiscLayout>(&laid)) {
        // Segments must tile the disc up to its lead-out without gaps.
        uint32_t at = 0;
        for (const auto& segment : layout->segments) {
            if (segment.start != at) __builtin_trap();
            at += segment.sectors;
        }
        if (at != layout->toc.LeadOut()) __builtin_trap();
    }
    return 0;
}
