// Backup archives: writing, checking, listing and unpacking.
#include "ARCHIVE.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SETTINGS.h"
#include "TIMING.h"

namespace {

constexpr char kMagic[] = "VOSKBUA1";
constexpr size_t kMagicSize = 8;
constexpr size_t kStampSize = 15;
constexpr size_t kMaxNote = 255;
constexpr uint32_t kMaxFiles = 100000;
constexpr size_t kMaxName = 64;
constexpr char kTrailer[] = "END.";
constexpr size_t kChunk = 64 * 1024;

// Whether a headless parent started this program; it then has no one to
// wait for.
const bool kStartedByHeadless = [] {
    const char* handover = std::getenv("VOSK_HANDOVER");
    return handover != nullptr && *handover != '\0';
}();

const std::array<uint32_t, 256> kCrcTable = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}();

// A running CRC-32: start with Crc{}, feed bytes, take value().
struct Crc {
    uint32_t state = 0xFFFFFFFFu;
    void Add(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) state = kCrcTable[(state ^ p[i]) & 0xFF] ^ (state >> 8);
    }
    uint32_t Value() const { return state ^ 0xFFFFFFFFu; }
};

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && Upper(s.substr(s.size() - tail.size())) == Upper(tail);
}

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir == ".") return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool IsRegular(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ValidStamp(const std::string& s) {
    if (s.size() != kStampSize || s[8] != '-') return false;
    for (size_t i = 0; i < kStampSize; ++i)
        if (i != 8 && (s[i] < '0' || s[i] > '9')) return false;
    return true;
}

}  // namespace

void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

namespace {

// Buffered output to a file descriptor that keeps a CRC of everything written
// and the first error.
struct Writer {
    int fd = -1;
    std::string buffer;
    Crc all;
    int err = 0;

    void Put(const void* data, size_t n) {
        all.Add(data, n);
        buffer.append(static_cast<const char*>(data), n);
        if (buffer.size() >= kChunk) Flush();
    }
    void Put16(uint16_t v) {
        unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        Put(b, 2);
    }
    void Put32(uint32_t v) {
        unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        Put(b, 4);
    }
    bool Flush() {
        size_t at = 0;
        while (err == 0 && at < buffer.size()) {
            ssize_t n = ::write(fd, buffer.data() + at, buffer.size() - at);
            if (n < 0) {
                if (errno == EINTR) continue;
                err = errno;
            } else {
                at += static_cast<size_t>(n);
            }
        }
        buffer.clear();
        return err == 0;
    }
};

// Reads an archive from its start, keeping a CRC of everything read.
struct Reader {
    int fd = -1;
    uint64_t size = 0;  // of the whole file
    uint64_t pos = 0;
    Crc all;
    int err = 0;

