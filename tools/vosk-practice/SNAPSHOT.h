// A consistent copy of some files of the practice, for the export.
//
// Every file is opened read-only and held under a shared lock (flock) while
// all of them are read whole into memory; then the locks go.  While the
// locks are held no session can open these files for writing (its command
// says the file is in use), so the copies show one moment of the practice.
// A file that a session holds for writing right now (or whose file system
// refuses the lock) is read without it, as the report program reads: whole
// records as they stand.  Nothing is ever written.
#pragma once
#include <string>
#include <vector>

struct FileCopy {
    std::string name;       // as the programs name it: "CLIENT.DB"
    bool present = false;   // the file exists
    bool readable = false;  // and was read whole
    std::string unlocked;   // why it was read without the lock, empty when locked
    std::string error;      // why it could not be read
    std::string bytes;
};

// Fills bytes, present, readable, unlocked and error of every entry (names in
// the current folder).
void ReadUnderSharedLocks(std::vector<FileCopy>& files);
