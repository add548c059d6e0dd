// One disc that the titles list shows: where it is in the file and the two
// texts the list's lines are matched against.
#pragma once
#include <cstdint>

#include "titledb/disc_record.h"

struct TTitleEntry {
    // The manager's own number, never stored: 32 bits, so that a file of
    // more than 32,767 discs numbers every one.
    std::int32_t RecordNumber = 0;
    TTitleText Title;
    TTitleText Artist;
    // The disc's key: a deletion makes sure the record it is about to remove
    // is still this disc.
    TDiscKey Key;
};
