// The whole file in memory for one operation: mapped where it can be, else
// read.
#include <sys/mman.h>

#include <cstdint>

#include "titledb/record_file.h"
#include "titledb/record_file_io.h"

namespace titledb {

using namespace record_file_io;

TRecordFile::TWholeView::TWholeView(TRecordFile& file, const TLock& lock) {
    const std::uint64_t size = file.Size();
    if (size == 0 || size > SIZE_MAX) return;
    const std::size_t length = static_cast<std::size_t>(size);
    if (lock.Locked() && !file.options_.mappingRefused) {
        // MAP_POPULATE: the kernel sets up the whole mapping in this one
        // call instead of in a fault for every few pages the pass touches.
        void* bytes = ::mmap(nullptr, length, PROT_READ, MAP_SHARED | MAP_POPULATE, file.fd_, 0);
        if (bytes != MAP_FAILED) {
            data_ = static_cast<const std::uint8_t*>(bytes);
            size_ = size;
            mapped_ = true;
            return;
        }
    }
    copy_.resize(length);
    copy_.resize(PreadFully(file.fd_, copy_.data(), length, 0));
    data_ = copy_.data();
    size_ = copy_.size();
}

TRecordFile::TWholeView::~TWholeView() {
    if (mapped_) ::munmap(const_cast<std::uint8_t*>(data_), static_cast<std::size_t>(size_));
}

}  // namespace titledb
