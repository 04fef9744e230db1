// BUA: backs up the data files of the practice folder.
//
//   BUA [--wait]
//
// Run in the practice folder.  Writes every data file (*.DB, *.NOT, *.NDX)
// into one dated archive, VOSK-YYYYMMDD-HHMMSS.tar.gz, in the backup folder
// (BACKUPDIR in VOSK15.INI, default BACKUP; created when only its last part
// is missing).  Says what it wrote, or why it wrote nothing.  --wait: waits
// for Enter before ending when run in a terminal (the main program asks for
// this so that the report stays readable).
//
// Exit status: 0 done, 1 nothing was backed up (the reason is printed),
// 2 wrong arguments.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ARCHIVE.h"
#include "JOURNAL.h"
#include "PROGINFO.h"
#include "SETTINGS.h"

namespace {

std::string CurrentFolder() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string(".");
}

// The backup folder, created when only its last part is missing.
bool PrepareFolder(const std::string& folder, std::string& error) {
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        error = "The backup folder " + folder + " is not a folder.";
        return false;
    }
    if (errno == ENOENT && ::mkdir(folder.c_str(), 0755) == 0) {
        std::printf("Created the backup folder %s.\n", folder.c_str());
        return true;
    }
    int e = errno;
    error = "The backup folder " + folder + " does not exist and could not be created: " +
            Reason(e) + ".";
    return false;
}

int Backup() {
    std::string folder = BackupFolder();
    for (const std::string& w : SettingsWarnings()) std::printf("Note: %s\n", w.c_str());
    // A save cut off part way is undone first, so that no archive holds
    // half of one.
    const std::string left = UndoLeftWriteGroups();
    if (!left.empty()) {
        std::printf("%s\nNothing was backed up.\n", left.c_str());
        return 1;
    }
    std::string error;
    if (!PrepareFolder(folder, error)) {
        std::printf("%s\nNothing was backed up.\n", error.c_str());
        return 1;
    }
    std::vector<std::string> names, links;
    if (!ListDataFiles(".", names, error, &links)) {
        std::printf("%s\nNothing was backed up.\n", error.c_str());
        return 1;
    }
    for (const std::string& n : links)
        std::printf("%s is a symbolic link, not a file of the practice: it is not backed up.\n", n.c_str());
    if (names.empty()) {
        std::printf("There are no data files (*.DB, *.NOT, *.NDX) in %s to back up.\n",
                    CurrentFolder().c_str());
        return 1;
    }
    std::string written;
    uint64_t bytes = 0;
    if (!WriteArchive(".", names, folder, NowStamp(), "", written, bytes, error)) {
        std::printf("%s\nNothing was backed up.\n", error.c_str());
        return 1;
    }
    std::printf("Backed up %zu data file%s (%llu bytes) of %s:\n", names.size(),
                names.size() == 1 ? "" : "s", static_cast<unsigned long long>(bytes),
                CurrentFolder().c_str());
    for (const std::string& n : names) std::printf("  %s\n", n.c_str());
    std::printf("The backup is %s.\n", written.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (AnswerInfoOption(argc, argv, "BUA", "usage: BUA [--wait]\nWrites every data file of the practice in the current folder into a dated\nbackup archive (.tar.gz) in its backup folder.  --wait waits for Enter at the end.\n")) return 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--wait") != 0) {
            std::fprintf(stderr, "usage: BUA [--wait]\n");
            return 2;
        }
    }
    int status = Backup();
    std::fflush(stdout);
    PauseIfAsked(argc, argv);
    return status;
}
