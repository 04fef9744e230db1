// The export's SQLite database: one file holding a table per data file.
//
// Each table is named like its data file's form ("CLIENT") and has the
// columns of the CSV files, with RECORD_NO as its integer primary key; whole
// numbers are INTEGER, real numbers REAL (the stored doubles exactly), text
// and dates (YYYY-MM-DD) TEXT, and blank numbers and dates NULL.  Rows are
// inserted by prepared statements, a few thousand at a time into a database
// in memory by threads side by side, and each of these is copied whole into
// the file in record order; the keys, indexes and views are made after all
// rows are in, in one transaction.
//
// Keys: the codes the programs keep unique (a client's account, an
// employee's number, a return's number, the codes of the code tables) get a
// unique index over the records not marked deleted whose code is not empty;
// when two such records share a code, each second one is reported and the
// index is left out.  Every code that names another record (a return's
// account, a time sheet's return and employee, an invoice's return) and
// every key gets an ordinary index, for look-ups.
//
// Views, over the records not marked deleted:
//   UNBILLED_TIME      per return, its time sheets not yet billed: the
//                      return, its client, how many sheets, hours, amount
//   OPEN_RETURNS       the returns without a date done, by due date, with the
//                      client's name and phone and the status's meaning
//   INVOICES_BY_MONTH  per month of the invoice date: how many, the amounts,
//                      the totals, and how many are not printed yet
// A key or view whose table or column the library's forms do not have is
// left out, with a note.
//
// The database is written as FILE.part beside FILE (without the system's
// own journal: the file is new, and a failed export removes it), flushed to
// the disk, and renamed over FILE when it is complete.
#pragma once
#include <memory>
#include <string>

#include "EXPORTSINK.h"

std::unique_ptr<ExportSink> SqliteSink(const std::string& file);
