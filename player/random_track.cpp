#include "player/random_track.h"

#include <chrono>

TRandomTrack::TRandomTrack()
    : Generator(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count())) {}

unsigned TRandomTrack::Below(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(Generator); }

BYTE TRandomTrack::NextTrack(BYTE selected, BYTE trackCount, BYTE avoid) {
    int track;
    do {
        track = static_cast<int>(Below(trackCount)) + 1;
    } while ((trackCount >= 4 && selected - 1 <= track && track <= selected + 1) || track == avoid);
    return static_cast<BYTE>(track);
}
