// A growing run of bytes for tens of megabytes that live for one operation.
// Fresh memory costs a page fault at the first touch of every page, and in
// 4 KB pages that costs more than filling them; this run asks for 2 MB pages
// where the system grants them, so the same bytes cost a few dozen faults.
#pragma once
#include <cstddef>

namespace manager {

class THugeBuffer {
public:
    // Room for about expected bytes at first; more when they are used up.
    explicit THugeBuffer(std::size_t expected);
    ~THugeBuffer();
    THugeBuffer(const THugeBuffer&) = delete;
    THugeBuffer& operator=(const THugeBuffer&) = delete;

    // n more bytes at the end, for the caller to fill. Growing moves the
    // bytes already there, so earlier pointers do not stay valid.
    char* Extend(std::size_t n);

    char* Data() { return data_; }
    // Gives back the last n bytes (n at most Size), for a caller that
    // extended by as much as it might need and used less.
    void GiveBack(std::size_t n) { size_ -= n; }

    const char* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    void Grow(std::size_t needed);

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace manager
