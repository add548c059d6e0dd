// One disc that the titles list shows: where it is in the file and the two
// texts the list's lines are matched against.
#pragma once
#include <cstdint>

#include "titledb/disc_record.h"

struct TTitleEntry {
    std::int16_t RecordNumber = 0;
    TTitleText Title;
    TTitleText Artist;
    // The disc's key: a deletion makes sure the record it is about to remove
    // is still this disc.
    TDiscKey Key;
};
