// Large working buffers.  A LargeBuffer is memory for data a program walks
// through in an order of its own (copies of many records): it is asked of the
// system in large pages where the system offers them, so that reading it in
// any order does not wait on the translation of each small page (a buffer
// smaller than one large page takes small pages, as many as it uses).  Its
// bytes are not set; it is freed with the buffer.
#pragma once
#include <cstddef>
#include <cstdint>

class LargeBuffer {
public:
    LargeBuffer() = default;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;
    ~LargeBuffer() { Release(); }
    // Replaces the buffer with one of size bytes; false (and no buffer) when
    // the memory cannot be had.
    bool Allocate(size_t size);
    void Release();
    char* data() { return data_ + offset_; }
    const char* data() const { return data_ + offset_; }
    size_t size() const { return size_; }

private:
    char* data_ = nullptr;
    size_t size_ = 0, mapped_ = 0, offset_ = 0;
};
