// REA: restores the data files of the practice folder from a backup.
//
//   REA [--wait]
//
// Run in the practice folder.  Lists the archives of the backup folder
// (BACKUPDIR in VOSK15.INI, default BACKUP) newest first, asks which one to
// restore and for a confirmation, saves the current data files as an archive
// of their own, then restores.  Each file is first written under a temporary
// name and checked, and only when all of them are written are they renamed
// over the data files (with the times they had when backed up), so a damaged
// archive, a full disk or a rename that fails leaves the data files as they
// were.  Data files that the backup does not hold are removed (they are in
// the archive saved first), so the folder holds exactly what was backed up.  Archives of the earlier
// format (*.BUA) are listed and restored as well.  --wait: waits for Enter
// before ending when run in a terminal.
//
// Exit status: 0 restored, or the user chose not to; 1 nothing was restored
// because of a problem (the reason is printed); 2 wrong arguments.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ARCHIVE.h"
#include "FILES.h"
#include "JOURNAL.h"
#include "PROGINFO.h"
#include "TEXTLIB.h"

namespace {

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One line of standard input without its line end; false at the end of input.
bool ReadLine(std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::getchar()) != EOF) {
        any = true;
        if (c == '\n') break;
        if (c != '\r') line += static_cast<char>(c);
    }
    // Blanks around an answer do not count.
    size_t b = line.find_first_not_of(" \t"), e = line.find_last_not_of(" \t");
    line = b == std::string::npos ? std::string() : line.substr(b, e - b + 1);
    return any;
}

