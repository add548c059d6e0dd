/*
 * Draws from one generator, either a track number of the disc or an entry of the queue; both draws
 * return 0 when nothing qualifies.
 */
#include "player/core/random_track.h"

#include <chrono>

TRandomTrack::TRandomTrack()
    : Generator(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count())) {}

unsigned TRandomTrack::Below(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(Generator); }

BYTE TRandomTrack::NextTrack(BYTE selected, BYTE trackCount, BYTE avoid) {
    // An empty range has nothing to draw: no disc, or only the track to avoid.
    if (trackCount == 0 || (trackCount == 1 && avoid == 1)) return 0;
    int track;
    do {
        track = static_cast<int>(Below(trackCount)) + 1;
    } while ((trackCount >= 4 && selected - 1 <= track && track <= selected + 1) || track == avoid);
    return static_cast<BYTE>(track);
}

BYTE TRandomTrack::QueuedTrack(const TTrackQueue& queue, BYTE avoid) {
    unsigned candidates = 0;
    for (BYTE k = 0; k < queue.Count(); ++k) candidates += queue.At(k) != avoid;
    if (candidates == 0) return 0;
    unsigned pick = Below(candidates);
    // Entries holding avoid do not lower pick: with 3, 7, 3, 9 queued and 7 avoided, a pick of 1
    // passes the first 3 and returns the second.
    for (BYTE k = 0; k < queue.Count(); ++k)
        if (queue.At(k) != avoid && pick-- == 0) return queue.At(k);
    return 0;
}
