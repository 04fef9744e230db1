// Backup archives of a practice's data files, shared by BUA (writes them)
// and REA (lists and restores them).
//
// A backup is a compressed tar archive, VOSK-YYYYMMDD-HHMMSS.tar.gz, that any
// tar program opens: gzip over tar (ustar headers, pax ones where needed),
// each data file a plain entry named as in the practice folder, with its
// permissions and modification time.  The first entry, VOSK-MANIFEST.TXT,
// lists the files that follow, in their order, one text line each:
//
//   VOSK backup manifest 1
//   written YYYYMMDD-HHMMSS          when it was written (local time)
//   note TEXT                        only when there is one (e.g. that REA
//                                    saved it before a restore)
//   files N                          0..100000
//   SHA256 SIZE NAME                 N lines: 64 lower-case hex digits, the
//                                    size in bytes, the file's name
//
// An archive is sound only when the manifest reads exactly so and the entries
// after it are the files it names, in its order, each a plain file of the
// listed size and SHA-256, and nothing follows them.  Entries of any other
// kind (folders, links, devices) and names that are not plain data file
// names (a folder part, "..", an absolute path) make it damaged.
//
// Backups written before hold the earlier format, which stays readable:
//
//   header   8 bytes   "VOSKBUA1"
//            15 bytes  when it was written, "YYYYMMDD-HHMMSS" (local time)
//            2 bytes   length of the note, 0..255, then the note's bytes
//            4 bytes   number of files, 0..100000
//   per file 2 bytes   length of the name, 1..64, then the name's bytes
//            4 bytes   size of the file, then its bytes
//            4 bytes   CRC-32 of the file's bytes
//   trailer  4 bytes   "END."
//            4 bytes   CRC-32 of every byte before the trailer
//
// (numbers little-endian; a wrong mark, a bad name, a size that runs past the
// end, bytes after the trailer or a checksum that does not match make it
// damaged).  Which format a file holds is told by its first bytes, not by its
// name.  A damaged archive is never restored from.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The name of the manifest entry of a backup.
inline constexpr const char* kManifestName = "VOSK-MANIFEST.TXT";

struct ArchiveFile {
    std::string name;
    uint64_t size = 0;
    std::string sha256;  // 64 hex digits (archives of the current format)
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
// case, regular files only), sorted by name.  A data file name that is a
// symbolic link is never one (what it leads to lies elsewhere); links, when
// given, receives those names.
bool ListDataFiles(const std::string& dir, std::vector<std::string>& names, std::string& error,
                   std::vector<std::string>* links = nullptr);

// Removes the temporaries (".VOSK-...part-PID") that a backup killed on the
// way left in folder: those of processes that no longer run.
void RemoveLeftoverTemporaries(const std::string& folder);

// True for a name that may be archived and restored: a plain file name (no
// folder, no "..") of at most 64 characters ending in .DB, .NOT or .NDX.
bool IsDataFileName(const std::string& name);

// Writes an archive of the named files of dir into folder, under a name made
// from stamp ("VOSK-YYYYMMDD-HHMMSS.tar.gz", with "-2", "-3", ... added when
// that name, or the same name with .BUA, is taken).  The archive is written
// under a temporary name, flushed to disk and then renamed, so a failure
// leaves no partial archive behind.  The archive is made no wider open than
// the most private of the files (the user's umask may narrow it further).
// written is the archive's path; totalBytes the bytes of the files.
bool WriteArchive(const std::string& dir, const std::vector<std::string>& names,
                  const std::string& folder, const std::string& stamp, const std::string& note,
                  std::string& written, uint64_t& totalBytes, std::string& error);

// Reads the header and the list of files (the manifest), checking their
// structure but not the files themselves.  Returns info.damaged with
// info.problem on a bad archive.
ArchiveInfo ReadArchiveInfo(const std::string& path);

// Checks the whole archive, checksums included.
bool VerifyArchive(const std::string& path, std::string& error);

// Writes each file of the archive into dir under a temporary name (with its
// modification time, when the archive keeps it), checking it again as it
// goes; on any failure removes what it wrote.  temporaries[i] is the
// temporary path of extracted.files[i], extracted what the archive held when
// it was read this time (not what an earlier listing said).
bool ExtractArchive(const std::string& path, const std::string& dir, ArchiveInfo& extracted,
                    std::vector<std::string>& temporaries, std::string& error);

// The archives (*.tar.gz and *.BUA in any case) of folder, newest first.
// False when the folder cannot be read.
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
