#include "player/queue_text.h"

#include <cstdio>
#include <string>

bool QueueText(TTrackQueue& queue, BYTE track, char* dest, size_t size) {
    BYTE first = queue.IndexOf(track);
    if (first == 0) return false;
    constexpr int MaxFurther = 10;
    BYTE further[MaxFurther];
    int found = 0;
    while (found < MaxFurther && (further[found] = queue.NextIndexOf(track)) != 0) ++found;

    char text[32];
    std::snprintf(text, sizeof text, " %02u: number %u", static_cast<unsigned>(track), static_cast<unsigned>(first));
    std::string line = text;
    // The last position found is joined with "and", unless the list is cut
    // short: then it is not shown, and ", (...)" says that more follow.
    bool cut = found == MaxFurther;
    int shown = cut ? found - 1 : found;
    for (int i = 0; i < shown; ++i) {
        std::snprintf(text, sizeof text, i == shown - 1 && !cut ? " and %u" : ", %u", static_cast<unsigned>(further[i]));
        line += text;
    }
    if (cut) line += ", (...)";
    line += " in queue";
    std::snprintf(dest, size, "%s", line.c_str());
    return true;
}
