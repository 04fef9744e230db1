// File access by handle and position, record files, and the one system error
// state through which every file operation reports failure.  No operation
// ever stops the program or asks anything: a failure (device errors included)
// ends the operation and leaves a non-zero code in the error state.
//
// Names: at most 64 characters.  A name is matched without regard to case
// (when the exact name is missing, the directory is searched for one that
// differs only in case); "\" counts as "/" and a drive prefix "C:" is ignored.
// Handles 0..4 stand for the standard devices and are never given out.
//
// Fault switch, for tests (compiled into every build, inert without it):
//   VOSK_FAIL=ITEM[,ITEM...]   ITEM is OP:N, OP:N+ or either with :ERRNO
//     OP     read, write, open, flush or rename
//     N      the Nth operation of that kind in the process, counted from 1
//     N+     the Nth and every later one (a disk that stays full)
//     ERRNO  the error to fail with, by name (ENOSPC, EIO, EACCES, EROFS,
//            EDQUOT, EMFILE, ENOENT, EBUSY, EXDEV, EPERM, EINTR, EFBIG),
//            or KILL: the process kills itself with SIGKILL at that
//            operation, before it is made (a power cut between two writes);
//            without it: write ENOSPC, read EIO, open EACCES, flush EIO,
//            rename EACCES
//   e.g. VOSK_FAIL=write:3   VOSK_FAIL=open:2,rename:1   VOSK_FAIL=flush:1+:EIO
//        VOSK_FAIL=write:4:KILL
//   VOSK_FAIL_WRITE=N is the same as VOSK_FAIL=write:N (both may be given).
//   VOSK_FAIL_COUNTS=FILE writes, when the process ends normally, how many
//   operations of each kind it made ("read N" ... "rename N", one a line),
//   so that a test can walk a run's operations one by one.
// A failed operation does nothing and leaves the errno value in the error
// state, as the system's own failure would: a write writes no byte, a read
// reads none, an open opens nothing, a rename moves nothing.  What counts:
// every read or write of bytes through this module (a record read or write
// is one), every open or creation of a file, every flush to disk (FileFlush,
// and the flush of FileClose after writing), every FileRename, and the same
// calls made on descriptors of the caller's own through the Counted
// functions below (backup archives, printer and port output).  A malformed
// switch ends the program at its first file operation with a message on
// standard error and exit status 2.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- The error state ------------------------------------------------------
int DosError();              // -1 when the error state is non-zero, else 0
void SetDosError(int code);
int DosErrorCode();          // the raw code

// ---- Names -----------------------------------------------------------------
// The path to use for a name: separators and drive prefix handled, and the
// case-insensitive match applied to every component that exists.
std::string ResolveName(std::string_view name);

// ---- The file operations ----------------------------------------------------
int FileExists(std::string_view name);      // wildcards * and ? allowed
int32_t FileSize(std::string_view name);    // wildcards allowed; -1 on failure
void FileOpen(std::string_view name, int& handle);  // existing file, read/write
void FileClose(int handle);
void FileSeek(int handle, int32_t position);
void FileRead(int handle, std::string& buffer);
void FileReadFar(int handle, void* address, int32_t count);
template <class T>
void FileReadVar(int handle, T& variable, int32_t count = sizeof(T)) {
    FileReadFar(handle, &variable, count);
}
int32_t FileLength(int handle);
std::string FileLineInput(int handle, std::string& buffer);
// Skips the 7-byte memory-image header and reads the rest (at most 65535
// bytes) into memory, which is resized to what was read.
void LoadImage(std::string_view name, std::vector<uint8_t>& memory);
// -1 when the destination of "Lpt<port>:" can be written, else 0.
int PrinterReady(int port);

