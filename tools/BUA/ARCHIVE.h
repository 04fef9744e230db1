// Backup archives of a practice's data files, shared by BUA (writes them)
// and REA (lists and restores them).
//
// An archive is one file, all numbers little-endian:
//
//   header   8 bytes   "VOSKBUA1"
//            15 bytes  when it was written, "YYYYMMDD-HHMMSS" (local time)
//            2 bytes   length of the note, 0..255, then the note's bytes
//                      (e.g. that REA saved it before a restore)
//            4 bytes   number of files, 0..100000
//   per file 2 bytes   length of the name, 1..64, then the name's bytes (a
//                      plain file name ending in .DB, .NOT or .NDX)
//            4 bytes   size of the file, then its bytes
//            4 bytes   CRC-32 of the file's bytes
//   trailer  4 bytes   "END."
//            4 bytes   CRC-32 of every byte before the trailer
//
// Anything else (a wrong mark, a bad name, a size that runs past the end,
// bytes after the trailer, a checksum that does not match) makes the archive
// damaged; a damaged archive is never restored from.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ArchiveFile {
    std::string name;
    uint32_t size = 0;
};

struct ArchiveInfo {
    std::string path;   // as found
    std::string stamp;  // "YYYYMMDD-HHMMSS"
    std::string note;
    std::vector<ArchiveFile> files;
    bool damaged = false;
    std::string problem;  // why it is damaged, in plain words
};

// The data files of the practice folder dir (*.DB, *.NOT, *.NDX in any
// case, regular files only), sorted by name.
bool ListDataFiles(const std::string& dir, std::vector<std::string>& names, std::string& error);

// True for a name that may be archived and restored: a plain file name (no
// folder, no "..") of at most 64 characters ending in .DB, .NOT or .NDX.
bool IsDataFileName(const std::string& name);

// Writes an archive of the named files of dir into folder, under a name made
// from stamp ("VOSK-YYYYMMDD-HHMMSS.BUA", with "-2", "-3", ... added when the
// name is taken).  The archive is written under a temporary name, flushed to
// disk and then renamed, so a failure leaves no partial archive behind.
// written is the archive's path; totalBytes the bytes of the files.
bool WriteArchive(const std::string& dir, const std::vector<std::string>& names,
                  const std::string& folder, const std::string& stamp, const std::string& note,
                  std::string& written, uint64_t& totalBytes, std::string& error);

// Reads the header and the list of files, checking the structure (not the
// checksums).  Returns info.damaged with info.problem on a bad archive.
ArchiveInfo ReadArchiveInfo(const std::string& path);

// Checks the whole archive, checksums included.
bool VerifyArchive(const std::string& path, std::string& error);

// Writes each file of the archive into dir under a temporary name; on any
// failure removes what it wrote.  temporaries[i] is the temporary path of
// info.files[i].
bool ExtractArchive(const std::string& path, const std::string& dir,
                    std::vector<std::string>& temporaries, std::string& error);

// The archives (*.BUA in any case) of folder, newest first.  False when the
// folder cannot be read.
bool ListArchives(const std::string& folder, std::vector<ArchiveInfo>& archives,
                  std::string& error);

// "mm-dd-yyyy hh:mm:ss" of a stamp.
std::string StampText(const std::string& stamp);

// The current local time as a stamp, from the system clock (VOSK_NOW
// applies).
std::string NowStamp();

// Flushes a folder's entries (new and renamed files) to disk.
void SyncFolder(const std::string& folder);

// A plain-words reason for a failed system call on path.
std::string Reason(int err);

// The backup folder of the settings (BACKUPDIR, default BACKUP).
std::string BackupFolder();

// Waits for Enter when asked to (--wait) and standard input is a terminal,
// so that what the program printed stays on the screen until read.
void PauseIfAsked(int argc, char** argv);
