// File access by handle and position, and the one system error state
// through which every file operation reports failure.  No operation ever
// stops the program or asks anything: a failure (device errors included)
// ends the operation and leaves a non-zero code in the error state.
// Names: at most 64 characters for the reading operations; handles 0..4
// stand for the standard devices and are never given out.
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
// The name the last open that failed was given (as resolved in the folder),
// for a message that says which file could not be used.
const std::string& FailedOpenName();

// ---- The file operations ----------------------------------------------------
void FileOpen(std::string_view name, int& handle);  // existing file, read/write
void FileClose(int handle);
void FileSeek(int handle, int64_t position);
void FileRead(int handle, std::string& buffer);
void FileReadFar(int handle, void* address, int32_t count);
template <class T>
void FileReadVar(int handle, T& variable, int32_t count = sizeof(T)) {
    FileReadFar(handle, &variable, count);
}
int32_t FileLength(int handle);
// The length of an open file of any size (past 2 GiB too); -1 on failure.
int64_t FileLength64(int handle);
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
// Closes every file opened through the file operations.
void CloseAllFiles();

// ---- Batches of file operations ---------------------------------------------
// A file whose last name is gone (deleted, or its folder removed) can never
// be read back, so a write to it fails (and so do its flush and its close).
// Outside a batch that check is made before every write; between
// FileBatchBegin and FileBatchEnd (a batch inside a batch is part of it)
// it is made once for each file, before its first write of the batch: the
// writes of one step of a command (the records of a status change, an index
// file) take one check instead of one each.  FileBatch begins a batch for
// as long as it lives.
void FileBatchBegin();
void FileBatchEnd();
struct FileBatch {
    FileBatch() { FileBatchBegin(); }
    ~FileBatch() { FileBatchEnd(); }
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;
};
