// What the two backup targets share: the bytes of an archive file listed,
// checked and restored into a folder of the scratch folder, as REA would.
#pragma once
#include <string>
#include <vector>

#include "ARCHIVE.h"
#include "FUZZENV.h"

inline void FuzzBackupFile(const std::string& bytes) {
    std::string folder = FuzzEmptyFolder("BACKUP");
    std::string restore = FuzzEmptyFolder("RESTORE");
    std::string path = folder + "/VOSK-20260101-120000.tar.gz";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) abort();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    ArchiveInfo info = ReadArchiveInfo(path);
    if (info.damaged && info.problem.empty()) abort();
    std::string error;
    bool verified = VerifyArchive(path, error);
    if (!verified && error.empty()) abort();
    ArchiveInfo extracted;
    std::vector<std::string> temporaries;
    error.clear();
    bool restored = ExtractArchive(path, restore, extracted, temporaries, error);
    // What verifies restores, and what does not restores nothing.
    if (restored != verified) abort();
    if (restored && temporaries.size() != extracted.files.size()) abort();
    if (!restored && !temporaries.empty()) abort();
    for (const std::string& t : temporaries)
        if (t.compare(0, restore.size() + 1, restore + "/") != 0 ||
            t.find('/', restore.size() + 1) != std::string::npos)
            abort();
    std::vector<ArchiveInfo> listed;
    ListArchives(folder, listed, error);
}