    uint64_t Left() const { return size - pos; }
    bool Get(void* data, size_t n) {
        if (n > Left()) return false;
        auto* p = static_cast<char*>(data);
        size_t got = 0;
        while (got < n) {
            ssize_t r = ::read(fd, p + got, n - got);
            if (r < 0) {
                if (errno == EINTR) continue;
                err = errno;
                return false;
            }
            if (r == 0) return false;
            got += static_cast<size_t>(r);
        }
        all.Add(data, n);
        pos += n;
        return true;
    }
    bool Get16(uint16_t& v) {
        unsigned char b[2];
        if (!Get(b, 2)) return false;
        v = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool Get32(uint32_t& v) {
        unsigned char b[4];
        if (!Get(b, 4)) return false;
        v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
            (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
        return true;
    }
    // Skips n bytes without reading them (the CRC is then not kept).
    bool Skip(uint64_t n) {
        if (n > Left()) return false;
        if (::lseek(fd, static_cast<off_t>(n), SEEK_CUR) < 0) {
            err = errno;
            return false;
        }
        pos += n;
        return true;
    }
};

enum class Mode { Info, Verify, Extract };

struct Extraction {
    std::string dir;
    std::vector<std::string> temporaries;
};

void RemoveAll(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) ::unlink(p.c_str());
}

// Walks an archive.  Info skips the file bytes; Verify and Extract read them
// and check every checksum; Extract also writes each file to a temporary.
bool Walk(const std::string& path, Mode mode, ArchiveInfo& info, Extraction* ex,
          std::string& error) {
    info = ArchiveInfo{};
    info.path = path;
    auto damaged = [&](const std::string& why) {
        info.damaged = true;
        info.problem = why;
        error = path + " is damaged: " + why + ".";
        return false;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        info.damaged = true;
        info.problem = "it cannot be read: " + Reason(e);
        error = "The archive " + path + " cannot be read: " + Reason(e) + ".";
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return damaged("it is not a file");
    Reader in;
    in.fd = fd;
    in.size = static_cast<uint64_t>(st.st_size);

    auto readFailed = [&](const std::string& what) {
        if (in.err != 0) {
            info.damaged = true;
            info.problem = "it cannot be read: " + Reason(in.err);
            error = "The archive " + path + " cannot be read: " + Reason(in.err) + ".";
            return false;
        }
        return damaged(what);
    };

    char magic[kMagicSize];
    if (!in.Get(magic, kMagicSize) || std::memcmp(magic, kMagic, kMagicSize) != 0)
        return readFailed("it is not a backup archive");
    std::string stamp(kStampSize, '\0');
    if (!in.Get(stamp.data(), kStampSize) || !ValidStamp(stamp))
        return readFailed("its date is unreadable");
    info.stamp = stamp;
    uint16_t noteLength = 0;
    if (!in.Get16(noteLength) || noteLength > kMaxNote) return readFailed("its header is unreadable");
    info.note.resize(noteLength);
    if (!in.Get(info.note.data(), noteLength)) return readFailed("its header is cut short");
    uint32_t count = 0;
    if (!in.Get32(count) || count > kMaxFiles) return readFailed("its list of files is unreadable");

    std::vector<char> chunk(kChunk);
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t nameLength = 0;
        if (!in.Get16(nameLength) || nameLength == 0 || nameLength > kMaxName)
            return readFailed("the name of file " + std::to_string(i + 1) + " is unreadable");
        std::string name(nameLength, '\0');
        if (!in.Get(name.data(), nameLength)) return readFailed("it is cut short");
        if (!IsDataFileName(name))
            return damaged("it holds a file with the unusable name \"" + name + "\"");
        for (const ArchiveFile& f : info.files)
            if (Upper(f.name) == Upper(name)) return damaged("it holds " + name + " twice");
        uint32_t size = 0;
        if (!in.Get32(size)) return readFailed("it is cut short");
        // The bytes, their checksum and the trailer must still follow.
        if (static_cast<uint64_t>(size) + 4 + 8 > in.Left()) return damaged("it is cut short");
        info.files.push_back(ArchiveFile{name, size});

        if (mode == Mode::Info) {
            uint32_t ignored;
            if (!in.Skip(size) || !in.Get32(ignored)) return readFailed("it is cut short");
            continue;
        }
        int out = -1;
        std::string temp;
        if (mode == Mode::Extract) {
            temp = Join(ex->dir, ".REA-" + name + ".tmp");
            ::unlink(temp.c_str());
            out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (out < 0) {
                error = "Could not write " + temp + ": " + Reason(errno) + ".";
                return false;
            }
            ex->temporaries.push_back(temp);
        }
        Writer w;
        w.fd = out;
        Crc crc;
        uint32_t left = size;
        while (left > 0) {
            size_t n = std::min<size_t>(left, kChunk);
            if (!in.Get(chunk.data(), n)) {
                if (out >= 0) ::close(out);
                return readFailed("it is cut short");
            }
            crc.Add(chunk.data(), n);
            if (out >= 0) w.Put(chunk.data(), n);
            left -= static_cast<uint32_t>(n);
            if (out >= 0 && w.err != 0) break;
        }
        if (out >= 0) {
            bool ok = w.Flush() && ::fsync(out) == 0;
            int e = w.err != 0 ? w.err : errno;
            ::close(out);
            if (!ok) {
                error = "Could not write " + temp + ": " + Reason(e) + ".";
                return false;
            }
        }
        uint32_t stored = 0;
        if (!in.Get32(stored)) return readFailed("it is cut short");
        if (stored != crc.Value()) return damaged("the contents of " + name + " do not match their checksum");
    }
    uint32_t expected = in.all.Value();
    char trailer[4];
    uint32_t total = 0;
    if (!in.Get(trailer, 4) || std::memcmp(trailer, kTrailer, 4) != 0 || !in.Get32(total))
        return readFailed("its end mark is missing");
    if (in.Left() != 0) return damaged("it has extra bytes after its end mark");
    if (mode != Mode::Info && total != expected) return damaged("its checksum does not match");
    return true;
}

}  // namespace

std::string Reason(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "there is not enough room on the disk";
        case ENOENT:
            return "it does not exist";
        case EACCES:
        case EPERM:
            return "permission was refused";
        case EROFS:
            return "the disk is read-only";
        case EIO:
            return "the disk could not be read or written";
        case ENOTDIR:
            return "part of the path is not a folder";
        case EISDIR:
            return "it is a folder";
        default:
            return std::strerror(err);
    }
}

