// Reader of the archives BUA wrote before its backups became tar.gz files
// (the format is in ARCHIVE.h), kept so that no earlier backup is lost.
// Never written any more.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "ARCHIO.h"

namespace {

// Walks an archive front to back in one pass: magic, stamp, note, file count, then for each file
// its name, size, bytes and CRC, and at the end a mark and a CRC of all before it. WalkOldArchive
// drives a Reader, which checks each length against the bytes left and adds what it reads to a
// running CRC, and fills info as it goes. The descriptor must stand at the start of the file,
// because Reader counts from 0 without seeking there. Info mode skips the contents and so compares
// neither kind of checksum; Extract mode also writes each file to a temporary one.
constexpr char kMagic[] = "VOSKBUA1";
constexpr size_t kMagicSize = 8;
constexpr size_t kMaxName = 64;
constexpr char kTrailer[] = "END.";

// Entry i is i after eight shifts through the reflected CRC-32 polynomial. For 128, seven shifts
// give 1 and the eighth gives 0xEDB88320.
const std::array<uint32_t, 256> kCrcTable = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}();

// A running CRC-32: start with Crc{}, feed bytes, take Value().
struct Crc {
    uint32_t state = 0xFFFFFFFFu;
    void Add(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) state = kCrcTable[(state ^ p[i]) & 0xFF] ^ (state >> 8);
    }
    // Leaves state alone, so it can be taken midway. With no bytes added it is 0, which is what an
    // empty file must have stored.
    uint32_t Value() const { return state ^ 0xFFFFFFFFu; }
};

// Reads an archive from its start, keeping a CRC of everything read.
struct Reader {
    int fd = -1;
    uint64_t size = 0;  // of the whole file
    uint64_t pos = 0;
    Crc all;
    int err = 0;

    // Cannot wrap below zero: Get and Skip move pos only after checking n against this.
    uint64_t Left() const { return size - pos; }
    // All n bytes or false. A system error sets err, while too few bytes leave it 0; readFailed
    // tells the two apart by that. After a failed read the descriptor may have moved though pos
    // has not, so the walk must end there.
    bool Get(void* data, size_t n) {
        if (n > Left()) return false;
        auto* p = static_cast<char*>(data);
        size_t got = 0;
        while (got < n) {
            ssize_t r = CountedRead(fd, p + got, n - got);
            if (r < 0) {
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
        // Low byte first: 0x34 0x12 gives 0x1234.
        v = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool Get32(uint32_t& v) {
        unsigned char b[4];
        if (!Get(b, 4)) return false;
        // Widened before shifting, since a top byte of 128 or more would overflow a signed int.
        v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
            (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
        return true;
    }
    // Skips n bytes without reading them (the CRC is then not kept).
    bool Skip(uint64_t n) {
        // Needed because lseek itself accepts a position past the end of the file.
        if (n > Left()) return false;
        if (::lseek(fd, static_cast<off_t>(n), SEEK_CUR) < 0) {
            err = errno;
            return false;
        }
        pos += n;
        return true;
    }
};

}  // namespace

// ex is used only in Extract mode. The descriptor fd stays open for the caller.
bool WalkOldArchive(int fd, uint64_t size, WalkMode mode, ArchiveInfo& info, Extraction* ex,
                    std::string& error) {
    Reader in;
    in.fd = fd;
    in.size = size;
    auto damaged = [&](const std::string& why) { return Damaged(info, error, why); };
    auto readFailed = [&](const std::string& what) {
        return in.err != 0 ? Unreadable(info, error, in.err) : damaged(what);
    };

    char magic[kMagicSize];
    if (!in.Get(magic, kMagicSize) || std::memcmp(magic, kMagic, kMagicSize) != 0)
        return readFailed("it is not a backup archive");
    std::string stamp(kStampSize, '\0');
    if (!in.Get(stamp.data(), kStampSize) || !ValidStamp(stamp))
        return readFailed("its date is unreadable");
    info.stamp = stamp;
    uint16_t noteLength = 0;
    if (!in.Get16(noteLength) || noteLength > kMaxNote)
        return readFailed("its header is unreadable");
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
        // Compared without regard to case, so A.DB and a.db count as the same file.
        for (const ArchiveFile& f : info.files)
            if (UpperName(f.name) == UpperName(name)) return damaged("it holds " + name + " twice");
        uint32_t fileSize = 0;
        if (!in.Get32(fileSize)) return readFailed("it is cut short");
        // The bytes, their checksum and the trailer must still follow.
        if (static_cast<uint64_t>(fileSize) + 4 + 8 > in.Left()) return damaged("it is cut short");
        ArchiveFile file;
        file.name = name;
        file.size = fileSize;
        info.files.push_back(file);

        if (mode == WalkMode::Info) {
            // The stored checksum is read only to reach the next file or the end mark.
            uint32_t ignored;
            if (!in.Skip(fileSize) || !in.Get32(ignored)) return readFailed("it is cut short");
            continue;
        }
        int out = -1;
        if (mode == WalkMode::Extract) {
            out = OpenTemporary(*ex, name, error);
            if (out < 0) return false;
        }
        Crc crc;
        int writeErr = 0;
        uint32_t left = fileSize;
        while (left > 0) {
            size_t n = std::min<size_t>(left, kChunk);
            if (!in.Get(chunk.data(), n)) {
                if (out >= 0) ::close(out);
                return readFailed("it is cut short");
            }
            crc.Add(chunk.data(), n);
            // Leaves the loop rather than returning, so that the block below closes out and
            // reports writeErr.
            if (out >= 0 && !WriteAll(out, chunk.data(), n, writeErr)) break;
            left -= static_cast<uint32_t>(n);
        }
        if (out >= 0) {
            // Skipped after a failed write, to keep the first reason. errno is saved before close
            // can change it.
            if (writeErr == 0 && CountedFsync(out) != 0) writeErr = errno;
            ::close(out);
            if (writeErr != 0) {
                error = "Could not write " + ex->temporaries.back() + ": " + Reason(writeErr) + ".";
                return false;
            }
        }
        uint32_t stored = 0;
        if (!in.Get32(stored)) return readFailed("it is cut short");
        if (stored != crc.Value())
            return damaged("the contents of " + name + " do not match their checksum");
    }
    // Taken before the end mark is read, since Get would add those bytes to the CRC too.
    uint32_t expected = in.all.Value();
    char trailer[4];
    uint32_t total = 0;
    if (!in.Get(trailer, 4) || std::memcmp(trailer, kTrailer, 4) != 0 || !in.Get32(total))
        return readFailed("its end mark is missing");
    if (in.Left() != 0) return damaged("it has extra bytes after its end mark");
    // In Info mode the skipped contents never entered the CRC, so the totals could not agree.
    if (mode != WalkMode::Info && total != expected) return damaged("its checksum does not match");
    return true;
}
