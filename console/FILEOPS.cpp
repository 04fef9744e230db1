// File access by handle and the system error state.
//
// Every operation clears the error state when it starts and leaves a
// non-zero code in it when it fails.  Failures of the operating system keep
// their errno value as the code; the failures the file modules detect
// themselves use the codes of ErrorCodes in FILEBASE.h (all above the errno
// range).  Nothing here throws, prompts or stops the program.
//
// Handles are small numbers from 5 up, given out lowest first and reused
// after close; each maps to a file descriptor.  Writes go straight to the
// descriptor with write(2) and are flushed to disk with fsync when a file is
// flushed or closed, so that a crash loses nothing that was written; a file
// marked as scratch (temporary files, report output) is never flushed.
#include "CONSOLE.h"
#include "FILEBASE.h"
#include "FILENAME.h"
#include "FILEOPS.h"
#include "SETTINGS.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace filebase;

namespace filebase {

int gError = 0;
std::vector<OpenFile> gFiles;

}  // namespace filebase

namespace {

// The name of the file the last failed open was given, for the messages
// that name it.
std::string gFailedOpenName;

// An open of name that failed with code.
void RefuseOpen(std::string_view name, int code) {
    gFailedOpenName = name;
    Fail(code);
}

// The batch of file operations in progress: its number (0 none) and how
// deep the batches inside it go.
uint64_t gBatch = 0, gLastBatch = 0;
int gBatchDepth = 0;


int AddHandle(int fd, const std::string& path) {
    OpenFile entry;
    entry.fd = fd;
    entry.path = path;
    for (size_t i = 0; i < gFiles.size(); ++i) {
        if (gFiles[i].fd < 0) {
            gFiles[i] = entry;
            return static_cast<int>(i) + kFirstHandle;
        }
    }
    if (gFiles.size() >= static_cast<size_t>(kMaxHandle - kFirstHandle + 1)) return -1;
    gFiles.push_back(entry);
    return static_cast<int>(gFiles.size()) - 1 + kFirstHandle;
}

void RemoveHandle(int handle) {
    if (OpenFile* f = EntryOf(handle)) *f = OpenFile{};
}

}  // namespace

namespace filebase {

// Opens path (retrying an interrupted open; never the controlling terminal,
// never through a symbolic link under its name, never inherited by a program
// started later): the descriptor, or -1 with the error state set.
int OpenPath(const std::string& path, int flags, mode_t mode) {
    int fd;
    do {
        fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) RefuseOpen(path, errno ? errno : EIO);
    return fd;
}

// The handle of an open descriptor: -1 (the descriptor closed, the error
// state set) when no handle is free.
int HandleOf(int fd, const std::string& path) {
    int handle = AddHandle(fd, path);
    if (handle < 0) {
        Fail(EMFILE);
        close(fd);
    }
    return handle;
}

// Whether a name may be opened at all: false (the error state set) for an
// unusable name, or when the fault switch fails this open.
bool MayOpen(std::string_view name, size_t nameLimit) {
    if (!NameUsable(name, nameLimit)) {
        RefuseOpen(name, BadName);
        return false;
    }
    if (int err = InjectedFault(FaultOp::Open)) {
        RefuseOpen(name, err);
        return false;
    }
    return true;
}

// Opens a path and enters it in the handle table.  Directories are refused,
// and so is writing to a regular file that carries no write permission for
// anyone (the read-only attribute), even for a user whom the system would
// let write it.
int OpenChecked(const std::string& path, int flags) {
    // A read-only file is refused before it is opened: opening it to be cut
    // would cut it first for a user the system lets write anything.
    struct stat before;
    if ((flags & O_TRUNC) != 0 && stat(path.c_str(), &before) == 0 && S_ISREG(before.st_mode) &&
        (before.st_mode & 0222) == 0) {
        RefuseOpen(path, ReadOnlyFile);
        return -1;
    }
    int fd = OpenPath(path, flags, 0666);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        FailErrno();
        close(fd);
        return -1;
    }
    if (S_ISDIR(st.st_mode)) {
        RefuseOpen(path, EISDIR);
        close(fd);
        return -1;
    }
    if ((flags & O_ACCMODE) != O_RDONLY && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
        RefuseOpen(path, ReadOnlyFile);
        close(fd);
        return -1;
    }
    return HandleOf(fd, path);
}