// ---- Writing, for the data files -------------------------------------------
// Opens the file, creating it empty when missing.
void FileCreateOrOpen(std::string_view name, int& handle);
// Creates (or truncates) the file.
void FileCreate(std::string_view name, int& handle);
// Creates the file empty, as FileCreate does, but a plain file of the
// program's own user already there (under that name alone, writable) is
// removed and made anew with its permissions instead of being cut: cutting
// a file just written makes many file systems write it out when it is
// closed, and hand its blocks back to the disk, waiting for it, when it is
// cut again.  For output written whole on each run (reports).
void FileCreateFresh(std::string_view name, int& handle);
// Creates (or truncates) the file of the current folder spelled exactly so
// (a name without a folder), without the look through the folder for another
// spelling of it that FileCreate makes: for a program's own scratch files,
// which it always names the same way.
void FileCreateExact(std::string_view name, int& handle);
// Opens for reading only.
void FileOpenRead(std::string_view name, int& handle);
// Writes at the current position, straight to the file.
void FileWrite(int handle, std::string_view data);
int32_t FilePosition(int handle);
void FileTruncate(int handle, int32_t length);
void FileDelete(std::string_view name);
void FileRename(std::string_view from, std::string_view to);
// Flushes to disk (nothing for a scratch file).
void FileFlush(int handle);
// The path a handle was opened under ("" for no open handle).
std::string FileNameOf(int handle);
// Reads count bytes at a position (counted from 0) without moving the
// position of FileRead and FileWrite; fewer bytes left set the error state.
void FileReadAt(int handle, int32_t position, void* address, int32_t count);
// Writes at a position, straight to the file, without moving the position.
void FileWriteAt(int handle, int32_t position, std::string_view data);
// Flushes a folder's list of names to disk ("" the current folder), so that
// a file made, renamed or deleted there stays so after a power cut.  Counted
// as a flush by the fault switch.
void FileFlushFolder(std::string_view folder);
// Marks an open file as scratch: its contents need not survive a crash
// (temporary files, report output), so flushing or closing it never waits
// for the disk.
void FileMarkScratch(int handle);
// ---- Descriptors of the caller's own ---------------------------------------
// For code that drives system descriptors itself (the backup archives, whose
// compression library reads and writes through callbacks): the system calls,
// counted and failed by the fault switch as the operations above are (a
// pread is a read, an fsync a flush).  Each returns what the system call
// returns, -1 with errno set on failure, retries an interrupted call, and
// leaves the error state alone.
int CountedOpen(const char* path, int flags, unsigned mode = 0);
long CountedRead(int fd, void* buffer, size_t count);
long CountedPread(int fd, void* buffer, size_t count, int64_t at);
long CountedWrite(int fd, const void* data, size_t count);
int CountedFsync(int fd);
int CountedRename(const char* from, const char* to);
// ---- Read-only mappings ---------------------------------------------------------
// Maps the whole open file read-only; the bytes stay readable until
// FileUnmap, also after the handle is closed.  nullptr (error state set) when
// the file is empty or cannot be mapped: the caller then reads instead.
// Mapping an unchanged file again gives the same bytes without a new
// mapping.  The file must not shrink while it is mapped.
const char* FileMapRead(int handle, int32_t& length);
void FileUnmap(const char* address, int32_t length);
// Takes an exclusive lock (flock) on an open file without waiting; it lasts
// until the handle is closed.  -1 when taken; 0 when another open of the file
// holds a lock (error state kFileInUse) or the lock failed (error state set).
constexpr int kFileInUse = 1012;
int FileLock(int handle);
// As FileLock, but waits while another open of the file holds its lock.
int FileLockWait(int handle);
// Whether a file could be locked exclusively right now: -1 yes (or the file
// does not exist), 0 when another open of it holds a lock.  Nothing is kept.
int FileLockFree(std::string_view name);
// Closes every file opened through this module.
void CloseAllFiles();
// Reads the fault switch again and starts its counts afresh (tests that set
// it within one process).
void ReloadFaultSwitch();
// Names in the current directory matching a pattern with * and ?, sorted.
std::vector<std::string> ListFiles(std::string_view pattern);

// ---- Record files ------------------------------------------------------------
// Fixed-length records numbered from 1; the count is the file length divided
// by the record length (a partial record at the end is never a record).
struct RecordFile {
    int handle = -1;
    int recordLength = 0;
};
// Opens (creating when create is true and the file is missing).  False with
// the error state set on failure.
bool OpenRecordFile(RecordFile& file, std::string_view name, int recordLength,
                    bool create = true);
int32_t RecordCount(const RecordFile& file);
// Reads record k into record (resized to the record length).
bool ReadRecord(const RecordFile& file, int32_t k, std::string& record);
// Writes record k (the text is cut or blank-padded to the record length).
bool WriteRecord(const RecordFile& file, int32_t k, std::string_view record);
// Appends; returns the new record's number, or 0 on failure.
int32_t AppendRecord(const RecordFile& file, std::string_view record);
void CloseRecordFile(RecordFile& file);
