// Locks between sessions of one practice: an exclusive (writer) or shared
// (reader) flock on an open file, taken without waiting, and the question whether a file could be
// locked now.  A lock lasts until its handle is closed; nothing waits.
#include "FILEBASE.h"
#include "FILELOCK.h"
#include "FILENAME.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace filebase;

namespace {

// flock without waiting: -1 taken, 0 held elsewhere (kFileInUse) or failed.
int LockWithoutWaiting(int handle, int operation) {
    gError = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return 0;
    int r;
    do {
        r = flock(fd, operation | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r == 0) return -1;
    if (errno == EWOULDBLOCK)
        Fail(kFileInUse);
    else
        FailErrno();
    return 0;
}

}  // namespace

int FileLock(int handle) { return LockWithoutWaiting(handle, LOCK_EX); }

int FileLockShared(int handle) { return LockWithoutWaiting(handle, LOCK_SH); }

int FileLockFree(std::string_view name) {
    gError = 0;
    if (!NameUsable(name, 4096)) {
        Fail(BadName);
        return 0;
    }
    std::string path = ResolveName(name);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? -1 : (FailErrno(), 0);
    int r;
    do {
        r = flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    bool inUse = r != 0 && errno == EWOULDBLOCK;
    close(fd);
    if (inUse) Fail(kFileInUse);
    return inUse ? 0 : -1;
}
