// Locks between sessions of one practice: an exclusive (writer) or shared
// (reader) flock on an open file, taken without waiting (or, for
// FileLockWait, waiting while another open holds it), and the question
// whether a file could be locked now.  A lock lasts until its handle is
// closed.
#include "FILEBASE.h"
#include "FILELOCK.h"
#include "FILENAME.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace filebase;

namespace {

// flock, waiting or not: -1 when taken, 0 with the error state set
// (kFileInUse when another open holds it and wait is false).
int LockHandle(int handle, int operation, bool wait) {
    gError = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return 0;
    int r;
    do {
        r = flock(fd, wait ? operation : operation | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r == 0) return -1;
    if (errno == EWOULDBLOCK)
        Fail(kFileInUse);
    else
        FailErrno();
    return 0;
}

}  // namespace

int FileLock(int handle) { return LockHandle(handle, LOCK_EX, false); }

int FileLockShared(int handle) { return LockHandle(handle, LOCK_SH, false); }

int FileLockWait(int handle) { return LockHandle(handle, LOCK_EX, true); }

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