// OpenChecked for a name.  exact: the name is used as spelled, with no look
// for another spelling of it in the folder.
int OpenHandle(std::string_view name, int flags, size_t nameLimit, bool exact) {
    if (!MayOpen(name, nameLimit)) return -1;
    return OpenChecked(exact ? std::string(name) : ResolveName(name), flags);
}

// Reads up to count bytes, at offset at (or at the current position when at
// is negative), retrying interrupted and short reads until end of file.
// Returns the number read, or -1 on a read error (the bytes read before it
// are in buf; *got tells how many).
ssize_t ReadLoop(int fd, char* buf, size_t count, off_t at, size_t* got) {
    NoteFileWork();
    if (int err = InjectedFault(FaultOp::Read)) {
        errno = err;
        *got = 0;
        return -1;
    }
    size_t done = 0;
    while (done < count) {
        ssize_t r = at < 0 ? read(fd, buf + done, count - done)
                           : pread(fd, buf + done, count - done, at + static_cast<off_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            *got = done;
            return -1;
        }
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    *got = done;
    return static_cast<ssize_t>(done);
}

ssize_t ReadFully(int fd, char* buf, size_t count, size_t* got) { return ReadLoop(fd, buf, count, -1, got); }

ssize_t PreadFully(int fd, char* buf, size_t count, off_t at) {
    size_t got = 0;
    return ReadLoop(fd, buf, count, at, &got);
}

// True when an open regular file has lost its last name (its folder was
// removed, or it was deleted): what is written there can never be read back.
bool Vanished(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0;
}

// A write that stopped part way (a disk that filled during it) is undone as
// far as it made the file longer: the file is cut back to its length before
// the write, so that a data file never ends in part of a record, and a write
// at the current position leaves that position where it was.
void UndoShortWrite(int fd, off_t lengthBefore, const off_t* at, size_t done) {
    if (done == 0) return;
    const int err = errno;
    const off_t start = at ? *at : lseek(fd, 0, SEEK_CUR) - static_cast<off_t>(done);
    if (lengthBefore >= 0 && start + static_cast<off_t>(done) > lengthBefore) {
        int r;
        do {
            r = ftruncate(fd, lengthBefore);
        } while (r != 0 && errno == EINTR);
    }
    if (!at && start >= 0) lseek(fd, start, SEEK_SET);
    errno = err;
}

bool WriteFully(int handle, int fd, const char* data, size_t count, const off_t* at) {
    NoteFileWork();
    const int fault = InjectedFault(FaultOp::Write);
    if (fault != 0 && fault != kShortWriteFault) {
        Fail(fault);
        return false;
    }
    // One look at the file serves twice: a file that has lost its last name
    // (its folder was removed, or it was deleted) is never written, since
    // nothing written there can be read back; and its length before the
    // write is what a short write cuts it back to.  In a batch the look is
    // made at a file's first write and the length carried forward by the
    // positioned writes after it (the file is locked: nobody else writes it).
    OpenFile* file = EntryOf(handle);
    const bool looked = at != nullptr && gBatch != 0 && file != nullptr && file->checkedInBatch == gBatch;
    off_t lengthBefore = looked ? file->lengthInBatch : -1;
    if (!looked) {
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            if (st.st_nlink == 0) {
                Fail(FileVanished);
                return false;
            }
            lengthBefore = st.st_size;
        }
        if (file != nullptr) file->checkedInBatch = at != nullptr && lengthBefore >= 0 ? gBatch : 0;
    }
    size_t room = count;
    if (fault == kShortWriteFault) {
        // The fault switch's short write, as a disk that fills during it:
        // what lies within the file's present length is written and half
        // of what would lengthen it; a write that lengthens nothing fails
        // whole.
        const off_t start = at ? *at : lseek(fd, 0, SEEK_CUR);
        const off_t inside = lengthBefore > start ? lengthBefore - start : 0;
        if (start < 0 || inside >= static_cast<off_t>(count)) {
            Fail(ENOSPC);
            return false;
        }
        room = static_cast<size_t>(inside) + (count - static_cast<size_t>(inside)) / 2;
    }
    size_t done = 0;
    while (done < count) {
        if (done >= room) {
            errno = ENOSPC;
            UndoShortWrite(fd, lengthBefore, at, done);
            FailErrno();
            return false;
        }
        ssize_t w = at ? pwrite(fd, data + done, room - done, *at + static_cast<off_t>(done))
                       : write(fd, data + done, room - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            UndoShortWrite(fd, lengthBefore, at, done);
            FailErrno();
            return false;
        }
        if (w == 0) {
            errno = EIO;
            UndoShortWrite(fd, lengthBefore, at, done);
            Fail(EIO);
            return false;
        }
        done += static_cast<size_t>(w);
    }
    if (file != nullptr && file->checkedInBatch != 0)
        file->lengthInBatch = std::max(lengthBefore, *at + static_cast<off_t>(count));
    return true;
}

