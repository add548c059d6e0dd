/*
 * Finds a slot's text in place; the returned view points into the caller's bytes, which must
 * outlive it.
 */
#include "titledb/record_view.h"

#include <cstring>

namespace titledb {

std::string_view TRecordView::Text(unsigned index) const {
    // With 41-byte slots, index 2 starts at byte 82.
    const char* slot = Slots + std::size_t{index} * SlotSize;
    const void* zero = std::memchr(slot, '\0', MaxTextLength);
    return {slot, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - slot) : MaxTextLength};
}

}  // namespace titledb
