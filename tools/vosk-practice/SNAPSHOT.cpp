// A consistent view of some files of the practice; see SNAPSHOT.h.
#include "SNAPSHOT.h"

#include <cerrno>
#include <cstring>

#include "FILES.h"

namespace {

std::string Reason() {
    const int code = DosErrorCode();
    // Codes from 1 to 999 are worded as system errors, others given by number. Call it before the
    // error state is cleared.
    return code > 0 && code < 1000 ? std::strerror(code) : "error " + std::to_string(code);
}

void ReadWhole(FileCopy& file) {
    const int32_t length = FileLength(file.handle);
    if (DosError() != 0 || length < 0) {
        file.error = Reason();
        return;
    }
    // A locked file stays as it is while it is mapped.
    if (file.unlocked.empty() && length > 0) {
        // A file without the lock is not mapped, since its writer could change or shorten it under
        // the mapping.
        int64_t mappedLength = 0;
        file.mapped = FileMapRead(file.handle, mappedLength);
        if (file.mapped != nullptr) {
            file.bytes = std::string_view(file.mapped, static_cast<size_t>(mappedLength));
            file.readable = true;
            return;
        }
        // A failed mapping is no failure of the file: the error is cleared so that the checks on
        // the plain read below see their own errors.
        SetDosError(0);
    }
    file.copy.resize(static_cast<size_t>(length));
    if (length > 0) {
        FileSeek(file.handle, 0);
        if (DosError() == 0) FileReadFar(file.handle, file.copy.data(), length);
        if (DosError() != 0) {
            file.error = Reason();
            file.copy.clear();
            return;
        }
    }
    // The view points into this entry's own string, so the entries may not be moved or copied
    // before ReleaseFiles.
    file.bytes = file.copy;
    file.readable = true;
}

}  // namespace

void OpenUnderSharedLocks(std::vector<FileCopy>& files) {
    // All locks first, so that every view is of the same moment.
    for (FileCopy& f : files) {
        // A missing file is no error: present stays false and error empty.
        f.present = FileExists(f.name) != 0;
        SetDosError(0);
        if (!f.present) continue;
        FileOpenRead(f.name, f.handle);
        if (DosError() != 0 || f.handle < 0) {
            f.error = Reason();
            // Keeps the reading loop and ReleaseFiles away from a file that was not opened.
            f.handle = -1;
            continue;
        }
        // A refused lock does not end the export; the reason is kept, and it also steers ReadWhole
        // to reading instead of mapping.
        if (FileLockShared(f.handle) == 0)
            f.unlocked = DosErrorCode() == kFileInUse ? "another session has it open for writing"
                                                      : "its file system refused the lock (" + Reason() + ")";
    }
    for (FileCopy& f : files)
        if (f.handle >= 0) ReadWhole(f);
    SetDosError(0);
}

void ReleaseFiles(std::vector<FileCopy>& files) {
    for (FileCopy& f : files) {
        // Unmapping needs the length held in bytes, so it comes before bytes is emptied.
        if (f.mapped != nullptr) FileUnmap(f.mapped, static_cast<int64_t>(f.bytes.size()));
        if (f.handle >= 0) FileClose(f.handle);
        f.mapped = nullptr;
        f.handle = -1;
        f.bytes = {};
        // Swapping with an empty string gives the memory back, where clear() may keep it.
        std::string().swap(f.copy);
    }
    SetDosError(0);
}
