// A consistent view of some files of the practice, for the export.
//
// Every file is opened read-only and held under a shared lock (flock) from
// the moment all of them are opened until the view is released; its bytes
// are mapped read-only (or read into memory when the system will not map
// them).  While the locks are held no session can open these files for
// writing (its command says the file is in use), so the view shows one
// moment of the practice.  A file that a session holds for writing right now
// (or whose file system refuses the lock) is read into memory without the
// lock, as the report program reads: whole records as they stand.  Nothing
// is ever written.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct FileCopy {
    std::string name;       // as the programs name it: "CLIENT.DB"
    bool present = false;   // the file exists
    bool readable = false;  // and its bytes are there
    std::string unlocked;   // why it was read without the lock, empty when locked
    std::string error;      // why it could not be read
    std::string_view bytes; // valid until ReleaseFiles

    // What the view is made of.
    int handle = -1;
    const char* mapped = nullptr;
    std::string copy;
};

// Opens, locks and maps (or reads) every entry (names in the current
// folder), filling present, readable, unlocked, error and bytes.
void OpenUnderSharedLocks(std::vector<FileCopy>& files);
// Lets the bytes, the locks and the files go.
void ReleaseFiles(std::vector<FileCopy>& files);
