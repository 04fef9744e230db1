// Internals shared by ARCHIVE (naming, listing, the public calls) and the
// two archive formats: TARGZ (the tar.gz backups, written and read) and
// OLDFORM (the earlier format, read only).  Not for BUA's and REA's own
// code, which use ARCHIVE.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ARCHIVE.h"
#include "FILES.h"

// How far a walk over an archive goes: Info reads the list of files only;
// Verify also reads every file and checks it; Extract checks and writes
// each file to a temporary.
enum class WalkMode { Info, Verify, Extract };

struct Extraction {
    std::string dir;
    std::vector<std::string> temporaries;
};

constexpr size_t kMaxNote = 255;
constexpr uint32_t kMaxFiles = 100000;
constexpr size_t kStampSize = 15;
constexpr size_t kChunk = 64 * 1024;

std::string JoinPath(const std::string& dir, const std::string& name);
std::string UpperName(std::string s);
bool ValidStamp(const std::string& s);

// Marks info damaged for why and sets error; returns false.
bool Damaged(ArchiveInfo& info, std::string& error, const std::string& why);
// Marks info unreadable for the system error err and sets error; returns false.
bool Unreadable(ArchiveInfo& info, std::string& error, int err);

// Creates the temporary a restored file is written to (dir/.REA-NAME.tmp,
// replacing a leftover one) and records it in ex.  -1 with error set when it
// cannot be created.
int OpenTemporary(Extraction& ex, const std::string& name, std::string& error);

// Writes all of n bytes to fd; false with err set on failure.
bool WriteAll(int fd, const void* data, size_t n, int& err);

// The tar.gz backup of the named files of dir, written to fd.  On failure
// error says why (folder names the backup folder in the message).
bool WriteTarball(int fd, const std::string& dir, const std::vector<std::string>& names,
                  const std::string& folder, const std::string& stamp, const std::string& note,
                  uint64_t& totalBytes, std::string& error);

// Walks the tar.gz backup open on fd from its start.
bool WalkTarball(int fd, WalkMode mode, ArchiveInfo& info, Extraction* ex, std::string& error);

// Walks an archive of the earlier format open on fd from its start; size is
// that of the whole file.
bool WalkOldArchive(int fd, uint64_t size, WalkMode mode, ArchiveInfo& info, Extraction* ex,
                    std::string& error);
