// What the file modules of the console share and nobody else sees: the one
// error state, the handle table, the codes of the failures the modules find
// themselves, and the steps every open, read and write goes through (the
// name check, the fault switch, the read and write loops).  The small steps
// that each operation takes first are inline here so that a record read or
// a mapping costs no extra call.  Callers outside console/ include FILES.h.
#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace filebase {

// Codes of the failures found by the file modules rather than by the system.
enum ErrorCodes : int {
    BadName = 1001,        // empty name, too long, or holding a NUL byte
    BadHandle = 1002,      // not a handle of an open file (0..4 included)
    ShortRead = 1003,      // fewer bytes left than asked, or end of file
    LineTooLong = 1004,    // no line end within the buffer
    EmptyBuffer = 1005,    // nothing to read into
    NoMatch = 1006,        // no file matches the name
    ReadOnlyFile = 1007,   // the file may not be written
    FileVanished = 1008,   // the open file no longer exists in any folder
    BadRecord = 1009,      // record number or record length out of range
    BadArgument = 1010,    // a negative position or count
    TooLarge = 1011,       // a size that does not fit in 32 bits
};

// The reading operations (FileExists, FileSize, FileOpen, LoadImage) take
// names of at most 64 characters; the writing and record operations, which
// tools also use with longer paths, only refuse names that cannot be paths.
constexpr size_t kMaxShortName = 64;
constexpr int kFirstHandle = 5;
constexpr int kMaxHandle = 32767;

extern int gError;

// Handle table: gFiles[h - kFirstHandle] is the file of handle h (fd -1
// when free).  dirty: written since the last fsync, so that closing a file
// that was only read costs no disk flush; written: written at all.
struct OpenFile {
    int fd = -1;
    bool dirty = false;
    bool written = false;
    bool scratch = false;  // never flushed to disk
    std::string path;      // the path it was opened under
    uint64_t checkedInBatch = 0;  // the batch of file operations in which it was last found not vanished
    off_t lengthInBatch = 0;      // its length since then, kept by the positioned writes of that batch
};
extern std::vector<OpenFile> gFiles;

inline void Fail(int code) { gError = code ? code : BadArgument; }
inline void FailErrno() { Fail(errno ? errno : EIO); }

inline bool NameUsable(std::string_view name, size_t limit) {
    return !name.empty() && name.size() <= limit &&
           name.find('\0') == std::string_view::npos;
}

inline OpenFile* EntryOf(int handle) {
    if (handle < kFirstHandle) return nullptr;
    size_t i = static_cast<size_t>(handle - kFirstHandle);
    return i < gFiles.size() && gFiles[i].fd >= 0 ? &gFiles[i] : nullptr;
}

inline int FdOf(int handle) {
    OpenFile* f = EntryOf(handle);
    return f ? f->fd : -1;
}

// Marks a handle as written to, before the write is tried (a failed write
// may still have changed the file).
inline void MarkWritten(int handle) {
    if (OpenFile* f = EntryOf(handle)) f->dirty = f->written = true;
}

// The descriptor behind a handle, or -1 with the error state set.
inline int CheckedFd(int handle) {
    int fd = FdOf(handle);
    if (fd < 0) Fail(BadHandle);
    return fd;
}

// ---- Names (FILENAME.cpp) ----------------------------------------------------
// The files (not directories) matching a name that may hold wildcards in
// its last component, as full paths, sorted.  False when the directory
// cannot be searched (errno set).
bool MatchingFiles(std::string_view name, std::vector<std::string>& out,
                   std::vector<std::string>* bareNames = nullptr);

// ---- The fault switch (FAULTSW.cpp) ------------------------------------------
enum class FaultOp { Read, Write, Open, Flush, Rename, Count };
// What InjectedFault answers for a write the switch cuts short ("SHORT"):
// half its bytes are written, then it fails as on a full disk.
constexpr int kShortWriteFault = -1;
// Counts one operation of its kind; the errno to fail it with, or 0.
int InjectedFault(FaultOp op);

// ---- The steps of every operation (FILEOPS.cpp) ------------------------------
// Opens path (retrying an interrupted open; never the controlling terminal,
// never inherited by a program started later): the descriptor, or -1 with
// the error state set.
int OpenPath(const std::string& path, int flags, mode_t mode);
// The handle of an open descriptor: -1 (the descriptor closed, the error
// state set) when no handle is free.
int HandleOf(int fd, const std::string& path);
// Whether a name may be opened at all: false (the error state set) for an
// unusable name, or when the fault switch fails this open.
bool MayOpen(std::string_view name, size_t nameLimit);
// Opens a path and enters it in the handle table.  Directories are refused,
// and so is writing to a regular file that carries no write permission for
// anyone (the read-only attribute), even for a user whom the system would
// let write it.
int OpenChecked(const std::string& path, int flags);
// OpenChecked for a name.  exact: the name is used as spelled, with no look
// for another spelling of it in the folder.
int OpenHandle(std::string_view name, int flags, size_t nameLimit, bool exact = false);
// Reads up to count bytes, at offset at (or at the current position when at
// is negative), retrying interrupted and short reads until end of file.
// Returns the number read, or -1 on a read error (the bytes read before it
// are in buf; *got tells how many).
ssize_t ReadLoop(int fd, char* buf, size_t count, off_t at, size_t* got);
ssize_t ReadFully(int fd, char* buf, size_t count, size_t* got);
ssize_t PreadFully(int fd, char* buf, size_t count, off_t at);
// True when an open regular file has lost its last name (its folder was
// removed, or it was deleted): what is written there can never be read back.
bool Vanished(int fd);
// Writes all of data (at offset *at, or at the current position when at is
// null) to the descriptor of handle.  Before the write the file is checked
// for having vanished: before every write, or inside a batch of file
// operations (FILEOPS.h) before its first write of the batch only.
bool WriteFully(int handle, int fd, const char* data, size_t count, const off_t* at);
// fsync, where the descriptor supports it (pipes and character devices do
// not, which is no failure).
bool SyncFd(int fd);
bool LengthOf(int fd, off_t& length);

}  // namespace filebase
