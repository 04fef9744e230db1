// Record files: fixed-length records numbered from 1 over a handle of the
// file operations.  Only whole records exist: the count is the length
// divided by the record length, a partial record at the end reads as none,
// and an append goes over it.
#include "FILEBASE.h"
#include "FILEOPS.h"
#include "FILEREC.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>

using namespace filebase;

bool OpenRecordFile(RecordFile& file, std::string_view name, int recordLength, bool create) {
    gError = 0;
    file = RecordFile{};
    if (recordLength <= 0) {
        Fail(BadRecord);
        return false;
    }
    int handle = OpenHandle(name, create ? (O_RDWR | O_CREAT) : O_RDWR, PATH_MAX);
    if (handle < 0) return false;
    file.handle = handle;
    file.recordLength = recordLength;
    return true;
}

int32_t RecordCount(const RecordFile& file) {
    gError = 0;
    int fd = CheckedFd(file.handle);
    if (fd < 0) return 0;
    if (file.recordLength <= 0) {
        Fail(BadRecord);
        return 0;
    }
    off_t length;
    if (!LengthOf(fd, length)) return 0;
    off_t count = length / file.recordLength;
    if (count > INT32_MAX) {
        Fail(TooLarge);
        return 0;
    }
    return static_cast<int32_t>(count);
}

namespace {

// The descriptor to read or write record k of file by, or -1 with the error
// state set (no such handle, or no such record number).
int RecordFd(const RecordFile& file, int32_t k) {
    gError = 0;
    int fd = CheckedFd(file.handle);
    if (fd < 0) return -1;
    if (file.recordLength <= 0 || k < 1) {
        Fail(BadRecord);
        return -1;
    }
    return fd;
}

}  // namespace

bool ReadRecord(const RecordFile& file, int32_t k, std::string& record) {
    int fd = RecordFd(file, k);
    if (fd < 0) return false;
    record.assign(static_cast<size_t>(file.recordLength), ' ');
    off_t at = static_cast<off_t>(k - 1) * file.recordLength;
    ssize_t got = PreadFully(fd, record.data(), record.size(), at);
    if (got < 0) {
        FailErrno();
        return false;
    }
    // Only whole records exist: a partial record at the end reads as none.
    if (static_cast<size_t>(got) < record.size()) {
        Fail(ShortRead);
        return false;
    }
    return true;
}

bool WriteRecord(const RecordFile& file, int32_t k, std::string_view record) {
    int fd = RecordFd(file, k);
    if (fd < 0) return false;
    std::string bytes(record.substr(0, static_cast<size_t>(file.recordLength)));
    bytes.resize(static_cast<size_t>(file.recordLength), ' ');
    off_t at = static_cast<off_t>(k - 1) * file.recordLength;
    MarkWritten(file.handle);
    return WriteFully(file.handle, fd, bytes.data(), bytes.size(), &at);
}

int32_t ReadRecordRun(const RecordFile& file, int32_t first, int32_t count, std::string& out) {
    gError = 0;
    int fd = CheckedFd(file.handle);
    if (fd < 0 || file.recordLength <= 0 || first < 1 || count < 0) {
        if (fd >= 0) Fail(BadRecord);
        out.clear();
        return -1;
    }
    // A buffer of the size already (the windows of a scan) is not cleared
    // first: the read overwrites it.
    out.resize(static_cast<size_t>(count) * static_cast<size_t>(file.recordLength));
    off_t at = static_cast<off_t>(first - 1) * file.recordLength;
    ssize_t got = PreadFully(fd, out.data(), out.size(), at);
    if (got < 0) {
        FailErrno();
        out.clear();
        return -1;
    }
    // Only whole records count: a partial record at the end is none.
    const int32_t records = static_cast<int32_t>(got / file.recordLength);
    out.resize(static_cast<size_t>(records) * static_cast<size_t>(file.recordLength));
    return records;
}

bool WriteRecordRun(const RecordFile& file, int32_t first, std::string_view bytes) {
    gError = 0;
    int fd = CheckedFd(file.handle);
    if (fd < 0) return false;
    if (file.recordLength <= 0 || first < 1 || bytes.size() % static_cast<size_t>(file.recordLength) != 0) {
        Fail(BadRecord);
        return false;
    }
    if (bytes.empty()) return true;
    off_t at = static_cast<off_t>(first - 1) * file.recordLength;
    MarkWritten(file.handle);
    return WriteFully(file.handle, fd, bytes.data(), bytes.size(), &at);
}

int32_t AppendRecord(const RecordFile& file, std::string_view record) {
    int32_t count = RecordCount(file);
    if (gError != 0) return 0;
    if (count == INT32_MAX) {
        Fail(TooLarge);
        return 0;
    }
    // The new record goes at the next whole-record position, over any
    // partial record left at the end.
    return WriteRecord(file, count + 1, record) ? count + 1 : 0;
}

void CloseRecordFile(RecordFile& file) {
    if (file.handle >= 0) {
        FileClose(file.handle);
    } else {
        gError = 0;
    }
    file = RecordFile{};
}
