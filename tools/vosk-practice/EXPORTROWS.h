// The rows of one table on their way from its data file to a sink.
//
// The records are turned into cells (RecordCells) a batch at a time by up
// to four threads of their own, each with every so-many batch of the file
// and its own copy of the table, while the calling thread hands the batches
// before to the sink.  At most a few batches a thread are converted ahead;
// either side sleeps while it has to wait for the other.  Rows reach the
// sink in record order, and the damage found comes back in record order too.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "EXPORTSINK.h"
#include "EXPORTTABLE.h"

// The records of a data file of these bytes: its whole records and a cut
// last one.
int64_t RecordsIn(const Table& table, std::string_view bytes);

// Hands every record of bytes to the sink as a row; progress(done, of)
// after each.  notes: the notes file (notesReadable false when it is not
// there or could not be read).  False when the sink failed (its error says
// why); the rows after it are not converted.
bool WriteTableRows(Table& table, std::string_view bytes, std::string_view notes, bool notesReadable, ExportSink& sink,
                    const std::function<void(int64_t, int64_t)>& progress, std::vector<Damage>& damages);
