#include "player/core/queue_text.h"

#include <cstdio>
#include <string>

namespace {

// The text naming the first position and `shown` further ones; the last is
// joined with "and" unless the list is cut, which ", (...)" then says.
std::string Compose(BYTE track, BYTE first, const BYTE* further, int shown, bool cut) {
    char text[32];
    std::snprintf(text, sizeof text, " %02u: number %u", static_cast<unsigned>(track), static_cast<unsigned>(first));
    std::string line = text;
    for (int i = 0; i < shown; ++i) {
        std::snprintf(text, sizeof text, i == shown - 1 && !cut ? " and %u" : ", %u", static_cast<unsigned>(further[i]));
        line += text;
    }
    if (cut) line += ", (...)";
    return line + " in queue";
}

}  // namespace

bool QueueText(TTrackQueue& queue, BYTE track, char* dest, size_t size, const TLineFits& fits) {
    BYTE first = queue.IndexOf(track);
    if (first == 0) return false;
    constexpr int MaxFurther = 10;
    BYTE further[MaxFurther];
    int found = 0;
    while (found < MaxFurther && (further[found] = queue.NextIndexOf(track)) != 0) ++found;

    // With ten further positions found the tenth is not shown. A line too
    // narrow for the text names fewer, down to the first position alone.
    bool cut = found == MaxFurther;
    int shown = cut ? found - 1 : found;
    std::string line = Compose(track, first, further, shown, cut);
    while (fits && shown > 0 && !fits(line.c_str())) {
        cut = true;
        line = Compose(track, first, further, --shown, cut);
    }
    std::snprintf(dest, size, "%s", line.c_str());
    return true;
}
