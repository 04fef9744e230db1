// A consistent copy of some files of the practice; see SNAPSHOT.h.
#include "SNAPSHOT.h"

#include <cerrno>
#include <cstring>

#include "FILES.h"

namespace {

std::string Reason() {
    const int code = DosErrorCode();
    return code > 0 && code < 1000 ? std::strerror(code) : "error " + std::to_string(code);
}

void ReadWhole(int handle, FileCopy& file) {
    const int32_t length = FileLength(handle);
    if (DosError() != 0 || length < 0) {
        file.error = Reason();
        return;
    }
    file.bytes.resize(static_cast<size_t>(length));
    if (length > 0) {
        FileSeek(handle, 0);
        if (DosError() == 0) FileReadFar(handle, file.bytes.data(), length);
        if (DosError() != 0) {
            file.error = Reason();
            file.bytes.clear();
            return;
        }
    }
    file.readable = true;
}

}  // namespace

void ReadUnderSharedLocks(std::vector<FileCopy>& files) {
    std::vector<int> handles(files.size(), -1);
    // All locks first, so that every copy is of the same moment.
    for (size_t i = 0; i < files.size(); ++i) {
        FileCopy& f = files[i];
        f.present = FileExists(f.name) != 0;
        f.readable = false;
        f.bytes.clear();
        f.error.clear();
        f.unlocked.clear();
        SetDosError(0);
        if (!f.present) continue;
        FileOpenRead(f.name, handles[i]);
        if (DosError() != 0 || handles[i] < 0) {
            f.error = Reason();
            handles[i] = -1;
            continue;
        }
        if (FileLockShared(handles[i]) == 0)
            f.unlocked = DosErrorCode() == kFileInUse ? "another session has it open for writing"
                                                      : "its file system refused the lock (" + Reason() + ")";
    }
    for (size_t i = 0; i < files.size(); ++i)
        if (handles[i] >= 0) ReadWhole(handles[i], files[i]);
    for (int h : handles)
        if (h >= 0) FileClose(h);
    SetDosError(0);
}
