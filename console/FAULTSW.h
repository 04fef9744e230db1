// The fault switch, for tests (compiled into every build, inert without it).
//   VOSK_FAIL=ITEM[,ITEM...]   ITEM is OP:N, OP:N+ or either with :ERRNO
//     OP     read, write, open, flush or rename
//     N      the Nth operation of that kind in the process, counted from 1
//     N+     the Nth and every later one (a disk that stays full)
//     ERRNO  the error to fail with, by name (ENOSPC, EIO, EACCES, EROFS,
//            EDQUOT, EMFILE, ENOENT, EBUSY, EXDEV, EPERM, EINTR, EFBIG),
//            or KILL: the process kills itself with SIGKILL at that
//            operation, before it is made (a power cut between two writes);
//            without it: write ENOSPC, read EIO, open EACCES, flush EIO,
//            rename EACCES; for a write also SHORT, a disk that fills
//            during the write: the bytes within the file's length and half
//            of those that would lengthen it are written, then it fails
//            with ENOSPC (one that lengthens nothing fails whole; a Counted
//            write writes half and returns the short count, and the next
//            one to the same descriptor fails with ENOSPC)
//   e.g. VOSK_FAIL=write:3   VOSK_FAIL=open:2,rename:1   VOSK_FAIL=flush:1+:EIO
//        VOSK_FAIL=write:4:SHORT   VOSK_FAIL=write:4:KILL
//   VOSK_FAIL_WRITE=N is the same as VOSK_FAIL=write:N (both may be given).
//   VOSK_FAIL_COUNTS=FILE writes, when the process ends normally, how many
//   operations of each kind it made ("read N" ... "rename N", one a line),
//   so that a test can walk a run's operations one by one.
// A failed operation does nothing and leaves the errno value in the error
// state, as the system's own failure would: a write writes no byte (a SHORT
// one some, which the file operations cut off again), a read
// reads none, an open opens nothing, a rename moves nothing.  What counts:
// every read or write of bytes through the file modules (a record read or write
// is one), every open or creation of a file, every flush to disk (FileFlush,
// and the flush of FileClose after writing), every FileRename, and the same
// calls made on descriptors of the caller's own through the Counted
// functions below (backup archives, printer and port output).  A malformed
// switch ends the program at its first file operation with a message on
// standard error and exit status 2.
#pragma once
#include <cstddef>
#include <cstdint>

// Reads the fault switch again and starts its counts afresh (tests that set
// it within one process).
void ReloadFaultSwitch();
// ---- Descriptors of the caller's own ---------------------------------------
// For code that drives system descriptors itself (the backup archives, whose
// compression library reads and writes through callbacks): the system calls,
// counted and failed by the fault switch as the file operations are (a
// pread is a read, an fsync a flush).  Each returns what the system call
// returns, -1 with errno set on failure, retries an interrupted call, and
// leaves the error state alone.
int CountedOpen(const char* path, int flags, unsigned mode = 0);
long CountedRead(int fd, void* buffer, size_t count);
long CountedPread(int fd, void* buffer, size_t count, int64_t at);
long CountedWrite(int fd, const void* data, size_t count);
int CountedFsync(int fd);
int CountedRename(const char* from, const char* to);