bool IsDataFileName(const std::string& name) {
    if (name.empty() || name.size() > kMaxName || name[0] == '.') return false;
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32) return false;
    return EndsWithNoCase(name, ".DB") || EndsWithNoCase(name, ".NOT") ||
           EndsWithNoCase(name, ".NDX");
}

bool ListDataFiles(const std::string& dir, std::vector<std::string>& names, std::string& error) {
    names.clear();
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) {
        error = "Could not read the folder " + dir + ": " + Reason(errno) + ".";
        return false;
    }
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (IsDataFileName(name) && IsRegular(Join(dir, name))) names.push_back(name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return true;
}

bool WriteArchive(const std::string& dir, const std::vector<std::string>& names,
                  const std::string& folder, const std::string& stamp, const std::string& note,
                  std::string& written, uint64_t& totalBytes, std::string& error) {
    totalBytes = 0;
    std::string base = "VOSK-" + stamp;
    std::string final;
    for (int n = 1; n < 1000; ++n) {
        std::string candidate = Join(folder, base + (n == 1 ? "" : "-" + std::to_string(n)) + ".BUA");
        struct stat st;
        if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) {
            final = candidate;
            break;
        }
    }
    if (final.empty()) {
        error = "Could not find a free archive name in " + folder + ".";
        return false;
    }
    std::string temp = Join(folder, "." + base + ".part-" + std::to_string(::getpid()));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "Could not write in the backup folder " + folder + ": " + Reason(errno) + ".";
        return false;
    }
    auto fail = [&](const std::string& why) {
        ::close(fd);
        ::unlink(temp.c_str());
        error = why;
        return false;
    };

    Writer w;
    w.fd = fd;
    std::string shortNote = note.substr(0, kMaxNote);
    w.Put(kMagic, kMagicSize);
    w.Put(stamp.data(), kStampSize);
    w.Put16(static_cast<uint16_t>(shortNote.size()));
    w.Put(shortNote.data(), shortNote.size());
    w.Put32(static_cast<uint32_t>(names.size()));
    std::vector<char> chunk(kChunk);
    for (const std::string& name : names) {
        std::string source = Join(dir, name);
        int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return fail("Could not read " + source + ": " + Reason(errno) + ".");
        struct stat st;
        if (::fstat(in, &st) != 0 || st.st_size > 0xFFFFFFFFll) {
            ::close(in);
            return fail(source + " is too large to be backed up.");
        }
        uint32_t size = static_cast<uint32_t>(st.st_size);
        w.Put16(static_cast<uint16_t>(name.size()));
        w.Put(name.data(), name.size());
        w.Put32(size);
        Crc crc;
        uint64_t copied = 0;
        for (;;) {
            ssize_t n = ::read(in, chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                int e = errno;
                ::close(in);
                return fail("Could not read " + source + ": " + Reason(e) + ".");
            }
            if (n == 0) break;
            if (copied + static_cast<uint64_t>(n) > size) break;
            crc.Add(chunk.data(), static_cast<size_t>(n));
            w.Put(chunk.data(), static_cast<size_t>(n));
            copied += static_cast<uint64_t>(n);
            if (w.err != 0) break;
        }
        ::close(in);
        if (w.err != 0)
            return fail("Could not write the archive in " + folder + ": " + Reason(w.err) + ".");
        if (copied != size) return fail(source + " changed while it was being backed up; try again.");
        w.Put32(crc.Value());
        totalBytes += size;
    }
    uint32_t all = w.all.Value();
    w.Put(kTrailer, 4);
    w.Put32(all);
    if (!w.Flush())
        return fail("Could not write the archive in " + folder + ": " + Reason(w.err) + ".");
    if (::fsync(fd) != 0) {
        int e = errno;
        return fail("Could not write the archive in " + folder + ": " + Reason(e) + ".");
    }
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(temp.c_str());
        error = "Could not write the archive in " + folder + ": " + Reason(e) + ".";
        return false;
    }
    if (::rename(temp.c_str(), final.c_str()) != 0) {
        int e = errno;
        ::unlink(temp.c_str());
        error = "Could not name the archive " + final + ": " + Reason(e) + ".";
        return false;
    }
    SyncFolder(folder);
    written = final;
    return true;
}