// fsync, where the descriptor supports it (pipes and character devices do
// not, which is no failure).
bool SyncFd(int fd) {
    if (int err = InjectedFault(FaultOp::Flush)) {
        Fail(err);
        return false;
    }
    if (fsync(fd) == 0) return true;
    if (errno == EINVAL || errno == EROFS || errno == ENOTSUP) return true;
    FailErrno();
    return false;
}

bool LengthOf(int fd, off_t& length) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        FailErrno();
        return false;
    }
    length = st.st_size;
    return true;
}

}  // namespace filebase

namespace {

// The descriptor of a handle about to be written at (or cut to) a position,
// marked as written; -1 with the error state set for a handle that is not
// open or a negative position.
int FdToWriteAt(int handle, int32_t position) {
    int fd = CheckedFd(handle);
    if (fd < 0) return -1;
    if (position < 0) {
        Fail(BadArgument);
        return -1;
    }
    MarkWritten(handle);
    return fd;
}

// Reads exactly count bytes into address, at a position (or the current one
// when at is negative); fewer bytes left set the error state.
void ReadExactly(int handle, void* address, int32_t count, off_t at) {
    int fd = CheckedFd(handle);
    if (fd < 0) return;
    if (count <= 0 || address == nullptr) {
        Fail(EmptyBuffer);
        return;
    }
    size_t got = 0;
    if (ReadLoop(fd, static_cast<char*>(address), static_cast<size_t>(count), at, &got) < 0) {
        FailErrno();
        return;
    }
    if (got < static_cast<size_t>(count)) Fail(ShortRead);
}

}  // namespace

// ---- The error state ------------------------------------------------------

int DosError() { return gError != 0 ? -1 : 0; }
void SetDosError(int code) { gError = static_cast<int16_t>(code); }
int DosErrorCode() { return gError; }
const std::string& FailedOpenName() { return gFailedOpenName; }

// ---- The file operations ----------------------------------------------------

void FileOpen(std::string_view name, int& handle) {
    gError = 0;
    handle = OpenHandle(name, O_RDWR, kMaxShortName);
}

void FileClose(int handle) {
    gError = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return;
    OpenFile file = *EntryOf(handle);
    RemoveHandle(handle);
    // Data written to a file that has since lost its folder are lost.
    bool vanished = file.written && Vanished(fd);
    if (file.dirty && !file.scratch) SyncFd(fd);
    if (close(fd) != 0 && errno != EINTR && gError == 0) FailErrno();
    if (vanished && gError == 0) Fail(FileVanished);
}

void FileSeek(int handle, int64_t position) {
    gError = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return;
    if (position < 0) {
        Fail(BadArgument);
        return;
    }
    if (lseek(fd, static_cast<off_t>(position), SEEK_SET) < 0) FailErrno();
}

void FileRead(int handle, std::string& buffer) {
    gError = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return;
    if (buffer.empty()) {
        Fail(EmptyBuffer);
        return;
    }
    size_t got = 0;
    if (ReadFully(fd, buffer.data(), buffer.size(), &got) < 0) {
        FailErrno();
        return;
    }
    if (got < buffer.size()) Fail(ShortRead);
}

void FileReadFar(int handle, void* address, int32_t count) {
    gError = 0;
    ReadExactly(handle, address, count, -1);
}

int32_t FileLength(int handle) {
    int64_t length = FileLength64(handle);
    if (length > INT32_MAX) {
        Fail(TooLarge);
        return -1;
    }
    return static_cast<int32_t>(length);
}

int64_t FileLength64(int handle) {
    gError = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return -1;
    off_t length;
    if (!LengthOf(fd, length)) return -1;
    return static_cast<int64_t>(length);
}

