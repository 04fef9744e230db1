// Backup archives: naming, listing, the temporary-then-rename write, and
// the dispatch to the format a file holds (TARGZ, OLDFORM).
#include "ARCHIVE.h"

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ARCHIO.h"
#include "SETTINGS.h"
#include "TIMING.h"

namespace {

// Whether a headless parent started this program; it then has no one to
// wait for.
const bool kStartedByHeadless = [] {
    // Read once, while the program starts up; an empty value counts the same as none. PauseIfAsked
    // uses the result.
    const char* handover = std::getenv("VOSK_HANDOVER");
    return handover != nullptr && *handover != '\0';
}();

constexpr size_t kMaxName = 64;
constexpr const char* kExtension = ".tar.gz";
constexpr const char* kOldExtension = ".BUA";

// The length is compared first: with a shorter s the subtraction would wrap around and substr
// would throw.
bool EndsWithNoCase(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && UpperName(s.substr(s.size() - tail.size())) == UpperName(tail);
}

// A plain file under this name itself: a symbolic link is never one, so
// nothing is read through it from elsewhere.
bool IsRegular(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Names with a leading dot are left out, which also covers the ".VOSK-" temporaries WriteArchive
// makes in the same folder.
bool IsArchiveName(const std::string& name) {
    return name[0] != '.' && (EndsWithNoCase(name, kExtension) || EndsWithNoCase(name, kOldExtension));
}

// The name without its archive extension.
std::string BaseOf(const std::string& path) {
    // "BACKUP/VOSK-20270105-093000-2.tar.gz" gives "VOSK-20270105-093000-2". ListArchives compares
    // these lengths, and the two extensions differ in length, so they have to go first.
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (const char* ext : {kExtension, kOldExtension})
        if (EndsWithNoCase(name, ext)) return name.substr(0, name.size() - std::strlen(ext));
    return name;
}

bool IsLink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Only "does not exist" counts as missing. Any other lstat failure, and a link that leads nowhere,
// make the name count as taken, so WriteArchive moves on to the next number.
bool Missing(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

std::string JoinPath(const std::string& dir, const std::string& name) {
    // The current folder adds no prefix, so paths in messages stay as short as the name itself.
    if (dir.empty() || dir == ".") return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Changes a to z and leaves every other byte alone, whatever the locale, so names compare the same
// on each system.
std::string UpperName(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Checks the form, not the calendar: 15 characters, a dash at index 8 and digits elsewhere. The
// size comes first because s[8] is read next.
bool ValidStamp(const std::string& s) {
    if (s.size() != kStampSize || s[8] != '-') return false;
    for (size_t i = 0; i < kStampSize; ++i)
        if (i != 8 && (s[i] < '0' || s[i] > '9')) return false;
    return true;
}

// Returns false so that a caller can write "return Damaged(...)". Give why without a full stop:
// the sentence in error adds its own, while info.problem keeps the bare phrase.
bool Damaged(ArchiveInfo& info, std::string& error, const std::string& why) {
    info.damaged = true;
    info.problem = why;
    error = info.path + " is damaged: " + why + ".";
    return false;
}

// Sets damaged as well, so a caller that looks at that flag alone also passes over an archive that
// could not be read.
bool Unreadable(ArchiveInfo& info, std::string& error, int err) {
    info.damaged = true;
    info.problem = "it cannot be read: " + Reason(err);
    error = "The archive " + info.path + " cannot be read: " + Reason(err) + ".";
    return false;
}

bool WriteAll(int fd, const void* data, size_t n, int& err) {
    const char* p = static_cast<const char*>(data);
    size_t at = 0;
    while (at < n) {
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped: 100
        // bytes of which 60 were taken leave at = 60 and 40 to go.
        ssize_t w = CountedWrite(fd, p + at, n - at);
        if (w < 0) {
            err = errno;
            return false;
        }
        at += static_cast<size_t>(w);
    }
    return true;
}

int OpenTemporary(Extraction& ex, const std::string& name, std::string& error) {
    // CLIENT.DB becomes ".REA-CLIENT.DB.tmp". The leading dot makes IsDataFileName refuse it, so
    // ListDataFiles does not take a temporary for a data file.
    std::string temp = JoinPath(ex.dir, ".REA-" + name + ".tmp");
    ::unlink(temp.c_str());
    // O_EXCL: never through a link planted under the temporary's name.  Made
    // for its owner only; the file it replaces gives it its mode.
    int fd = CountedOpen(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "Could not write " + temp + ": " + Reason(errno) + ".";
        return -1;
    }
    // Recorded only once it exists, and in the order of opening. ExtractArchive relies on this
    // list to remove everything after a failure. The caller has to close the descriptor.
    ex.temporaries.push_back(temp);
    return fd;
}

// Done as far as possible: a folder that cannot be opened or flushed is passed over without a
// report, as the files themselves are already in place.
void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

namespace {

void RemoveAll(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) ::unlink(p.c_str());
}

// Opens an archive and walks it in the format its first bytes show.
bool Walk(const std::string& path, WalkMode mode, ArchiveInfo& info, Extraction* ex,
          std::string& error) {
    // Clears what an earlier walk left in info. The path is set before anything can fail, because
    // Damaged and Unreadable put it in their messages.
    info = ArchiveInfo{};
    info.path = path;
    int fd = CountedOpen(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Unreadable(info, error, errno);
    // Closes the descriptor on every return below, so neither the walks nor the error paths have
    // to.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    // Asks about the open descriptor, not the path, so the answer belongs to the file that is then
    // read. A folder can be opened for reading and is turned away here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return Damaged(info, error, "it is not a file");
    unsigned char mark[2] = {0, 0};
    // Reads at offset 0 without moving the file position, so the walk chosen below still begins at
    // the start.
    ssize_t got = CountedPread(fd, mark, 2, 0);
    if (got < 0) return Unreadable(info, error, errno);
    // gzip's mark; everything else is left to the earlier format to refuse.
    if (got == 2 && mark[0] == 0x1f && mark[1] == 0x8b) return WalkTarball(fd, mode, info, ex, error);
    return WalkOldArchive(fd, static_cast<uint64_t>(st.st_size), mode, info, ex, error);
}

}  // namespace

std::string Reason(int err) {
    // The phrases have no capital and no full stop, because callers set them after a colon and end
    // the sentence themselves. Errors that mean the same to the user share one text.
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

bool ListDataFiles(const std::string& dir, std::vector<std::string>& names, std::string& error,
                   std::vector<std::string>* links) {
    // names starts afresh, but links is added to, so a caller who uses one list for several
    // folders collects them all.
    names.clear();
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) {
        error = "Could not read the folder " + dir + ": " + Reason(errno) + ".";
        return false;
    }
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (!IsDataFileName(name)) continue;
        // Other things under a data file's name, such as a folder called X.DB, go into neither
        // list.
        if (IsRegular(JoinPath(dir, name)))
            names.push_back(name);
        else if (links != nullptr && IsLink(JoinPath(dir, name)))
            links->push_back(name);
    }
    ::closedir(d);
    // readdir gives names in no set order. Sorting by bytes makes it the same each time, with
    // capitals before small letters.
    std::sort(names.begin(), names.end());
    if (links != nullptr) std::sort(links->begin(), links->end());
    return true;
}

void RemoveLeftoverTemporaries(const std::string& folder) {
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (d == nullptr) return;
    const std::string mark = ".part-";
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        size_t at = name.rfind(mark);
        // Both parts are required, as in ".VOSK-20270105-093000.part-4321", so other hidden files
        // in the folder are left alone.
        if (name.rfind(".VOSK-", 0) != 0 || at == std::string::npos) continue;
        char* end = nullptr;
        long pid = std::strtol(name.c_str() + at + mark.size(), &end, 10);
        // Zero and negative numbers must not reach kill, where they stand for groups of processes.
        // Signal 0 below sends nothing and merely asks whether the process exists; a refusal for
        // lack of rights means it does, and its temporary stays.
        if (pid <= 0 || end == nullptr || *end != '\0') continue;
        // The writer is gone: nothing will finish or remove this one.
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) ::unlink(JoinPath(folder, name).c_str());
    }
    ::closedir(d);
}

bool WriteArchive(const std::string& dir, const std::vector<std::string>& names,
                  const std::string& folder, const std::string& stamp, const std::string& note,
                  std::string& written, uint64_t& totalBytes, std::string& error) {
    totalBytes = 0;
    std::string base = "VOSK-" + stamp;
    std::string final;
    // The first try has no number, the following ones end in -2 to -999. If all are taken, final
    // stays empty and nothing is written.
    for (int n = 1; n < 1000; ++n) {
        // Free under both extensions, so that no two archives share a date
        // and a number.
        std::string candidate = JoinPath(folder, base + (n == 1 ? "" : "-" + std::to_string(n)));
        if (Missing(candidate + kExtension) && Missing(candidate + kOldExtension)) {
            final = candidate + kExtension;
            break;
        }
    }
    if (final.empty()) {
        error = "Could not find a free archive name in " + folder + ".";
        return false;
    }
    // The archive is no wider open than the most private file it holds: it
    // holds what they hold.
    mode_t mode = 0644;
    // Keeps just the permissions that all files share: 0644 with one file of 0600 gives 0600. A
    // file that lstat cannot find leaves the mode as it was.
    for (const std::string& name : names) {
        struct stat st;
        if (::lstat(JoinPath(dir, name).c_str(), &st) == 0) mode &= st.st_mode & 0777;
    }
    RemoveLeftoverTemporaries(folder);
    // The process number at the end lets RemoveLeftoverTemporaries tell a running backup from a
    // dead one. Being in the same folder as the final name, the file can be renamed without
    // copying.
    std::string temp = JoinPath(folder, "." + base + ".part-" + std::to_string(::getpid()));
    // O_EXCL: made new, never through a link planted under its name.
    int fd = CountedOpen(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        error = "Could not write in the backup folder " + folder + ": " + Reason(errno) + ".";
        return false;
    }
    // For failures while fd is still open. After the close further down the cleanup is written out
    // instead, since closing the number twice could hit a descriptor opened in between.
    auto fail = [&](const std::string& why) {
        ::close(fd);
        ::unlink(temp.c_str());
        error = why;
        return false;
    };
    if (!WriteTarball(fd, dir, names, folder, stamp, note, totalBytes, error)) return fail(error);
    // Flushed before the rename, so that a power failure cannot leave the final name on an archive
    // whose bytes had not reached the disk.
    if (CountedFsync(fd) != 0) {
        // Kept at once, because the close and unlink in fail may change errno.
        int e = errno;
        return fail("Could not write the archive in " + folder + ": " + Reason(e) + ".");
    }
    // Some file systems report a failed write only at the close, so its result counts like that of
    // the writes.
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(temp.c_str());
        error = "Could not write the archive in " + folder + ": " + Reason(e) + ".";
        return false;
    }
    // The final name appears in one step with the complete archive behind it; until then a listing
    // does not show it.
    if (CountedRename(temp.c_str(), final.c_str()) != 0) {
        int e = errno;
        ::unlink(temp.c_str());
        error = "Could not name the archive " + final + ": " + Reason(e) + ".";
        return false;
    }
    // The rename itself is an entry in the folder and needs its own flush. written is set only
    // after this, so on failure the caller's value is unchanged.
    SyncFolder(folder);
    written = final;
    return true;
}

// The error sentence is dropped: info.damaged and info.problem carry the outcome to the caller.
ArchiveInfo ReadArchiveInfo(const std::string& path) {
    ArchiveInfo info;
    std::string error;
    Walk(path, WalkMode::Info, info, nullptr, error);
    return info;
}

bool VerifyArchive(const std::string& path, std::string& error) {
    ArchiveInfo info;
    return Walk(path, WalkMode::Verify, info, nullptr, error);
}

bool ExtractArchive(const std::string& path, const std::string& dir, ArchiveInfo& extracted,
                    std::vector<std::string>& temporaries, std::string& error) {
    Extraction ex;
    ex.dir = dir;
    bool ok = Walk(path, WalkMode::Extract, extracted, &ex, error);
    if (!ok) {
        // Files that were already checked go too, so a failed extraction leaves none of its
        // temporaries for the caller to handle. extracted still tells what was read and what was
        // wrong. On success the caller takes over the temporaries.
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
        if (!IsArchiveName(name)) continue;
        std::string path = JoinPath(folder, name);
        if (!IsRegular(path)) continue;
        // Reads the list of files but not their contents, so an archive with a wrong checksum can
        // still appear undamaged here; VerifyArchive finds that.
        ArchiveInfo info = ReadArchiveInfo(path);
        // A damaged archive is still listed, dated by its name when it can be.
        if (info.stamp.empty() && name.size() >= 5 + kStampSize &&
            UpperName(name.substr(0, 5)) == "VOSK-" && ValidStamp(name.substr(5, kStampSize)))
            info.stamp = name.substr(5, kStampSize);
        archives.push_back(std::move(info));
    }
    ::closedir(d);
    // Newest first; of two written in the same second the later one has the
    // longer name ("-2"), whatever its format.
    std::sort(archives.begin(), archives.end(), [](const ArchiveInfo& a, const ArchiveInfo& b) {
        // Stamps run from year to second in fixed widths, so comparing them as text compares the
        // times. An archive without a stamp comes last.
        if (a.stamp != b.stamp) return a.stamp > b.stamp;
        std::string baseA = BaseOf(a.path), baseB = BaseOf(b.path);
        // Length before text puts "-10" ahead of "-9", which plain text order would reverse. With
        // equal lengths the path decides, so "-3" comes before "-2".
        if (baseA.size() != baseB.size()) return baseA.size() > baseB.size();
        return a.path > b.path;
    });
    return true;
}

std::string StampText(const std::string& s) {
    // The blanks bring this text to 19 characters, the width of a real date, so that columns line
    // up.
    if (!ValidStamp(s)) return "(date unknown)     ";
    // "20270105-093000" becomes "01-05-2027 09:30:00".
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
    // Skips the colons at indexes 2 and 5: "09:30:05" gives 093005. The result has the form that
    // ValidStamp accepts.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%c%c%c%c%c%c", year, month, day, time[0],
                  time[1], time[3], time[4], time[6], time[7]);
    return buf;
}

std::string BackupFolder() {
    std::string folder = Setting("BACKUPDIR", "BACKUP");
    // The default above covers a setting that is absent; this covers one that is present but
    // empty.
    return folder.empty() ? "BACKUP" : folder;
}

void PauseIfAsked(int argc, char** argv) {
    bool asked = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--wait") == 0) asked = true;
    // Both input and output must be terminals: with either one redirected there is no one to see
    // the prompt or answer it, and the program would hang.
    if (!asked || kStartedByHeadless || !::isatty(0) || !::isatty(1)) return;
    std::printf("\nPress Enter to return to the program.");
    // The prompt does not end in a new line, so it could otherwise stay in the buffer while the
    // program waits.
    std::fflush(stdout);
    int c;
    // Takes the whole line up to Enter, and stops at the end of input as well. c is an int because
    // EOF must differ from every character.
    while ((c = std::getchar()) != EOF && c != '\n') {
    }
}
