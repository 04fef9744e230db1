// vosk-practice compact DIR: removes the records marked deleted ("!" in the
// status byte) from the data files of a practice folder, so that a file
// with a record limit (the 50 invoices of INVINP.DB) has room again.
//
// A data file is compacted when it has a field layout (NAME.AFF beside
// NAME.DB: the data forms, whose records begin with the status byte) and
// holds at least one deleted record.  The steps:
//   1. every such file is locked exclusively (not waiting); one that another
//      session holds is named and nothing is changed;
//   2. a backup archive of all data files is written, as the backup command
//      writes it; without it nothing is changed;
//   3. each file's live records, in their order, are written under a
//      temporary name, flushed, and renamed over the file only when complete;
//   4. the name index (NAME.NDX) and the quick indexes of the file's indexed
//      fields are removed: record numbers changed, and they are rebuilt (the
//      main program's commands rebuild the name indexes, `vosk-design index`
//      the quick indexes).
// Notes files are left as they are: a kept record keeps its bytes, so the
// note positions it holds stay valid.  Records refer to each other by codes,
// never by record number, so no other file changes.  A partial record at the
// end of a compacted file (never a record) is dropped; a file without
// deleted records is left exactly as it is.
#pragma once
#include <string>

// Compacts the practice folder dir, saying what it does on standard output.
// Exit status: 0 done (also when nothing needed compacting), 1 refused or
// failed (nothing changed, or as the message says).
int CompactPractice(const std::string& dir);