std::string FileLineInput(int handle, std::string& buffer) {
    gError = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return std::string();
    if (buffer.empty()) {
        Fail(EmptyBuffer);
        return std::string();
    }
    off_t start = lseek(fd, 0, SEEK_CUR);
    if (start < 0) {
        FailErrno();
        return std::string();
    }
    size_t got = 0;
    if (ReadFully(fd, buffer.data(), buffer.size(), &got) < 0) {
        FailErrno();
        return std::string();
    }
    if (got == 0) {
        Fail(ShortRead);
        return std::string();
    }
    std::string line;
    size_t cr = std::string_view(buffer.data(), got).find('\r');
    if (cr != std::string_view::npos) {
        line.assign(buffer.data(), cr);
        // A CR LF pair ends every line: the next read starts after both.
        if (lseek(fd, start + static_cast<off_t>(cr) + 2, SEEK_SET) < 0) FailErrno();
    } else {
        line.assign(buffer.data(), got);
        if (got == buffer.size()) Fail(LineTooLong);
    }
    if (!line.empty() && line.back() == 26) line.pop_back();
    return line;
}

void LoadImage(std::string_view name, std::vector<uint8_t>& memory) {
    gError = 0;
    memory.clear();
    int handle = OpenHandle(name, O_RDONLY, kMaxShortName);
    if (handle < 0) return;
    int fd = FdOf(handle);
    char header[7];
    size_t got = 0;
    if (ReadFully(fd, header, sizeof header, &got) < 0) {
        FailErrno();
    } else if (got < sizeof header) {
        Fail(ShortRead);
    } else {
        memory.resize(65535);
        size_t n = 0;
        if (ReadFully(fd, reinterpret_cast<char*>(memory.data()), memory.size(), &n) < 0)
            FailErrno();
        memory.resize(n);
    }
    RemoveHandle(handle);
    close(fd);
}

int PrinterReady(int port) {
    // Answers from the destination; the error state is left alone.
    if (port < 1 || port > 3) return 0;
    Destination d = PortDestination("Lpt" + std::to_string(port) + ":");
    return DestinationReady(d) ? -1 : 0;
}

// ---- Writing ---------------------------------------------------------------

void FileCreateOrOpen(std::string_view name, int& handle) {
    gError = 0;
    handle = OpenHandle(name, O_RDWR | O_CREAT, PATH_MAX);
}

void FileCreate(std::string_view name, int& handle) {
    gError = 0;
    handle = OpenHandle(name, O_RDWR | O_CREAT | O_TRUNC, PATH_MAX);
}

void FileCreateFresh(std::string_view name, int& handle) {
    gError = 0;
    handle = -1;
    if (!NameUsable(name, PATH_MAX)) {
        Fail(BadName);
        return;
    }
    std::string path = ResolveName(name);
    struct stat st;
    // Only a plain file of this program's own user, under this name alone,
    // that it may write: anything else is opened and cut as FileCreate does.
    bool fresh = lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                 st.st_uid == geteuid() && (st.st_mode & 0200) != 0 && access(path.c_str(), W_OK) == 0;
    if (fresh) {
        if (int err = InjectedFault(FaultOp::Open)) {
            Fail(err);
            return;
        }
        if (unlink(path.c_str()) == 0) {
            // Made anew with the old file's permissions.  O_EXCL: a name that
            // something else put there in the meantime is not followed.
            const mode_t mode = st.st_mode & 0777;
            int fd = OpenPath(path, O_RDWR | O_CREAT | O_EXCL, mode);
            if (fd >= 0) {
                if (fchmod(fd, mode) != 0) {
                    FailErrno();
                    close(fd);
                    return;
                }
                handle = HandleOf(fd, path);
                return;
            }
            if (errno != EEXIST) return;  // the error state is set
            gError = 0;  // a name put there meanwhile: opened and cut below
        }
    }
    handle = OpenHandle(name, O_RDWR | O_CREAT | O_TRUNC, PATH_MAX);
}

