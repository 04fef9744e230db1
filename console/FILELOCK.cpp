// Locks between sessions of one practice: an exclusive flock on an open
// file, taken without waiting, and the question whether a file could be
// locked now.  A lock lasts until its handle is closed; nothing waits.
#include "FILEBASE.h"
#include "FILELOCK.h"
#include "FILENAME.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace filebase;

int FileLock(int handle) {
    gError = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return 0;
    int r;
    do {
        r = flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r == 0) return -1;
    if (errno == EWOULDBLOCK)
        Fail(kFileInUse);
    else
        FailErrno();
    return 0;
}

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
