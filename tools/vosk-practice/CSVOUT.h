// The export's CSV files: one file NAME.csv per table in the output folder.
//
// RFC 4180: a header row of the column names, then a row per record, fields
// separated by commas and rows ended by CR LF; a field holding a comma, a
// double quote, a CR or a LF is put in double quotes, its quotes doubled.
// Text is UTF-8 (a note's lines are joined by LF inside its quoted field),
// whole numbers plain, real numbers the shortest plain decimal that reads
// back to the same double (1234.5, 30.30000114440918), and a Null cell (a
// blank number or date) an empty field.  Each file is written as
// NAME.csv.part, flushed to the disk and renamed into place when its table
// is done.
#pragma once
#include <memory>
#include <string>

#include "EXPORTSINK.h"

std::unique_ptr<ExportSink> CsvSink(const std::string& folder);

// One CSV field of a cell, appended to line.
void AppendCsvField(std::string& line, const Cell& cell);