void FileCreateExact(std::string_view name, int& handle) {
    gError = 0;
    handle = -1;
    if (name.find_first_of("/\\") != std::string_view::npos) {
        Fail(BadName);
        return;
    }
    if (!MayOpen(name, PATH_MAX)) return;
    // Mostly the file is not there (scratch files are removed after each
    // run): one made here is a new plain file of this program's, with
    // nothing to cut and nothing to look at first.
    std::string path(name);
    int fd = OpenPath(path, O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
        handle = HandleOf(fd, path);
        return;
    }
    if (gError != EEXIST) return;
    gError = 0;
    handle = OpenChecked(path, O_RDWR | O_CREAT | O_TRUNC);
}

void FileOpenRead(std::string_view name, int& handle) {
    gError = 0;
    handle = OpenHandle(name, O_RDONLY, PATH_MAX);
}

void FileWrite(int handle, std::string_view data) {
    gError = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return;
    MarkWritten(handle);
    WriteFully(handle, fd, data.data(), data.size(), nullptr);
}

int32_t FilePosition(int handle) {
    gError = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return -1;
    off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0) {
        FailErrno();
        return -1;
    }
    if (at > INT32_MAX) {
        Fail(TooLarge);
        return -1;
    }
    return static_cast<int32_t>(at);
}

void FileTruncate(int handle, int32_t length) {
    gError = 0;
    int fd = FdToWriteAt(handle, length);
    if (fd < 0) return;
    int r;
    do {
        r = ftruncate(fd, length);
    } while (r != 0 && errno == EINTR);
    if (r != 0) FailErrno();
    // The length a batch carried forward is no longer the file's.
    if (OpenFile* file = EntryOf(handle)) file->checkedInBatch = 0;
}

void FileDelete(std::string_view name) {
    gError = 0;
    if (!NameUsable(name, 4096)) {
        Fail(BadName);
        return;
    }
    std::string path = ResolveName(name);
    if (unlink(path.c_str()) == 0) return;
    // A folder is not deleted: the system refuses it with one of two errors.
    const int err = errno;
    struct stat st;
    if ((err == EISDIR || err == EPERM) && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        Fail(EISDIR);
        return;
    }
    Fail(err);
}

void FileRename(std::string_view from, std::string_view to) {
    gError = 0;
    if (!NameUsable(from, PATH_MAX) || !NameUsable(to, PATH_MAX)) {
        Fail(BadName);
        return;
    }
    std::string src = ResolveName(from);
    std::string dst = ResolveName(to);
    if (int err = InjectedFault(FaultOp::Rename)) {
        Fail(err);
        return;
    }
    if (rename(src.c_str(), dst.c_str()) != 0) FailErrno();
}

void FileFlush(int handle) {
    gError = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return;
    OpenFile* file = EntryOf(handle);
    if (file->written && Vanished(fd)) {
        Fail(FileVanished);
        return;
    }
    if (file->dirty && !file->scratch && SyncFd(fd)) file->dirty = false;
}

std::string FileNameOf(int handle) {
    OpenFile* f = EntryOf(handle);
    return f ? f->path : std::string();
}

void FileReadAt(int handle, int32_t position, void* address, int32_t count) {
    gError = 0;
    if (position < 0) {
        Fail(BadArgument);
        return;
    }
    ReadExactly(handle, address, count, position);
}

void FileWriteAt(int handle, int32_t position, std::string_view data) {
    gError = 0;
    int fd = FdToWriteAt(handle, position);
    if (fd < 0) return;
    const off_t at = position;
    WriteFully(handle, fd, data.data(), data.size(), &at);
}

void FileFlushFolder(std::string_view folder) {
    gError = 0;
    const std::string path = folder.empty() ? std::string(".") : std::string(folder);
    int fd = OpenPath(path, O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) return;
    SyncFd(fd);
    close(fd);
}

void FileMarkScratch(int handle) {
    gError = 0;
    if (CheckedFd(handle) < 0) return;
    EntryOf(handle)->scratch = true;
}

void CloseAllFiles() {
    gError = 0;
    int firstError = 0;
    for (size_t i = 0; i < gFiles.size(); ++i) {
        if (gFiles[i].fd < 0) continue;
        FileClose(static_cast<int>(i) + kFirstHandle);
        if (gError != 0 && firstError == 0) firstError = gError;
    }
    gFiles.clear();
    gError = firstError;
}

void FileBatchBegin() {
    if (gBatchDepth++ == 0) gBatch = ++gLastBatch;
}

void FileBatchEnd() {
    if (gBatchDepth > 0 && --gBatchDepth == 0) gBatch = 0;
}
