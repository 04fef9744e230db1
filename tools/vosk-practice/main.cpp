// vosk-practice: sets up a practice folder, checks one and compacts one.
//
//   vosk-practice new DIR [--demo]
//   vosk-practice check DIR
//   vosk-practice compact DIR      (see COMPACT.h)
//   vosk-practice export DIR --csv OUTDIR | --sqlite FILE   (see EXPORT.h)
//
// Creates DIR (and any missing folders above it) with a commented
// VOSK15.INI, the backup folder BACKUP, and the compiled application library
// (the *.QSL, *.QFL, *.AFF, *.SCR and *.RPT files of the build's lib folder,
// ../lib beside this program, or of an installed copy's library folder,
// ../share/vosk/lib).  A folder that already holds a practice's data (any
// *.DB) is refused and left untouched; an existing VOSK15.INI is kept.
//
// --demo adds the demo data (DEMO.h).  check looks a practice's data files
// over (CHECK.h) and export writes its data out (EXPORT.h); both have exit
// statuses of their own.
//
// Exit status: 0 done, 1 refused or failed (the reason is printed), 2 wrong
// arguments.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CHECK.h"
#include "COMPACT.h"
#include "DEMO.h"
#include "EXPORT.h"
#include "PROCESS.h"
#include "PROGINFO.h"
#include "TEXTLIB.h"

namespace {

constexpr const char* kSettingsText = R"(# VOSK15.INI: the settings of this practice folder.
#
# Each setting is a line KEY=VALUE; keys are not case sensitive, and a line
# that starts with # is a comment.  A setting left out (or commented out, as
# below) takes its default, shown after the "=".  A line that cannot be used
# is reported once and ignored.

# Defaults for the city, state and ZIP code of a new client (none: empty).
#CITY=
#STATE=
#ZIP=

# Printer ports Lpt1: .. Lpt3:.  A destination is one of
#   file:PATH      appended to the file PATH
#   device:PATH    written to the device PATH
#   command:ARGS   handed to a program on its standard input, for example
#                  command:lp -d office  (started directly, never through a
#                  shell; double quotes group an argument with blanks)
#   pdf:FOLDER     printed pages rendered to one PDF file per print job
# A port is ready when its destination can be written.
# Default: the file LPT1.PRN (LPT2.PRN, LPT3.PRN) in the practice folder.
#LPT1=file:LPT1.PRN
#LPT2=file:LPT2.PRN
#LPT3=file:LPT3.PRN

# Serial ports Com1: .. Com4:, with the same destinations.
# Default: the file COM1.TXT (COM2.TXT, ...) in the practice folder.
#COM1=file:COM1.TXT
#COM2=file:COM2.TXT
#COM3=file:COM3.TXT
#COM4=file:COM4.TXT

# How many seconds a command: destination may take to take its output and
# end (1 to 86400).  After a second "Printing..." is shown; one that takes
# longer than this is stopped and reported as a printer fault.
#PRINTTIMEOUT=60

# The folder where BUA writes its backup archives and REA finds them:
# relative to the practice folder, or an absolute path.
#BACKUPDIR=BACKUP

# The most invoices the invoice file may hold: Enter Invoices refuses the
# next one with "Invoice file full".  0 for no limit.
#INVOICELIMIT=50
)";

// Kept in upper case, since HasExtension raises only the file name to upper case before comparing.
const char* const kLibraryExtensions[] = {".QSL", ".QFL", ".AFF", ".SCR", ".RPT"};

bool HasExtension(const std::string& name, const char* ext) {
    size_t n = std::strlen(ext);
    return name.size() > n && UpperCased(name.substr(name.size() - n)) == ext;
}

// An empty dir yields the bare name, relative to the current folder, and a dir that ends in a
// slash does not get a second one.
std::string Join(const std::string& dir, const std::string& name) {
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Follows symbolic links, so a link to a folder counts as one. Any failure of stat, not just a
// missing path, gives false.
bool IsDir(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegular(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Names in dir that pass the test, sorted; false when dir cannot be read.
template <class Test>
bool FilesIn(const std::string& dir, Test test, std::vector<std::string>& out) {
    // Emptied before the folder is opened, so a caller that ignores a false result sees an empty
    // list and not the names of an earlier search.
    out.clear();
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return false;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        // The leading dot rules out "." and ".." along with hidden files. The name test comes
        // before IsRegular to spare a stat call for names that do not match.
        if (name[0] != '.' && test(name) && IsRegular(Join(dir, name))) out.push_back(name);
    }
    ::closedir(d);
    // readdir returns names in no particular order; sorting makes the copy order and the name
    // shown in messages repeatable.
    std::sort(out.begin(), out.end());
    return true;
}

// Creates path and the missing folders above it.
bool MakeFolders(const std::string& path, std::string& error) {
    // Each prefix that ends before a slash, and finally the whole path, is created in turn: "a/b"
    // gives "a" and then "a/b". Starting at 1 keeps the leading slash of an absolute path from
    // producing an empty name.
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (IsDir(part)) continue;
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            error = "Could not create the folder " + part + ": " + std::strerror(errno) + ".";
            return false;
        }
    }
    return true;
}

// write may accept fewer bytes than asked, so the loop goes on from where it stopped. An
// interrupted call is repeated, and a result of 0 counts as failure so that the loop cannot spin
// forever.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Writes a file under a temporary name and renames it into place.
bool WriteFile(const std::string& path, const std::string& bytes, std::string& error) {
    std::string temp = path + ".part";
    ::unlink(temp.c_str());  // a leftover of a run that was stopped
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    int e = errno;
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        error = "Could not write " + path + ": " + std::strerror(e) + ".";
    }
    return ok;
}

