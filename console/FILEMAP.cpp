// The read-only mappings of whole files, and the cache that keeps the last
// one given up: the next stage of a report run reading the same unchanged
// file maps nothing again.  Plain mmap(2) of the file's descriptor; the
// bytes stay valid after the handle is closed, until FileUnmap.  A large
// mapping's pages are reached ahead of its readers by a few helper threads
// that read one byte of each page, so that the system maps them on other
// processors meanwhile; the helpers are stopped and waited for before the
// mapping goes.
#include "FILEBASE.h"
#include "FILEMAP.h"

#include <cerrno>
#include <climits>
#include <sys/mman.h>
#include <sys/stat.h>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "PROCESS.h"

using namespace filebase;

namespace {

// Mappings larger than this are marked as read from end to end.
constexpr size_t kSequentialBytes = size_t{1} << 30;

// Mappings at least this large are reached ahead of their readers (below it
// the cost of starting the helpers outweighs what they save).
constexpr size_t kAheadBytes = size_t{64} << 20;
// The helpers reach the mapping in pieces of this size, helper t the pieces
// 1 + t, 1 + t + helpers, ...; the first piece is left to the reader.
constexpr size_t kAheadPiece = size_t{2} << 20;
constexpr size_t kPageBytes = 4096;
constexpr int kMostHelpers = 3;

// The helpers of one mapping.  Left running at the end of the process (the
// mapping stays until then): never destroyed while they run.
struct Ahead {
    std::atomic<bool> stop{false};
    std::vector<std::thread> helpers;
};

// Starts the helpers for the mapping at..at + bytes: as many as the
// processors this process may run on, less the reader's, allow, at most
// kMostHelpers; none for a small mapping.
Ahead* StartAhead(const char* at, size_t bytes) {
    const int helpers = std::min(kMostHelpers, UsableProcessors() - 1);
    if (bytes < kAheadBytes || helpers <= 0) return nullptr;
    Ahead* ahead = new Ahead;
    for (int t = 0; t < helpers; ++t)
        ahead->helpers.emplace_back([ahead, at, bytes, t, helpers] {
            const volatile char* page = at;
            const size_t stride = kAheadPiece * static_cast<size_t>(helpers);
            for (size_t from = kAheadPiece * static_cast<size_t>(1 + t); from < bytes; from += stride) {
                if (ahead->stop.load(std::memory_order_relaxed)) return;
                const size_t to = std::min(bytes, from + kAheadPiece);
                for (size_t b = from; b < to; b += kPageBytes) (void)page[b];
            }
        });
    return ahead;
}

// Stops the helpers and waits for them.
void StopAhead(Ahead* ahead) {
    if (ahead == nullptr) return;
    ahead->stop.store(true, std::memory_order_relaxed);
    for (std::thread& t : ahead->helpers) t.join();
    delete ahead;
}

// Read-only mappings of whole files.  One that nobody uses any more is kept
// (the last one given up) so that the next stage reading the same unchanged
// file (same device, inode, size and time of change) maps nothing again.
struct Mapping {
    const char* address = nullptr;
    int64_t length = 0;
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec changed = {};
    int users = 0;
    Ahead* ahead = nullptr;
};
std::vector<Mapping> gMappings;

}  // namespace

const char* FileMapRead(int handle, int64_t& length) {
    gError = 0;
    length = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        FailErrno();
        return nullptr;
    }
    if (st.st_size <= 0 || static_cast<uint64_t>(st.st_size) > SIZE_MAX) {
        Fail(st.st_size <= 0 ? ShortRead : TooLarge);
        return nullptr;
    }
    for (Mapping& m : gMappings)
        if (m.device == st.st_dev && m.inode == st.st_ino && m.length == st.st_size &&
            m.changed.tv_sec == st.st_mtim.tv_sec && m.changed.tv_nsec == st.st_mtim.tv_nsec) {
            ++m.users;
            length = m.length;
            return m.address;
        }
    // Marked for large pages: what the system reads from the disk for this
    // mapping comes in pieces of a large page each, which later mappings of
    // the file (every report run) map and unmap at a small part of the cost
    // of small pages.  Not populated when made: the pages are mapped as the
    // callers reach them, many at a time (a file the page cache holds in
    // small pieces, as it was just written, maps in about two thirds of the
    // time that populating it whole takes; one held in large pieces costs
    // the same either way).  A file too large to be held whole at once is
    // marked as read from end to end, so that what was read may go.
    const size_t bytes = static_cast<size_t>(st.st_size);
    void* at = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
    if (at == MAP_FAILED) {
        FailErrno();
        return nullptr;
    }
    madvise(at, bytes, MADV_HUGEPAGE);  // hints: without them the mapping works the same
    if (bytes > kSequentialBytes) madvise(at, bytes, MADV_SEQUENTIAL);
    Mapping m;
    m.address = static_cast<const char*>(at);
    m.ahead = StartAhead(m.address, bytes);
    m.length = static_cast<int64_t>(st.st_size);
    m.device = st.st_dev;
    m.inode = st.st_ino;
    m.changed = st.st_mtim;
    m.users = 1;
    gMappings.push_back(m);
    length = m.length;
    return m.address;
}

void FileUnmap(const char* address, int64_t length) {
    if (address == nullptr || length <= 0) return;
    for (Mapping& m : gMappings)
        if (m.address == address && m.users > 0) --m.users;
    // The mapping last given up stays for the next stage of the same run;
    // older unused ones go.
    for (size_t i = 0; i < gMappings.size();) {
        Mapping& m = gMappings[i];
        if (m.users == 0 && m.address != address) {
            StopAhead(m.ahead);
            munmap(const_cast<char*>(m.address), static_cast<size_t>(m.length));
            gMappings.erase(gMappings.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}
