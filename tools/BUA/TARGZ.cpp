// The tar.gz backups (format in ARCHIVE.h): written and read through
// libarchive, gzip over tar only.  The writer reads each file twice, once for
// the manifest that comes first and once into the archive, and fails when the
// two readings differ.  The reader trusts nothing: it takes the manifest
// apart strictly and holds every entry after it to the manifest.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>

#include "ARCHIO.h"
#include "SHA256.h"

namespace {

constexpr char kManifestMark[] = "VOSK backup manifest 1";
// A manifest of kMaxFiles files with the longest names stays below this.
constexpr int64_t kMaxManifest = 16 * 1024 * 1024;
constexpr size_t kShaSize = 64;

struct ArchiveFree {
    void operator()(archive* a) const { archive_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// ---- writing ----

// Where libarchive's output goes: the archive's file, keeping the first
// system error so that the message can say what went wrong.
struct Sink {
    int fd = -1;
    int err = 0;
};

la_ssize_t SinkWrite(archive*, void* client, const void* buffer, size_t n) {
    auto* sink = static_cast<Sink*>(client);
    if (!WriteAll(sink->fd, buffer, n, sink->err)) return -1;
    return static_cast<la_ssize_t>(n);
}

// What the manifest says of one file, and what its entry needs.
struct Source {
    std::string name;
    uint64_t size = 0;
    std::string sha256;
    struct stat st {};
};

// Reads a whole file, feeding its bytes to sha and, when a is given, into the
// archive's current entry; copied is the bytes read.  False when it stopped
// early: readErr is set for a failed read, else the archive refused bytes.
bool CopyFile(int fd, Sha256& sha, archive* a, uint64_t& copied, int& readErr) {
    std::vector<char> chunk(kChunk);
    copied = 0;
    for (;;) {
        ssize_t n = CountedRead(fd, chunk.data(), chunk.size());
        if (n < 0) {
            readErr = errno;
            return false;
        }
        if (n == 0) return true;
        sha.Add(chunk.data(), static_cast<size_t>(n));
        copied += static_cast<uint64_t>(n);
        if (a != nullptr && archive_write_data(a, chunk.data(), static_cast<size_t>(n)) != n)
            return false;
    }
}

// The stamp's local time as seconds since 1970.
time_t StampTime(const std::string& stamp) {
    std::tm tm{};
    tm.tm_year = std::stoi(stamp.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(stamp.substr(4, 2)) - 1;
    tm.tm_mday = std::stoi(stamp.substr(6, 2));
    tm.tm_hour = std::stoi(stamp.substr(9, 2));
    tm.tm_min = std::stoi(stamp.substr(11, 2));
    tm.tm_sec = std::stoi(stamp.substr(13, 2));
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::string PlainNote(const std::string& note) {
    std::string plain;
    for (char c : note.substr(0, kMaxNote)) plain += static_cast<unsigned char>(c) < 32 ? ' ' : c;
    return plain;
}

std::string ManifestText(const std::string& stamp, const std::string& note,
                         const std::vector<Source>& sources) {
    std::string text = std::string(kManifestMark) + "\nwritten " + stamp + "\n";
    if (!note.empty()) text += "note " + PlainNote(note) + "\n";
    text += "files " + std::to_string(sources.size()) + "\n";
    for (const Source& s : sources)
        text += s.sha256 + " " + std::to_string(s.size) + " " + s.name + "\n";
    return text;
}

}  // namespace

bool WriteTarball(int fd, const std::string& dir, const std::vector<std::string>& names,
                  const std::string& folder, const std::string& stamp, const std::string& note,
                  uint64_t& totalBytes, std::string& error) {
    totalBytes = 0;
    // First pass: the size and SHA-256 of every file, for the manifest.
    std::vector<Source> sources;
    for (const std::string& name : names) {
        Source s;
        s.name = name;
        std::string path = JoinPath(dir, name);
        Fd in(CountedOpen(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (in.fd < 0 || ::fstat(in.fd, &s.st) != 0) {
            error = "Could not read " + path + ": " + Reason(errno) + ".";
            return false;
        }
        Sha256 sha;
        int readErr = 0;
        if (!CopyFile(in.fd, sha, nullptr, s.size, readErr)) {
            error = "Could not read " + path + ": " + Reason(readErr) + ".";
            return false;
        }
        s.sha256 = sha.Hex();
        sources.push_back(std::move(s));
    }

    Sink sink;
    sink.fd = fd;
    ArchivePtr a(archive_write_new());
    auto writeFailed = [&] {
        std::string why = sink.err != 0                              ? Reason(sink.err)
                          : archive_error_string(a.get()) != nullptr ? archive_error_string(a.get())
                                                                     : "unknown error";
        error = "Could not write the archive in " + folder + ": " + why + ".";
        return false;
    };
    if (a == nullptr || archive_write_set_format_pax_restricted(a.get()) != ARCHIVE_OK ||
        archive_write_add_filter_gzip(a.get()) != ARCHIVE_OK ||
        // No zeros after the compressed data: the file ends where gzip does.
        archive_write_set_bytes_in_last_block(a.get(), 1) != ARCHIVE_OK ||
        archive_write_open2(a.get(), &sink, nullptr, SinkWrite, nullptr, nullptr) != ARCHIVE_OK)
        return writeFailed();
    std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());

    std::string manifest = ManifestText(stamp, note, sources);
    archive_entry_set_pathname(entry.get(), kManifestName);
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(manifest.size()));
    archive_entry_set_mtime(entry.get(), StampTime(stamp), 0);
    if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK ||
        archive_write_data(a.get(), manifest.data(), manifest.size()) !=
            static_cast<la_ssize_t>(manifest.size()))
        return writeFailed();

    // Second pass: the files into the archive, as the manifest lists them.
    for (const Source& s : sources) {
        std::string path = JoinPath(dir, s.name);
        Fd in(CountedOpen(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (in.fd < 0) {
            error = "Could not read " + path + ": " + Reason(errno) + ".";
            return false;
        }
        archive_entry_clear(entry.get());
        archive_entry_set_pathname(entry.get(), s.name.c_str());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), s.st.st_mode & 0777);
        archive_entry_set_uid(entry.get(), s.st.st_uid);
        archive_entry_set_gid(entry.get(), s.st.st_gid);
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(s.size));
        archive_entry_set_mtime(entry.get(), s.st.st_mtim.tv_sec, s.st.st_mtim.tv_nsec);
        if (archive_write_header(a.get(), entry.get()) < ARCHIVE_WARN) return writeFailed();
        Sha256 sha;
        uint64_t copied = 0;
        int readErr = 0;
        // A file that changed since the first pass is caught by its size and
        // checksum (libarchive takes no bytes past the size in the entry).
        if (!CopyFile(in.fd, sha, a.get(), copied, readErr)) {
            if (readErr != 0) {
                error = "Could not read " + path + ": " + Reason(readErr) + ".";
                return false;
            }
            if (copied <= s.size) return writeFailed();
        }
        if (copied != s.size || sha.Hex() != s.sha256) {
            error = path + " changed while it was being backed up; try again.";
            return false;
        }
        totalBytes += s.size;
    }
    if (archive_write_close(a.get()) != ARCHIVE_OK) return writeFailed();
    return true;
}

// ---- reading ----

namespace {

// Where libarchive's input comes from: the archive's file, keeping the first
// system error and whether its end was reached (a failure there is an
// archive cut short).
struct Feed {
    int fd = -1;
    int err = 0;
    bool atEnd = false;
    std::vector<char> buffer = std::vector<char>(kChunk);
};

la_ssize_t FeedRead(archive*, void* client, const void** out) {
    auto* feed = static_cast<Feed*>(client);
    *out = feed->buffer.data();
    ssize_t n = CountedRead(feed->fd, feed->buffer.data(), feed->buffer.size());
    if (n < 0) {
        feed->err = errno;
        return -1;
    }
    if (n == 0) feed->atEnd = true;
    return n;
}

bool IsHex(const std::string& s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A size written in decimal digits, no sign, at most 2^63-1.
bool ParseSize(const std::string& s, uint64_t& value) {
    if (s.empty() || s.size() > 19 || (s.size() > 1 && s[0] == '0')) return false;
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value <= static_cast<uint64_t>(INT64_MAX);
}

// Takes the manifest apart into info; false with the reason in why.
bool ParseManifest(const std::string& text, ArchiveInfo& info, std::string& why) {
    const std::string unreadable = "its list of files is unreadable";
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            why = unreadable;
            return false;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    size_t line = 0;
    auto next = [&](const std::string& key, std::string& value) {
        if (line >= lines.size() || lines[line].compare(0, key.size(), key) != 0) return false;
        value = lines[line++].substr(key.size());
        return true;
    };
    std::string value;
    if (!next(kManifestMark, value) || !value.empty() || !next("written ", info.stamp) ||
        !ValidStamp(info.stamp)) {
        info.stamp.clear();
        why = unreadable;
        return false;
    }
    if (next("note ", info.note)) {
        for (char c : info.note)
            if (static_cast<unsigned char>(c) < 32) info.note.clear();
        if (info.note.empty() || info.note.size() > kMaxNote) {
            why = unreadable;
            return false;
        }
    }
    uint64_t count = 0;
    if (!next("files ", value) || !ParseSize(value, count) || count > kMaxFiles ||
        lines.size() - line != count) {
        why = unreadable;
        return false;
    }
    for (; line < lines.size(); ++line) {
        const std::string& l = lines[line];
        ArchiveFile f;
        size_t gap = l.find(' ', kShaSize + 1);
        if (l.size() < kShaSize + 3 || l[kShaSize] != ' ' || gap == std::string::npos ||
            !ParseSize(l.substr(kShaSize + 1, gap - kShaSize - 1), f.size)) {
            why = unreadable;
            return false;
        }
        f.sha256 = l.substr(0, kShaSize);
        f.name = l.substr(gap + 1);
        if (!IsHex(f.sha256)) {
            why = unreadable;
            return false;
        }
        if (!IsDataFileName(f.name)) {
            why = "it holds a file with the unusable name \"" + f.name + "\"";
            return false;
        }
        for (const ArchiveFile& g : info.files)
            if (UpperName(g.name) == UpperName(f.name)) {
                why = "it holds " + f.name + " twice";
                return false;
            }
        info.files.push_back(std::move(f));
    }
    return true;
}

// What is wrong with an entry that should be a plain file; empty when
// nothing is.
std::string EntryProblem(archive_entry* e) {
    const char* name = archive_entry_pathname(e);
    std::string shown = name != nullptr ? name : "(no name)";
    if (archive_entry_hardlink(e) != nullptr || archive_entry_symlink(e) != nullptr ||
        archive_entry_filetype(e) != AE_IFREG)
        return "it holds \"" + shown + "\", which is not a plain file";
    if (name == nullptr || !archive_entry_size_is_set(e) || archive_entry_size(e) < 0)
        return "it holds an entry that is unreadable";
    return "";
}

}  // namespace

bool WalkTarball(int fd, WalkMode mode, ArchiveInfo& info, Extraction* ex, std::string& error) {
    Feed feed;
    feed.fd = fd;
    ArchivePtr a(archive_read_new());
    auto damaged = [&](const std::string& why) { return Damaged(info, error, why); };
    // A failure of libarchive: the file could not be read, it ended too soon,
    // or its bytes are not what they should be.
    auto readFailed = [&] {
        if (feed.err != 0) return Unreadable(info, error, feed.err);
        return damaged(feed.atEnd ? "it is cut short" : "its compressed data is damaged");
    };
    if (a == nullptr || archive_read_support_filter_gzip(a.get()) != ARCHIVE_OK ||
        archive_read_support_format_tar(a.get()) != ARCHIVE_OK)
        return damaged("it cannot be opened");
    // Opening reads ahead (all of a small archive); compressed bytes that do
    // not begin a tar archive (libarchive says EILSEQ) are no backup.
    archive_entry* e = nullptr;
    int r = archive_read_open2(a.get(), &feed, nullptr, FeedRead, nullptr, nullptr);
    if (r == ARCHIVE_OK) r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF) return damaged("it has no list of its files");
    if (r != ARCHIVE_OK && feed.err == 0 && archive_errno(a.get()) == EILSEQ)
        return damaged("it is not a backup archive, or its beginning is damaged");
    if (r != ARCHIVE_OK) return readFailed();
    const char* first = archive_entry_pathname(e);
    if (first == nullptr || std::string(first) != kManifestName)
        return damaged("it has no list of its files");
    std::string problem = EntryProblem(e);
    if (!problem.empty()) return damaged(problem);
    if (archive_entry_size(e) > kMaxManifest) return damaged("its list of files is unreadable");
    std::string manifest(static_cast<size_t>(archive_entry_size(e)), '\0');
    size_t got = 0;
    while (got < manifest.size()) {
        la_ssize_t n = archive_read_data(a.get(), manifest.data() + got, manifest.size() - got);
        if (n < 0) return readFailed();
        if (n == 0) return damaged("it is cut short");
        got += static_cast<size_t>(n);
    }
    std::string why;
    if (!ParseManifest(manifest, info, why)) return damaged(why);
    if (mode == WalkMode::Info) return true;

