// A record seen where it lies in the bytes read from the file, without
// copying it into the record in memory: for passes that only look.
#pragma once
#include <cstdint>
#include <string_view>

#include "titledb/disc_record.h"

namespace titledb {

struct TRecordView {
    TDiscKey Key;
    const char* Slots = nullptr;  // n + 2 slots of 41 bytes

    // The text of slot index (0 title, 1 ... n tracks, n + 1 artist), read
    // as a slot in memory reads it: up to its zero, at most 40 characters.
    std::string_view Text(unsigned index) const;
    std::string_view Artist() const { return Text(Key.TrackCount + 1u); }
};

}  // namespace titledb