ArchiveInfo ReadArchiveInfo(const std::string& path) {
    ArchiveInfo info;
    std::string error;
    Walk(path, Mode::Info, info, nullptr, error);
    return info;
}

bool VerifyArchive(const std::string& path, std::string& error) {
    ArchiveInfo info;
    return Walk(path, Mode::Verify, info, nullptr, error);
}

bool ExtractArchive(const std::string& path, const std::string& dir,
                    std::vector<std::string>& temporaries, std::string& error) {
    ArchiveInfo info;
    Extraction ex;
    ex.dir = dir;
    bool ok = Walk(path, Mode::Extract, info, &ex, error);
    if (!ok) {
        RemoveAll(ex.temporaries);
        temporaries.clear();
        return false;
    }
    temporaries = ex.temporaries;
    return true;
}

bool ListArchives(const std::string& folder, std::vector<ArchiveInfo>& archives,
                  std::string& error) {
    archives.clear();
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) {
        int e = errno;
        error = e == ENOENT ? "The backup folder " + folder + " does not exist."
                            : "Could not read the backup folder " + folder + ": " + Reason(e) + ".";
        return false;
    }
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name[0] == '.' || !EndsWithNoCase(name, ".BUA")) continue;
        std::string path = Join(folder, name);
        if (!IsRegular(path)) continue;
        ArchiveInfo info = ReadArchiveInfo(path);
        // A damaged archive is still listed, dated by its name when it can be.
        if (info.stamp.empty() && name.size() >= 5 + kStampSize &&
            Upper(name.substr(0, 5)) == "VOSK-" && ValidStamp(name.substr(5, kStampSize)))
            info.stamp = name.substr(5, kStampSize);
        archives.push_back(std::move(info));
    }
    ::closedir(d);
    // Newest first; of two written in the same second the later one has the
    // longer name ("-2").
    std::sort(archives.begin(), archives.end(), [](const ArchiveInfo& a, const ArchiveInfo& b) {
        if (a.stamp != b.stamp) return a.stamp > b.stamp;
        if (a.path.size() != b.path.size()) return a.path.size() > b.path.size();
        return a.path > b.path;
    });
    return true;
}

std::string StampText(const std::string& s) {
    if (!ValidStamp(s)) return "(date unknown)     ";
    return s.substr(4, 2) + "-" + s.substr(6, 2) + "-" + s.substr(0, 4) + " " + s.substr(9, 2) +
           ":" + s.substr(11, 2) + ":" + s.substr(13, 2);
}

std::string NowStamp() {
    // The clock (the real time, or VOSK_NOW; the virtual clock when a
    // headless parent handed its console over) does not need a screen.
    int year, month, day;
    Today(year, month, day);
    std::string time = TimeText();  // hh:mm:ss
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%c%c%c%c%c%c", year, month, day, time[0],
                  time[1], time[3], time[4], time[6], time[7]);
    return buf;
}

std::string BackupFolder() {
    std::string folder = Setting("BACKUPDIR", "BACKUP");
    return folder.empty() ? "BACKUP" : folder;
}

void PauseIfAsked(int argc, char** argv) {
    bool asked = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--wait") == 0) asked = true;
    if (!asked || kStartedByHeadless || !::isatty(0) || !::isatty(1)) return;
    std::printf("\nPress Enter to return to the program.");
    std::fflush(stdout);
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') {
    }
}
