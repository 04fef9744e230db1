// Large working buffers (see MEMORY.h).
#include "MEMORY.h"

#include <sys/mman.h>

namespace {

constexpr size_t kLargePage = 2u << 20;

}  // namespace

bool LargeBuffer::Allocate(size_t size) {
    Release();
    if (size == 0) return true;
    if (size < kLargePage) {
        // Less than a large page: small pages, as many as are used.
        void* at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED) return false;
        data_ = static_cast<char*>(at);
        mapped_ = size_ = size;
        offset_ = 0;
        return true;
    }
    // Mapped a large page more than asked, so that the buffer can start on a
    // large-page boundary.
    size_t want = (size + kLargePage - 1) / kLargePage * kLargePage + kLargePage;
    void* at = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return false;
    char* base = static_cast<char*>(at);
    char* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(base) + kLargePage - 1) & ~(kLargePage - 1));
    // A hint only: without large pages the buffer works all the same.
    madvise(aligned, want - static_cast<size_t>(aligned - base), MADV_HUGEPAGE);
    data_ = base;
    mapped_ = want;
    size_ = size;
    offset_ = static_cast<size_t>(aligned - base);
    return true;
}

void LargeBuffer::Release() {
    if (data_ != nullptr) munmap(data_, mapped_);
    data_ = nullptr;
    size_ = mapped_ = offset_ = 0;
}
