// vosk-practice compact (see COMPACT.h).
#include "COMPACT.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ARCHIVE.h"
#include "FILES.h"
#include "JOURNAL.h"
#include "LAYOUTS.h"
#include "SETTINGS.h"
#include "TEXTLIB.h"

namespace {

// A new data file is written as NAME.DB.TMP and then renamed over NAME.DB.
constexpr const char* kTemporaryEnding = ".TMP";

// One data file that has something to remove, carried from the scan to the deletion of its
// indexes. The file's contents stay in memory throughout. The handle is a plain number that
// nothing closes by itself, so every way out after the locking step has to go through
// ReleaseLocks.
struct Compaction {
    std::string dataFile;     // as found in the folder
    std::string layoutFile;
    Layout layout;
    std::string bytes;        // the file as read
    std::string kept;         // its live records
    int32_t records = 0, deleted = 0;
    int handle = -1;          // held open for its lock
    std::vector<std::string> indexes;  // name and quick index files to remove
};

// The data file of a layout file: the same name with ".DB", in any case.
std::string DataFileOf(const std::string& layoutFile) {
    // The last four characters are taken to be the ".AFF" that the caller searched for:
    // "CLIENT.AFF" gives the stem "CLIENT" and a search for "CLIENT.DB". The first match wins, and
    // an empty result tells the caller to pass over this layout.
    std::string stem = layoutFile.substr(0, layoutFile.size() - 4);
    for (const std::string& n : ListFiles(stem + ".DB"))
        return n;
    return "";
}

// May be called with only some of the files open: a handle of -1 is skipped, and each closed one
// is set back to -1, so a second call does nothing.
void ReleaseLocks(std::vector<Compaction>& work) {
    for (Compaction& c : work)
        if (c.handle >= 0) {
            FileClose(c.handle);
            c.handle = -1;
        }
}

// Writes the live records under a temporary name and renames it into place.
bool Rewrite(const Compaction& c, std::string& error) {
    const std::string temp = c.dataFile + kTemporaryEnding;
    // The new file keeps the old one's mode: compaction never opens it wider.
    struct stat old;
    const bool hasMode = ::lstat(c.dataFile.c_str(), &old) == 0;
    FileDelete(temp);  // a leftover of a compaction that was stopped
    int h = -1;
    FileCreate(temp, h);
    bool ok = DosError() == 0;
    if (ok && hasMode && ::chmod(temp.c_str(), old.st_mode & 07777) != 0) {
        SetDosError(errno);
        ok = false;
    }
    if (ok && !c.kept.empty()) {
        FileWrite(h, c.kept);
        ok = DosError() == 0;
    }
    if (ok) {
        FileFlush(h);
        ok = DosError() == 0;
    }
    if (h >= 0) {
        FileClose(h);
        ok = ok && DosError() == 0;
    }
    if (ok) {
        FileRename(temp, c.dataFile);
        ok = DosError() == 0;
    }
    if (!ok) {
        error = "Could not write the new " + c.dataFile + " (error " + std::to_string(DosErrorCode()) + ")";
        FileDelete(temp);
    }
    return ok;
}

}  // namespace

