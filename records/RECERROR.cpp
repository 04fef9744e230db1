// The application's error type and the file layer's error numbers.  See
// RECERROR.h for the contract.
#include "RECERROR.h"

#include <cerrno>

#include "FILES.h"

void RaiseError(int number) { throw VoskError(number); }

int FileErrorNumber(int code) {
    using namespace ErrorNumbers;
    switch (code) {
        case ENOENT:
        case ENOTDIR: return FileNotFound;
        case EMFILE:
        case ENFILE: return TooManyFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ELOOP:  // a symbolic link, never followed
        case 1001:  // a name that cannot be a file name
        case 1007:  // a read-only file
        case kFileInUse: return PathAccess;
        case ENOSPC:
        case EFBIG:
        case EDQUOT: return DiskFull;
        case 1003: return ReadPastEnd;
        case 1009: return BadRecordNumber;
        case EIO: return DeviceError;
        default: return 99;
    }
}

void RaiseFileError() { throw VoskError(FileErrorNumber(DosErrorCode())); }

void CheckFileState() {
    if (DosError()) RaiseFileError();
}
