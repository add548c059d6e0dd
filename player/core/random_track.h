// TRandomTrack: the chance behind random play. One generator, seeded from
// the clock once when the player starts.
#pragma once
#include <random>

#include "platform/types.h"
#include "player/core/track_queue.h"

class TRandomTrack {
public:
    TRandomTrack();
    // For tests: the same seed gives the same draws.
    void Seed(unsigned seed) { Generator.seed(seed); }

    // A number in 0 ... n - 1, each as likely; n at least 1.
    unsigned Below(unsigned n);
    // The next track of a disc in random order after the selected track. On
    // discs of four or more tracks it is never the selected track nor one of
    // its neighbours, so the order sounds shuffled; on shorter discs any
    // track may follow, the same one included.
    // A track to avoid besides (0 for none) is drawn again. 0 when there is
    // nothing to draw: no tracks, or none but the one to avoid.
    BYTE NextTrack(BYTE selected, BYTE trackCount, BYTE avoid = 0);

    // A queued track drawn by chance, any entry as likely, passing over
    // entries that hold `avoid` (0 for none); 0 when no other entry is left.
    BYTE QueuedTrack(const TTrackQueue& queue, BYTE avoid = 0);

private:
    std::mt19937 Generator;
};
