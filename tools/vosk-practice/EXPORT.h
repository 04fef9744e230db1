// The export of a practice's data: vosk-practice export DIR --csv OUTDIR
// and vosk-practice export DIR --sqlite FILE.
//
// Exports the data files of the practice in dir, each laid out by its form
// in the folder's compiled library (EXPORTTABLE.h): the clients, employees,
// returns, time sheets, invoices, the code tables, the company record, the
// return-number record and the status-change log (each of these even when
// its file is missing, then without rows), and any other NAME.DB for which
// the library has a form NAME.  --csv writes OUTDIR/NAME.csv for each
// (CSVOUT.h; OUTDIR is made when missing), --sqlite one database FILE
// (SQLITEOUT.h).  The output may not lie in the practice folder itself.
//
// The practice is only read, every file under a shared lock (SNAPSHOT.h);
// not one of its bytes changes.  Damage is exported as far as it can be read
// and reported on standard error, one line each, as the checker words them:
//   FILE record N: what is wrong
//   FILE: what is wrong                    (the whole file)
// A file read without its lock is said there too.  Standard output gets one
// summary line; standard error shows the progress while it is a terminal.
//
// Returns the exit status: 0 exported, no damage; 1 exported, with damage
// reported; 2 nothing exported (the folder or its library cannot be read,
// the output cannot be written).
#pragma once
#include <string>

enum class ExportFormat { Csv, Sqlite };

int ExportPractice(const std::string& dir, ExportFormat format, const std::string& output);