bool ReadFile(const std::string& path, std::string& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bytes.clear();
    char buf[65536];
    ssize_t n;
    // Reads until read returns 0 at the end of the file, so the size need not be known beforehand.
    while ((n = ::read(fd, buf, sizeof buf)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// A path given relative to this program's folder, or absolute.
std::string InstalledPath(const std::string& path) {
    return !path.empty() && path[0] == '/' ? path : ExecutableDir() + "/" + path;
}

int NewPractice(const std::string& dir, bool demo) {
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        std::printf("%s exists and is not a folder; nothing was done.\n", dir.c_str());
        return 1;
    }
    std::vector<std::string> data;
    if (IsDir(dir)) {
        if (!FilesIn(dir, [](const std::string& n) { return HasExtension(n, ".DB"); }, data)) {
            std::printf("Could not read the folder %s: %s.\n", dir.c_str(), std::strerror(errno));
            return 1;
        }
        if (!data.empty()) {
            std::printf("%s already holds the data of a practice (%s%s); nothing was changed.\n",
                        dir.c_str(), data[0].c_str(), data.size() > 1 ? ", ..." : "");
            return 1;
        }
    }
    std::string error;
    // The files hold social security numbers: the folders made here are
    // their owner's only (0700), and so is every file (0600), unless the
    // user's umask is stricter still.
    ::umask(::umask(0) | 077);
    if (!MakeFolders(dir, error) || !MakeFolders(Join(dir, "BACKUP"), error)) {
        std::printf("%s\n", error.c_str());
        return 1;
    }

    std::string ini = Join(dir, "VOSK15.INI");
    std::vector<std::string> existing;
    FilesIn(dir, [](const std::string& n) { return UpperCased(n) == "VOSK15.INI"; }, existing);
    if (!existing.empty()) {
        std::printf("Kept the settings file %s that was there.\n", Join(dir, existing[0]).c_str());
    } else {
        if (!WriteFile(ini, kSettingsText, error)) {
            std::printf("%s\n", error.c_str());
            return 1;
        }
        std::printf("Wrote %s: every setting explained, all at their defaults.\n",
                    ini.c_str());
    }

    // The build's folder first, then the installed one.
    const std::string places[] = {ExecutableDir() + "/../lib",
                                  InstalledPath(VOSK_INSTALLED_LIBRARY)};
    std::string lib = places[0];
    std::vector<std::string> library;
    for (const std::string& place : places) {
        FilesIn(place,
                [](const std::string& n) {
                    for (const char* ext : kLibraryExtensions)
                        if (HasExtension(n, ext)) return true;
                    return false;
                },
                library);
        lib = place;
        if (!library.empty()) break;
    }
    if (library.empty()) {
        std::printf("No compiled application library was found in %s or %s: the practice has no\n"
                    "screens, forms or reports yet (they are built with the application library).\n",
                    places[0].c_str(), places[1].c_str());
    } else {
        for (const std::string& name : library) {
            std::string bytes;
            if (!ReadFile(Join(lib, name), bytes)) {
                std::printf("Could not read %s: %s.\n", Join(lib, name).c_str(), std::strerror(errno));
                return 1;
            }
            if (!WriteFile(Join(dir, name), bytes, error)) {
                std::printf("%s\n", error.c_str());
                return 1;
            }
        }
        std::printf("Copied the application library (%zu files) from %s.\n", library.size(),
                    lib.c_str());
    }
    if (demo) {
        DemoCounts n;
        if (!WriteDemoData(dir, n, error)) {
            std::printf("%s\n", error.c_str());
            return 1;
        }
        std::printf("Wrote the demo data: %d clients, %d employees, %d returns, %d time sheets "
                    "(%d billed),\n%d invoices (%d printed), %d notes, %d work codes, %d status codes, "
                    "%d return types, %d terms.\n",
                    n.clients, n.employees, n.returns, n.timeSheets, n.billedTimeSheets, n.invoices,
                    n.printedInvoices, n.notes, n.workCodes, n.statusCodes, n.returnTypes, n.terms);
    }
    std::printf("The practice folder %s is ready.\n", dir.c_str());
    return 0;
}

constexpr const char* kUsage =
    "usage: vosk-practice new DIR [--demo]\n"
    "       vosk-practice check DIR\n"
    "       vosk-practice compact DIR\n"
    "       vosk-practice export DIR --csv OUTDIR\n"
    "       vosk-practice export DIR --sqlite FILE\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (AnswerInfoOption(argc, argv, "vosk-practice", kUsage)) return 0;
    if (argc == 3 && std::strcmp(argv[1], "check") == 0) return CheckPractice(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "compact") == 0 && argv[2][0] != '\0') return CompactPractice(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "export") == 0 && argv[2][0] != '\0' && argv[4][0] != '\0') {
        if (std::strcmp(argv[3], "--csv") == 0) return ExportPractice(argv[2], ExportFormat::Csv, argv[4]);
        if (std::strcmp(argv[3], "--sqlite") == 0) return ExportPractice(argv[2], ExportFormat::Sqlite, argv[4]);
        return Usage();
    }
    if (argc < 3 || std::strcmp(argv[1], "new") != 0) return Usage();
    std::string dir;
    bool demo = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--demo") == 0)
            demo = true;
        else if (dir.empty() && argv[i][0] != '\0')
            dir = argv[i];
        else
            return Usage();
    }
    if (dir.empty()) return Usage();
    return NewPractice(dir, demo);
}
