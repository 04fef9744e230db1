// The data files of a practice as tables of typed cells, for the export.
//
// A table is laid out by the data file's form in the folder's compiled form
// library: one column per stored field, in field order, named by the field's
// name and typed by its type, so a field added to a form becomes a column
// with no change here.  Before the fields come the record number
// (RECORD_NO) and, for a file whose records start with the status byte, the
// deleted mark (IS_DELETED: "Y" when the report program wrote "!" there, else
// "N"); the status byte itself is no column.  Buttons store nothing and have
// no column, and of the notes only the first Memo field is stored, as the
// programs store it.
//
// Cells, by the field's type:
//   text types          the stored text, trailing blanks dropped, code page
//                       437 turned into UTF-8
//   Phone, social security number, ZIP+4
//                       as the form shows them ("(503) 555-0112"); empty when
//                       no digit is stored, a ZIP without its last four as its
//                       first five
//   Integer, Long       the whole number; Null for the blank marker
//   Double, Money       the stored double; Null for the blank marker (and for
//                       bytes that are no number, which the form shows blank)
//   Single              the shortest decimal that reads back to the stored
//                       single-precision value (2.75, 0.1), as a double
//   Date, DateDMY       YYYY-MM-DD by the programs' own calendar; Null for the
//                       blank marker
//   Memo                the note's text, its lines joined by line feeds
//
// Damage is never fatal: a cut last record gives the fields wholly inside it
// and Null for the rest; a note position outside the notes file gives an
// empty note, a note longer than the file the part that is there; a day
// number that is no date gives Null.  Each is reported as a Damage with the
// record's number.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FORMTYPES.h"

enum class CellKind { Null, Integer, Real, Text };

struct Cell {
    CellKind kind = CellKind::Null;
    int64_t integer = 0;
    double real = 0;
    std::string text;  // UTF-8
};

// How a column is kept: whole numbers, real numbers, or text (dates as ISO
// text).
enum class ColumnKind { Integer, Real, Text };

struct Column {
    std::string name;
    ColumnKind kind = ColumnKind::Text;
    int field = 0;  // index in the form's field table; kRecordNumber, kDeletedMark
};
constexpr int kRecordNumber = 0, kDeletedMark = -1;
inline constexpr const char* kRecordNumberName = "RECORD_NO";
inline constexpr const char* kDeletedName = "IS_DELETED";

struct Damage {
    std::string file;    // "CLIENT.DB"
    int64_t record = 0;  // from 1; 0 for the whole file
    std::string what;
};

struct Table {
    std::string form;  // "CLIENT"
    int recordLength = 0;
    bool statusByte = false;  // byte 0 is the report program's status byte
    int memoField = 0;        // the stored Memo field, 0 none
    FieldTable fields;
    FieldStrings strings;     // the form's strings, for its own display rules
    std::vector<Column> columns;

    std::string DataName() const { return form + ".DB"; }
    std::string NotesName() const { return form + ".NOT"; }
};

// Loads the form NAME of the library in the current folder; false when it
// has none, or none with a record.
bool LoadTable(const std::string& library, const std::string& form, Table& table);

// The column of a field by its name, -1 when the table has none.
int ColumnNamed(const Table& table, std::string_view name);

// The cells of record number k (record may be shorter than the record
// length when the file is cut).  notes: the whole notes file; notesPresent
// false when there is none.  Damage found is appended to damages.
void RecordCells(Table& table, int64_t k, std::string_view record, std::string_view notes, bool notesPresent,
                 std::vector<Cell>& cells, std::vector<Damage>& damages);

// YYYY-MM-DD of a day number, empty when it is no date.
std::string IsoDate(int days);
