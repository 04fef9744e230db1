// The export of a practice's data; see EXPORT.h for the contract.
#include "EXPORT.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "CSVOUT.h"
#include "EXPORTROWS.h"
#include "EXPORTTABLE.h"
#include "FILES.h"
#include "FORMLIB.h"
#include "SNAPSHOT.h"
#include "SQLITEOUT.h"
#include "TEXTLIB.h"

namespace {

constexpr const char* kLibrary = "VOSK15.QSL";

// The practice's data files in the order an office thinks of them.
const char* const kKnownFiles[] = {"CLIENT", "EMPLOY",  "RETINP", "TIMESH",  "INVINP", "WORKCO",
                                   "INVTERM", "STATUS", "RETTYPE", "COMPINF", "RETNUM", "STATUSCH"};

// Has to run before ExportPractice changes into the practice folder, because a relative output
// path would otherwise be resolved against that folder. An absolute path comes back as given, and
// so does a relative one when the current directory cannot be read.
std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char here[4096];
    if (::getcwd(here, sizeof here) == nullptr) return path;
    return std::string(here) + "/" + path;
}

// Expects a path with a slash in it, as Absolute normally gives. "/a/b.db" yields "/a"; for
// "/b.db" the slash is at 0, where the substring would be empty, so the root is returned instead.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Compares device and inode rather than text, so a symbolic link or another spelling of the path
// still counts as the same folder. A path that cannot be looked up counts as different.
bool SameFolder(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Where the output goes, checked (and the CSV folder made) before anything
// is read; empty error when it may be written.
std::string CheckOutput(const std::string& dir, ExportFormat format, const std::string& output) {
    struct stat st;
    std::string folder = output;
    if (format == ExportFormat::Csv) {
        // An existing path passes here whatever it is; a plain file is caught by the next check. A
        // new folder gets mode 0700, so only its owner can read the exported client data.
        if (::stat(output.c_str(), &st) != 0 && ::mkdir(output.c_str(), 0700) != 0)
            return "Could not make the folder " + output + ": " + std::strerror(errno) + ".";
        if (::stat(output.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return output + " is not a folder.";
    } else {
        if (::stat(output.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return output + " is a folder.";
        // The database itself need not exist yet, so the folder that will hold it is what gets
        // checked and compared with the practice.
        folder = FolderOf(output);
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return "There is no folder " + folder + " to write " + output + " in.";
    }
    if (SameFolder(folder, dir))
        return "The export goes beside the practice, not into its folder " + dir + ": give another place.";
    return {};
}

// The tables to export: the known files, then every other NAME.DB of the
// folder that the library has a form for.
std::vector<Table> Tables(std::vector<std::string>& notes) {
    std::vector<Table> tables;
    std::vector<std::string> names(std::begin(kKnownFiles), std::end(kKnownFiles));
    for (const std::string& n : ListFiles("*")) {
        std::string upper = n;
        UpperCase(upper);
        // The length test comes first because size() - 3 is unsigned and would wrap on a shorter
        // name. "extra.db" passes as "EXTRA.DB" and gives the form name "EXTRA".
        if (upper.size() <= 3 || upper.compare(upper.size() - 3, 3, ".DB") != 0) continue;
        const std::string form = upper.substr(0, upper.size() - 3);
        if (form.empty() || form.size() > 8 || form.find_first_of("./\\*? ") != std::string::npos) continue;
        bool known = false;
        // The search covers names added by this loop too, so two files whose names differ only in
        // case give one table.
        for (const std::string& k : names) known = known || k == form;
        if (!known && LibraryFormSize(kLibrary, form) > 0) names.push_back(form);
    }
    SetDosError(0);
    for (const std::string& form : names) {
        Table t;
        // A form that cannot be loaded costs only its own table. It becomes a note, not a damage,
        // so it leaves the exit status alone.
        if (LoadTable(kLibrary, form, t))
            tables.push_back(std::move(t));
        else
            notes.push_back(form + ".DB: the library has no usable form " + form + "; not exported");
    }
    return tables;
}

// The progress line, on standard error while it is a terminal.
struct Progress {
    bool shown = isatty(STDERR_FILENO) != 0;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    bool drawn = false;

    void Show(const std::string& file, int64_t done, int64_t of) {
        // The clock is read only when the count is a multiple of 4096, which keeps the cost per
        // record low; the 200 ms test below then limits how often the line is redrawn.
        if (!shown || (done & 4095) != 0) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last < std::chrono::milliseconds(200)) return;
        last = now;
        // The carriage return goes back to the start of the line and the escape sequence erases
        // what a longer earlier text left behind.
        std::fprintf(stderr, "\r%s: %lld of %lld records\033[K", file.c_str(), static_cast<long long>(done),
                     static_cast<long long>(of));
        drawn = true;
    }
    // A last step without a count (the keys and views of the database).
    void Note(const char* text) {
        // Silent unless a count was drawn before, so a quick export does not flash a lone message.
        if (!shown || !drawn) return;
        std::fprintf(stderr, "\r%s\033[K", text);
    }
    void Clear() {
        if (drawn) std::fputs("\r\033[K", stderr);
        drawn = false;
    }
};

// What a run gathers for the closing report. Damages turn the exit status into 1; notes are only
// printed.
struct Outcome {
    std::vector<Damage> damages;
    std::vector<std::string> notes;
    int64_t records = 0;
    int files = 0;
};

bool WriteTables(std::vector<Table>& tables, ExportSink& sink, Outcome& out) {
    // A view of every file, held under the locks until the rows are written.
    std::vector<FileCopy> copies;
    // Positions are kept instead of pointers because copies may move its elements as it grows. If
    // the first table has a memo field, its data is at 0 and its notes at 1, and the next table's
    // data is at 2. SIZE_MAX marks a table without notes.
    std::vector<size_t> dataAt(tables.size()), notesAt(tables.size(), SIZE_MAX);
    for (size_t i = 0; i < tables.size(); ++i) {
        dataAt[i] = copies.size();
        copies.emplace_back().name = tables[i].DataName();
        if (tables[i].memoField != 0) {
            notesAt[i] = copies.size();
            copies.emplace_back().name = tables[i].NotesName();
        }
    }
    // All files are opened in one call, before any row is written, so that the tables are read as
    // one view of the practice.
    OpenUnderSharedLocks(copies);
    for (const FileCopy& c : copies) {
        // An absent file is no damage; its table is still written, from empty data. Record 0 means
        // the file as a whole, and the report then prints no record number.
        if (c.present && !c.readable) out.damages.push_back({c.name, 0, "could not be read: " + c.error});
        if (!c.unlocked.empty())
            out.notes.push_back(c.name + ": " + c.unlocked + "; read without the lock, whole records as they stood");
    }
    Progress progress;
    static const FileCopy kNone;
    bool ok = true;
    for (size_t i = 0; i < tables.size() && ok; ++i) {
        Table& t = tables[i];
        const FileCopy& data = copies[dataAt[i]];
        const FileCopy& notes = notesAt[i] == SIZE_MAX ? kNone : copies[notesAt[i]];
        if (notes.present && !notes.readable)
            out.damages.push_back({t.DataName(), 0, "its notes could not be read; every note is exported empty"});
        const std::string name = t.DataName();
        // The first step to fail skips the rest and ends the loop through ok. There is no early
        // return, so the files are still released and the progress line cleared.
        ok = sink.BeginTable(t) &&
             WriteTableRows(t, data.bytes, notes.bytes, notes.readable, sink,
                            [&](int64_t done, int64_t of) { progress.Show(name, done, of); }, out.damages) &&
             sink.EndTable();
        out.records += RecordsIn(t, data.bytes);
        if (data.present) ++out.files;
    }
    // The rows are written by now, so other users need not wait on the locks while the output is
    // finished.
    ReleaseFiles(copies);
    progress.Note("Finishing the output...");
    ok = ok && sink.Finish(out.damages);
    progress.Clear();
    return ok;
}

}  // namespace

// Returns 0 for an export without damages, 1 when it was completed but damages were reported, and
// 2 when it was not completed. The working directory is changed for the duration and restored at
// the end.
int ExportPractice(const std::string& dir, ExportFormat format, const std::string& given) {
    const std::string output = Absolute(given);
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "%s: the folder cannot be read: %s. Nothing was exported.\n", dir.c_str(),
                     std::strerror(errno != 0 ? errno : ENOTDIR));
        return 2;
    }
    // Checked before the change of directory, since dir may itself be relative and is looked up
    // again here.
    const std::string problem = CheckOutput(dir, format, output);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s Nothing was exported.\n", problem.c_str());
        return 2;
    }
    char here[4096];
    const bool haveHere = ::getcwd(here, sizeof here) != nullptr;
    if (::chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "%s: the folder cannot be read: %s. Nothing was exported.\n", dir.c_str(),
                     std::strerror(errno));
        return 2;
    }
    // Stays 2 unless the export runs to its end, so the failing branches need not set it.
    int status = 2;
    if (FileExists(kLibrary) == 0 || LibraryFormSize(kLibrary, "CLIENT") <= 0) {
        std::fprintf(stderr, "%s: there is no usable compiled library %s, so the records cannot be read. "
                     "Nothing was exported.\n", dir.c_str(), kLibrary);
    } else {
        Outcome out;
        std::vector<Table> tables = Tables(out.notes);
        std::unique_ptr<ExportSink> sink = format == ExportFormat::Csv ? CsvSink(output) : SqliteSink(output);
        // Tables are written only after a successful Start. Either failure leads to Abandon, and
        // the message comes from the sink's own error text.
        if (!sink->Start() || !WriteTables(tables, *sink, out)) {
            sink->Abandon();
            std::fprintf(stderr, "%s The export stopped there%s.\n", sink->error.c_str(),
                         format == ExportFormat::Csv ? "; the files finished before stay, none is half written"
                                                     : "; no database was written");
        } else {
            for (const std::string& n : out.notes) std::fprintf(stderr, "%s\n", n.c_str());
            for (const std::string& n : sink->notes) std::fprintf(stderr, "%s\n", n.c_str());
            for (const Damage& d : out.damages) {
                if (d.record > 0)
                    std::fprintf(stderr, "%s record %lld: %s\n", d.file.c_str(), static_cast<long long>(d.record),
                                 d.what.c_str());
                else
                    std::fprintf(stderr, "%s: %s\n", d.file.c_str(), d.what.c_str());
            }
            const size_t n = out.damages.size();
            // The text built for the damage count is a temporary that lives until the whole printf
            // call ends, so its c_str() is valid while printing.
            std::printf("%s: %lld records of %d data files exported to %s%s.\n", dir.c_str(),
                        static_cast<long long>(out.records), out.files, output.c_str(),
                        n == 0 ? ""
                               : (", " + std::to_string(n) + (n == 1 ? " damage" : " damages") +
                                  " reported")
                                     .c_str());
            status = n == 0 ? 0 : 1;
        }
    }
    CloseAllFiles();
    SetDosError(0);
    // Failing to get back to the starting directory turns a 0 into 2, but a 1 for reported damages
    // is kept.
    if (haveHere && ::chdir(here) != 0 && status == 0) status = 2;
    return status;
}
