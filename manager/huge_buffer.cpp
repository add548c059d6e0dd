#include "manager/huge_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace manager {
namespace {

constexpr std::size_t HugePage = 2 * 1024 * 1024;

std::size_t RoundedUp(std::size_t n) { return (n + HugePage - 1) / HugePage * HugePage; }

// Whole huge pages at a huge page's boundary, so that the system can back
// every one of them with a huge page; only the pages touched are filled.
// The mapping is asked one huge page longer and trimmed to the boundary.
char* MapHuge(std::size_t length) {
    void* bytes = ::mmap(nullptr, length + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (bytes == MAP_FAILED) throw std::bad_alloc();
    auto* mapped = static_cast<char*>(bytes);
    char* aligned = mapped + (HugePage - reinterpret_cast<std::uintptr_t>(mapped) % HugePage) % HugePage;
    if (aligned > mapped) ::munmap(mapped, static_cast<std::size_t>(aligned - mapped));
    ::munmap(aligned + length, static_cast<std::size_t>(mapped + HugePage - aligned));
    ::madvise(aligned, length, MADV_HUGEPAGE);
    return aligned;
}

}  // namespace

THugeBuffer::THugeBuffer(std::size_t expected) : capacity_(RoundedUp(std::max<std::size_t>(expected, 1))) {
    data_ = MapHuge(capacity_);
}

THugeBuffer::~THugeBuffer() { ::munmap(data_, capacity_); }

char* THugeBuffer::Extend(std::size_t n) {
    if (n > capacity_ - size_) Grow(size_ + n);
    char* end = data_ + size_;
    size_ += n;
    return end;
}

void THugeBuffer::Grow(std::size_t needed) {
    std::size_t capacity = RoundedUp(std::max(needed, capacity_ * 2));
    char* data = MapHuge(capacity);
    std::memcpy(data, data_, size_);
    ::munmap(data_, capacity_);
    data_ = data;
    capacity_ = capacity;
}

}  // namespace manager
