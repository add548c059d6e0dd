// The text status line 1 shows for the selected track in queue mode: where
// the track stands in the queue, for example " 05: number 2, 6 and 9 in
// queue". At most ten positions are named; more are shown as ", (...)".
#pragma once
#include <cstddef>
#include <functional>

#include "player/core/track_queue.h"

// Writes the text for a queued track into dest (size bytes); false, and dest
// untouched, when the track is not queued. When `fits` is given and says a
// text is too long for the line, fewer positions are named, cut with
// ", (...)" as for more than ten, so that the text stays on one line.
using TLineFits = std::function<bool(const char* text)>;
bool QueueText(TTrackQueue& queue, BYTE track, char* dest, size_t size, const TLineFits& fits = {});
