#include <cstddef>
#include <cstdint>
#include <thread>

#include "titledb/record_file.h"

namespace titledb {

// Even a populated mapping costs a fault at the first read of each page on
// a virtual machine that shadows the page tables: about 2 us a page, 30 ms
// for a file of 60 MB, more than the pass's own work. A second thread takes
// those faults from the far end while the pass reads from the start; pages
// the pass reached first cost it next to nothing. Elsewhere the walk is a
// fraction of a millisecond on another core.
void TRecordFile::TWholeView::StartWarming() {
    constexpr std::size_t Page = 4096;
    if (size_ < 16 * Page) return;
    warmer_ = std::thread([this] {
        const volatile std::uint8_t* bytes = data_;
        for (std::size_t at = static_cast<std::size_t>(size_) - 1; at >= Page && !stopWarming_; at -= Page)
            (void)bytes[at];
    });
}

}  // namespace titledb
