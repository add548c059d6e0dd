/*
 * Checks a table of contents and reduces it to its CDDB id; DiscId does not call Valid, so callers
 * must.
 */
#include "cddb/disc_id.h"

#include <cstdio>

namespace cddb {
namespace {

std::uint32_t DigitSum(std::uint32_t value) {
    std::uint32_t sum = 0;
    for (; value > 0; value /= 10) sum += value % 10;
    return sum;
}

}  // namespace

bool TToc::Valid() const {
    if (Offsets.empty() || Offsets.size() > MaxTracks) return false;
    // Equal neighbours are refused as well, so no track is empty.
    for (std::size_t i = 1; i < Offsets.size(); ++i)
        if (Offsets[i] <= Offsets[i - 1]) return false;
    return LeadOut > Offsets.back();
}

std::uint32_t DiscId(const TToc& toc) {
    if (toc.Offsets.empty()) return 0;
    std::uint32_t digits = 0;
    for (std::uint32_t offset : toc.Offsets) digits += DigitSum(offset / FramesPerSecond);
    // Each position is rounded down before subtracting: 15000 and 182 frames give 200 - 2 = 198,
    // not the 197 of their difference.
    std::uint32_t seconds = toc.LeadOut / FramesPerSecond - toc.Offsets.front() / FramesPerSecond;
    return (digits % 255) << 24 | (seconds & 0xFFFF) << 8 | (toc.Offsets.size() & 0xFF);
}

std::string DiscIdText(std::uint32_t id) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", id);
    return text;
}

}  // namespace cddb