int CompactPractice(const std::string& dir) {
    if (::chdir(dir.c_str()) != 0) {
        std::printf("Cannot open the practice folder %s: %s.  Nothing was changed.\n", dir.c_str(),
                    Reason(errno).c_str());
        return 1;
    }
    for (const std::string& w : SettingsWarnings()) std::printf("Note: %s\n", w.c_str());
    const std::string left = UndoLeftWriteGroups();
    if (!left.empty()) {
        std::printf("%s\nNothing was changed.\n", left.c_str());
        return 1;
    }

    // What needs compacting.
    std::vector<Compaction> work;
    for (const std::string& aff : ListFiles("*.AFF")) {
        Compaction c;
        c.layoutFile = aff;
        c.dataFile = DataFileOf(aff);
        if (c.dataFile.empty()) continue;  // a criteria form, or no data yet
        if (!ReadLayoutFile(aff, c.layout) || c.layout.RecordLength <= 0) {
            std::printf("The layout %s cannot be read; %s is left as it is.\n", aff.c_str(), c.dataFile.c_str());
            continue;
        }
        if (!ReadWholeFile(c.dataFile, c.bytes)) {
            std::printf("Cannot read %s.  Nothing was changed.\n", c.dataFile.c_str());
            return 1;
        }
        const size_t length = static_cast<size_t>(c.layout.RecordLength);
        c.records = static_cast<int32_t>(c.bytes.size() / length);
        for (int32_t k = 0; k < c.records; ++k) {
            std::string_view r(c.bytes.data() + static_cast<size_t>(k) * length, length);
            if (r[0] == kDeletedMark)
                ++c.deleted;
            else
                c.kept.append(r);
        }
        if (c.deleted == 0) continue;  // left exactly as it is
        std::string stem = c.dataFile.substr(0, c.dataFile.size() - 3);
        for (const std::string& n : ListFiles(stem + ".NDX")) c.indexes.push_back(n);
        for (int f = 1; f <= c.layout.FieldCount; ++f) {
            const LayoutField& field = c.layout.fields[static_cast<size_t>(f)];
            if (field.Indexed == 0) continue;
            for (const std::string& n : ListFiles(QuickIndexName("", TrimText(field.FieldName)))) c.indexes.push_back(n);
        }
        work.push_back(std::move(c));
    }
    if (work.empty()) {
        std::printf("No data file of %s holds records marked deleted: nothing to compact.\n", dir.c_str());
        return 0;
    }

    // 1. The locks: nothing is changed while another session has a file.
    for (Compaction& c : work) {
        FileOpen(c.dataFile, c.handle);
        if (DosError() == 0 && FileLock(c.handle) != 0) continue;
        bool inUse = DosErrorCode() == kFileInUse;
        std::printf("%s %s.  Nothing was changed; close it there (or end the other session) and run\n"
                    "vosk-practice compact again.\n",
                    c.dataFile.c_str(), inUse ? "is in use by another session" : "cannot be opened");
        ReleaseLocks(work);
        return 1;
    }
    for (const Compaction& c : work)
        for (const std::string& n : c.indexes)
            if (FileLockFree(n) == 0) {
                std::printf("%s is in use by another session.  Nothing was changed; close it there and run\n"
                            "vosk-practice compact again.\n",
                            n.c_str());
                ReleaseLocks(work);
                return 1;
            }

    // The new files a compaction stopped on the way left: those of files no
    // other session holds (one that does may be compacting it now).
    for (const std::string& n : ListFiles(std::string("*.DB") + kTemporaryEnding)) {
        const std::string data = n.substr(0, n.size() - std::string(kTemporaryEnding).size());
        bool ours = false;
        for (const Compaction& c : work) ours = ours || ResolveName(c.dataFile) == ResolveName(data);
        if (ours || FileLockFree(data) != 0) FileDelete(n);
    }

    // 2. The backup of every data file.
    std::string error, folder = BackupFolder(), written;
    std::vector<std::string> names;
    uint64_t bytes = 0;
    if (FileExists(folder) == 0) ::mkdir(folder.c_str(), 0755);
    if (!ListDataFiles(".", names, error) ||
        !WriteArchive(".", names, folder, NowStamp(), "before vosk-practice compact", written, bytes, error)) {
        std::printf("%s\nNo backup could be written, so nothing was changed.\n", error.c_str());
        ReleaseLocks(work);
        return 1;
    }
    std::printf("Backed up %zu data files to %s.\n", names.size(), written.c_str());

    // 3. and 4. The new files, then the indexes they make stale.
    int status = 0;
    for (Compaction& c : work) {
        if (!Rewrite(c, error)) {
            std::printf("%s.  %s is as it was; the files named above it are compacted.\n"
                        "The backup %s holds every file as it was before.\n",
                        error.c_str(), c.dataFile.c_str(), written.c_str());
            status = 1;
            break;
        }
        for (const std::string& n : c.indexes) FileDelete(n);
        std::printf("%s: %d record%s marked deleted removed, %d kept.\n", c.dataFile.c_str(), c.deleted,
                    c.deleted == 1 ? "" : "s", c.records - c.deleted);
        for (const std::string& n : c.indexes) std::printf("  removed %s: its record numbers no longer hold\n", n.c_str());
    }
    std::printf("The main program rebuilds its name indexes by itself; run vosk-design index %s\n"
                "to build the quick indexes of the reports again.\n",
                dir.c_str());
    SyncFolder(".");
    ReleaseLocks(work);
    return status;
}