std::string Plural(size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

void ShowList(const std::string& folder, const std::vector<ArchiveInfo>& archives) {
    std::printf("Backups in %s, newest first:\n\n", folder.c_str());
    for (size_t i = 0; i < archives.size(); ++i) {
        const ArchiveInfo& a = archives[i];
        std::string files = a.damaged ? "" : Plural(a.files.size(), "file");
        std::printf("  %3zu  %-19s  %-9s  %s\n", i + 1, StampText(a.stamp).c_str(), files.c_str(),
                    BaseName(a.path).c_str());
        // What is said of a backup goes on a line of its own, under its date,
        // so that the list stays within 80 columns.
        if (a.damaged)
            std::printf("       (damaged: %s)\n", a.problem.c_str());
        else if (!a.note.empty())
            std::printf("       (%s)\n", a.note.c_str());
    }
    std::printf("\n");
}

enum class Answer { Chosen, None, EndOfInput };

Answer ChooseArchive(const std::vector<ArchiveInfo>& archives, size_t& chosen) {
    for (;;) {
        std::printf("Number of the backup to restore (Enter for none): ");
        std::fflush(stdout);
        std::string line;
        if (!ReadLine(line)) {
            std::printf("\n");
            return Answer::EndOfInput;
        }
        if (line.empty()) return Answer::None;
        char* end = nullptr;
        unsigned long n = std::strtoul(line.c_str(), &end, 10);
        if (end == line.c_str() || *end != '\0' || n < 1 || n > archives.size() ||
            line[0] == '-' || line[0] == '+') {
            std::printf("There is no backup number \"%s\".\n", line.c_str());
            continue;
        }
        const ArchiveInfo& a = archives[n - 1];
        if (a.damaged) {
            std::printf("Backup %lu is damaged (%s) and cannot be restored.\n", n, a.problem.c_str());
            continue;
        }
        std::string error;
        if (!VerifyArchive(a.path, error)) {
            std::printf("%s It cannot be restored.\n", error.c_str());
            continue;
        }
        chosen = n - 1;
        return Answer::Chosen;
    }
}

Answer Confirm(const ArchiveInfo& a) {
    for (;;) {
        // Each line of the question fits in 80 columns, so the date and time
        // of the backup stay together on one line.
        std::printf("Restore the backup of %s (%s)?\n"
                    "The current data files are saved in a backup first, then replaced. (Y/N): ",
                    StampText(a.stamp).c_str(), Plural(a.files.size(), "file").c_str());
        std::fflush(stdout);
        std::string line;
        if (!ReadLine(line)) {
            std::printf("\n");
            return Answer::EndOfInput;
        }
        std::string u = UpperCased(line);
        if (u == "Y" || u == "YES") return Answer::Chosen;
        if (u == "N" || u == "NO" || u.empty()) return Answer::None;
    }
}

// Every file the restore replaces or removes is locked for the rest of the
// run; one that a command of VOSK15 has open elsewhere stops the restore
// before anything is changed.  False (with the message printed) when one is
// in use.
bool LockDataFiles(const ArchiveInfo& a, const std::vector<std::string>& current) {
    std::vector<std::string> touched = current;
    for (const ArchiveFile& f : a.files) touched.push_back(ResolveName(f.name));
    std::vector<std::string> locked;
    for (const std::string& name : touched) {
        if (FileExists(name) == 0) continue;
        // One lock a file: a second one of this process would meet the first.
        bool seen = false;
        for (const std::string& l : locked) seen = seen || UpperCased(l) == UpperCased(name);
        if (seen) continue;
        locked.push_back(name);
        int handle = -1;
        FileOpenRead(name, handle);
        if (handle < 0 || FileLock(handle) == 0) {
            std::printf("%s is in use by someone else working in the practice.\n"
                        "Try again when they have left the program's commands.\n"
                        "Nothing was restored.\n",
                        name.c_str());
            CloseAllFiles();
            return false;
        }
    }
    return true;
}

// The one step that changes the practice folder: saves the current data
// files as an archive of their own in folder, writes the files of the
// archive a (already checked whole) under temporary names, and only when all
// are written renames them over the data files and removes the data files
// the backup does not hold.  Returns the exit status.
int ReplaceDataFiles(const ArchiveInfo& a, const std::string& folder) {
    std::string error;
    // First the files as they are now, in an archive of their own.
    std::vector<std::string> current;
    if (!ListDataFiles(".", current, error)) {
        std::printf("%s\nNothing was restored.\n", error.c_str());
        return 1;
    }
    if (!LockDataFiles(a, current)) return 1;
    std::string saved;
    if (!current.empty()) {
        uint64_t bytes = 0;
        std::string note = "saved before restoring " + BaseName(a.path);
        if (!WriteArchive(".", current, folder, NowStamp(), note, saved, bytes, error)) {
            std::printf("Could not save the current data files first.\n%s\nNothing was restored.\n",
                        error.c_str());
            return 1;
        }
        std::printf("Saved the current data files in %s.\n", saved.c_str());
    }

    // What is renamed and kept is what was read and written now.
    ArchiveInfo restored;
    std::vector<std::string> temporaries;
    if (!ExtractArchive(a.path, ".", restored, temporaries, error)) {
        std::printf("%s\nNothing was restored; the data files are as they were.\n", error.c_str());
        return 1;
    }
    // Each data file about to be replaced keeps a second name (a hard link,
    // .REA-NAME.old) until all are replaced, so that a rename failing half
    // way can put back the files replaced before it and remove those the
    // backup added: the folder is then as it was.
    std::vector<std::string> targets, keeps;
    bool canUndo = true;
    for (const ArchiveFile& f : restored.files) {
        // An existing file that differs only in case is the one replaced.
        std::string target = ResolveName(f.name);
        std::string keep;
        struct stat st;
        // The file put back keeps the mode of the one it replaces (a new one
        // stays its owner's only, as it was made).
        const std::string& temporary = temporaries[targets.size()];  // this file's
        if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::chmod(temporary.c_str(), st.st_mode & 07777);
        if (::lstat(target.c_str(), &st) == 0) {
            keep = ".REA-" + BaseName(target) + ".old";
            ::unlink(keep.c_str());
            if (::link(target.c_str(), keep.c_str()) != 0) {
                canUndo = false;
                keep.clear();
            }
        }
        targets.push_back(target);
        keeps.push_back(keep);
    }
    auto dropKeeps = [&] {
        for (const std::string& k : keeps)
            if (!k.empty()) ::unlink(k.c_str());
    };
    for (size_t i = 0; i < targets.size(); ++i) {
        if (CountedRename(temporaries[i].c_str(), targets[i].c_str()) == 0) continue;
        std::string why = Reason(errno);
        for (size_t j = i; j < temporaries.size(); ++j) ::unlink(temporaries[j].c_str());
        bool undone = canUndo;
        for (size_t j = 0; undone && j < i; ++j) {
            bool back = keeps[j].empty() ? ::unlink(targets[j].c_str()) == 0
                                         : CountedRename(keeps[j].c_str(), targets[j].c_str()) == 0;
            if (back) keeps[j].clear();
            undone = undone && back;
        }
        dropKeeps();
        SyncFolder(".");
        std::printf("Could not replace %s: %s.\n", targets[i].c_str(), why.c_str());
        if (undone) {
            std::printf("Nothing was restored; the data files are as they were.\n");
        } else {
            std::printf("The restore is incomplete.");
            if (!saved.empty()) std::printf(" The data files as they were are in %s.", saved.c_str());
            std::printf("\n");
        }
        return 1;
    }
    dropKeeps();
    for (const std::string& name : current) {
        bool kept = false;
        for (const ArchiveFile& f : restored.files)
            if (UpperCased(f.name) == UpperCased(name)) kept = true;
        if (kept) continue;
        if (::unlink(name.c_str()) == 0)
            std::printf("Removed %s: the backup does not hold it (it is kept in %s).\n", name.c_str(),
                        saved.c_str());
    }
    SyncFolder(".");
    std::printf("Restored %s from %s:\n", Plural(restored.files.size(), "data file").c_str(),
                a.path.c_str());
    for (const ArchiveFile& f : restored.files) std::printf("  %s\n", f.name.c_str());
    return 0;
}

int Restore() {
    // A save cut off part way is undone first: undone later, it would put
    // its old bytes into the restored files.
    const std::string left = UndoLeftWriteGroups();
    if (!left.empty()) {
        std::printf("%s\nNothing was restored.\n", left.c_str());
        return 1;
    }
    std::string folder = BackupFolder();
    std::vector<ArchiveInfo> archives;
    std::string error;
    if (!ListArchives(folder, archives, error)) {
        std::printf("%s\nNothing was restored.\n", error.c_str());
        return 1;
    }
    if (archives.empty()) {
        std::printf("There are no backups in %s.\nNothing was restored.\n", folder.c_str());
        return 1;
    }
    ShowList(folder, archives);
    size_t chosen = 0;
    Answer answer = ChooseArchive(archives, chosen);
    if (answer != Answer::Chosen) {
        std::printf("Nothing was restored.\n");
        return answer == Answer::None ? 0 : 1;
    }
    const ArchiveInfo& a = archives[chosen];
    answer = Confirm(a);
    if (answer != Answer::Chosen) {
        std::printf("Nothing was restored.\n");
        return answer == Answer::None ? 0 : 1;
    }

    return ReplaceDataFiles(a, folder);
}

}  // namespace

int main(int argc, char** argv) {
    if (AnswerInfoOption(argc, argv, "REA", "usage: REA [--wait]\nLists the backup archives of the practice in the current folder, and restores the\none chosen after saving the current data files.  --wait waits for Enter at the end.\n")) return 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--wait") != 0) {
            std::fprintf(stderr, "usage: REA [--wait]\n");
            return 2;
        }
    }
    int status = Restore();
    std::fflush(stdout);
    PauseIfAsked(argc, argv);
    return status;
}