    std::vector<char> chunk(kChunk);
    for (const ArchiveFile& f : info.files) {
        r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF)
            return damaged(f.name + ", which its list of files names, is missing");
        if (r != ARCHIVE_OK) return readFailed();
        problem = EntryProblem(e);
        if (!problem.empty()) return damaged(problem);
        std::string name = archive_entry_pathname(e);
        if (!IsDataFileName(name))
            return damaged("it holds a file with the unusable name \"" + name + "\"");
        if (name != f.name) return damaged("its list of files does not match the files it holds");
        if (static_cast<uint64_t>(archive_entry_size(e)) != f.size)
            return damaged("the size of " + name + " does not match its list of files");

        int out = -1;
        if (mode == WalkMode::Extract) {
            out = OpenTemporary(*ex, name, error);
            if (out < 0) return false;
        }
        Fd closer(out);
        Sha256 sha;
        uint64_t total = 0;
        int writeErr = 0;
        for (;;) {
            la_ssize_t n = archive_read_data(a.get(), chunk.data(), chunk.size());
            if (n < 0) return readFailed();
            if (n == 0) break;
            sha.Add(chunk.data(), static_cast<size_t>(n));
            total += static_cast<uint64_t>(n);
            if (out >= 0 && !WriteAll(out, chunk.data(), static_cast<size_t>(n), writeErr)) {
                error = "Could not write " + ex->temporaries.back() + ": " + Reason(writeErr) + ".";
                return false;
            }
        }
        if (total != f.size) return damaged("it is cut short");
        if (sha.Hex() != f.sha256)
            return damaged("the contents of " + name + " do not match their checksum");
        if (out >= 0) {
            // The file as it was when backed up, its time included.
            if (archive_entry_mtime_is_set(e)) {
                timespec times[2] = {{0, UTIME_OMIT},
                                     {archive_entry_mtime(e), archive_entry_mtime_nsec(e)}};
                ::futimens(out, times);
            }
            if (CountedFsync(out) != 0) {
                error = "Could not write " + ex->temporaries.back() + ": " + Reason(errno) + ".";
                return false;
            }
        }
    }
    r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_OK) return damaged("it holds more files than its list of files names");
    if (r != ARCHIVE_EOF) return readFailed();
    return true;
}
