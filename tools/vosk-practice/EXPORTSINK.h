// Where the export's tables go: the CSV files (CSVOUT.h) or one SQLite
// database (SQLITEOUT.h).  Every file they write is new and private to its
// owner.  The export hands a sink each table in turn, its
// rows in record order, and then finishes it; a sink writes under temporary
// names and puts its output in place only when it is finished, so that a
// reader never sees half of it.  On false, error says what failed, and the
// export abandons the sink, which leaves nothing behind.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "EXPORTTABLE.h"
#include "FILES.h"

// Makes the file anew, empty and readable by its owner alone (the data hold
// social security numbers); false with errno set when it cannot.
inline bool CreatePrivateFile(const std::string& path) {
    ::unlink(path.c_str());
    const int fd = CountedOpen(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

struct ExportSink {
    virtual ~ExportSink() = default;
    virtual bool Start() = 0;
    virtual bool BeginTable(const Table& table) = 0;
    // The sink may take the cells' contents (they are filled afresh for the
    // next row).
    virtual bool Row(std::vector<Cell>& cells) = 0;
    virtual bool EndTable() = 0;
    // Completes the output (keys, views) and puts it in place; findings
    // about the data met on the way (codes that should be unique and are
    // not) go to damages.
    virtual bool Finish(std::vector<Damage>& damages) = 0;
    // Removes whatever was written so far.
    virtual void Abandon() = 0;
    // Notes about the output that are not about the data (a view left out).
    std::vector<std::string> notes;
    std::string error;
};
