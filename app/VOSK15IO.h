// Record files and the data-entry command loop.
//
// A data-entry command edits one data file NAME.DB through the library form
// NAME (and, when the form has a Memo field, keeps the notes in NAME.NOT).
// Every such command runs on one driver, RunDataEntry: the command gives a
// DataEntryCommand (its form, and callbacks for its start, its keys, the
// checks of the fields it watches and its end) and the driver does the rest:
//
//   open     OpenDataForm: the opening picture, the form's screen, the form
//            loaded, NAME.DB (and NAME.NOT) opened and locked, a blank record;
//   loop     EditForm one key at a time; F2, F3, F4, F5, F10 run the
//            command's handler (defaults: F2 NewRecord, F3 SaveRecord,
//            F4 RetrieveRecord, F5 and F10 nothing); when the cursor has left
//            a field, fieldLeft(form, field) runs (the check reads
//            form.state.Changed itself); before a key handler runs, the field
//            the cursor is on gets the same check when it was changed, and a
//            check that refuses (it sets Action to 1) drops the key, so no
//            save skips the check of the field it was typed in; in a
//            pass where a key handler ran, no field-left check follows it
//            (the handler has restarted the form or dealt with the field);
//   end      Esc: atEnd, then every file of the command is flushed and
//            closed (a flush that fails is a file error, shown and logged
//            by the error handler).  Esc never asks to save.
//
// Files a command writes are locked (flock, exclusive, without waiting) for
// as long as it has them open: the data and notes file by the driver, any
// other file (a name index) through OpenWrittenFile.  A file held by another
// session shows "INUSE" naming it, closes everything and returns to the main
// menu before anything is written.  Files only read (OpenReadFile) take no
// lock and are read in whole records.  A lock belongs to one open of a
// file: a command must not open one file twice for writing (its second
// lock would meet its first); a second handle on its own data file is an
// OpenReadFile.  Forms are one page (one library form and its screen).
//
// File failures are thrown as VoskError (VOSKDLG.h) with their error number:
// a record number of 0 or less is 63, a record or note past the end of its
// file 62, and so on; the spine's error handler takes them.  ReturnToMainMenu
// (VOSKS152.h) ends a command that cannot go on (a full table).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FILES.h"
#include "FORMTYPES.h"

// Key codes handed back by the form editor.
namespace Keys {
constexpr int F2 = -60, F3 = -61, F4 = -62, F5 = -63, F10 = -68, Esc = 27;
}

// A limit on the records one command may add (work codes, invoices): the
// count taken at the start of the command and raised by each save; the save
// that would raise it above most is refused.
struct SaveLimit {
    int most = 0;    // 0: no limit
    int count = 0;   // set by the command at its start
    std::string screen;       // what the refusal shows
    bool choiceScreen = true; // a choice screen; else a library screen and any key
};

// The data-entry command in progress: its form, its files and its counts.
struct DataForm {
    std::string name;       // the form and data file name, "CLIENT"
    FieldTable table;       // table[0] is the header: FieldCount, RecordLength
    FieldStrings strings;   // strings[0][0] is the RecordBuffer
    FormState state;
    RecordFile data;        // NAME.DB, locked
    int notes = -1;         // handle of NAME.NOT (locked), -1 without a Memo field
    int memoField = 0;      // the first Memo field, 0 none
    int32_t RecordCount = 0;    // whole records in NAME.DB
    int32_t CurrentRecord = 1;  // where the next save writes
    SaveLimit limit;
    // The command's own save, used by F3 and by AskToSave (set by the driver).
    std::function<void(DataForm&)> save;

    int FieldCount() const { return table.empty() ? 0 : table[0].FieldCount(); }
    int RecordLength() const { return table.empty() ? 0 : table[0].RecordLength(); }
    std::string& Buffer() { return strings[0][kValueText]; }
    std::string& Text(int field) { return strings[static_cast<size_t>(field)][kValueText]; }
    const FieldInfo& Field(int field) const { return table[static_cast<size_t>(field)]; }
};

// The shared Action word of the menu and the form editor (1 restarts the
// form on the next EditForm call: every field text is drawn again).
int& Action();

// ---- The record operations ---------------------------------------------------------

// Opens NAME.DB (record length from the form) and, when the form has a Memo
// field, NAME.NOT; missing files are created empty.  Both are locked.
void OpenDataFile(DataForm& form, const std::string& name);
// Reads record n into the RecordBuffer and the note of the first Memo field
// into its text.  The other field texts are made by LoadFields.
void ReadRecord(DataForm& form, int32_t n);
// Stores the first Memo field's text in the notes file (a note that fits
// where the old one was, or the last one in the file, is rewritten in place;
// otherwise it is appended; an empty note is position 0), puts its position
// into the RecordBuffer and writes the RecordBuffer as record n, in one write.
void WriteRecord(DataForm& form, int32_t n);
// The opening sequence: the opening picture, the form's screen, the form,
// OpenDataFile, RecordCount, RecordTouched 0, NewRecord, Action 1.
void OpenDataForm(DataForm& form, const std::string& name);
// Flushes and closes every file of the command.
void CloseDataForm(DataForm& form);

// ---- The editing commands ----------------------------------------------------------

// F2: AskToSave, every field text emptied, CurrentRecord = RecordCount + 1.
void NewRecord(DataForm& form);
// When the record was changed: "SAVENOW"; answer 1 saves with form.save.
void AskToSave(DataForm& form);
// F3 of the code tables: the limit check, WriteRecord(CurrentRecord), the
// count raised, RecordTouched 0, NewRecord, Current 1.
void SaveRecord(DataForm& form);
// F4: AskToSave; "RETRIEVE" asks for a record number (nearest integer,
// halves to even; empty or Esc is 0); "NOREC" while it is above the count;
// the record is read and shown.  CurrentRecord stays: a save appends.
void RetrieveRecord(DataForm& form);
// The record number typed into "RETRIEVE": the nearest integer, halves to
// the even neighbour; 0 for an empty or non-numeric text; values beyond 32
// bits are held at the 32-bit limits.
int32_t RetrieveNumber(const std::string& answer);

// ---- Field helpers for the commands -----------------------------------------------

// StoreField for fields first..last; a value that does not convert is left as
// the editor would leave it.
void StoreFields(DataForm& form, int first, int last);
// ShowFields for fields first..last.
void ShowFieldRange(DataForm& form, int first, int last);
// width bytes of a record at a 0-based offset (blanks past its end).
std::string RecordBytes(const std::string& record, int offset, int width);
// A signed 16-bit or 32-bit word, or a double, of a record at a 0-based offset.
int16_t RecordWord(const std::string& record, int offset);
int32_t RecordLong(const std::string& record, int offset);
double RecordDouble(const std::string& record, int offset);
// A date stored as a day number (word at a 0-based offset) as its text; an
// empty text for day 0 or less (no date entered).
std::string StoredDateText(const std::string& record, int offset);

// ---- Other files of a command ------------------------------------------------------

// Opens (creating) a file the command writes, and locks it; "INUSE" and back
// to the main menu when another session holds it.
RecordFile OpenWrittenFile(const std::string& name, int recordLength);
// Opens a file the command only reads: no lock.  Created empty when missing.
RecordFile OpenReadFile(const std::string& name, int recordLength);
// The whole-record count of a file, and record k (VoskError on failure).
int32_t CountRecords(const RecordFile& file);
std::string ReadWholeRecord(const RecordFile& file, int32_t k);

// ---- Name indexes ------------------------------------------------------------------

// One entry: 34 bytes on file (record number, 4-character code, 26-character
// name).
struct NameEntry {
    int32_t record = 0;
    std::string code;  // 4 characters
    std::string name;  // 26 characters
};
constexpr int kNameEntryBytes = 34;
std::string NameEntryBytes(const NameEntry& entry);
NameEntry MakeNameEntry(int32_t record, const std::string& code, const std::string& name);

// Shell sort by name in ascending byte order; equal names are never swapped.
void SortNameIndex(int count, std::vector<NameEntry>& list);

// A command's name index: the entries (0-based here; entry i of the file is
// entries[i - 1]), its capacity, and the names array for LookupList
// (element 0 unused).
struct NameIndex {
    std::vector<NameEntry> entries;
    int capacity = 0;
    std::vector<std::string> names;
};
// Sorts the entries, writes them to the index file from its first record
// and cuts the file to their length, and fills the names array.
void RebuildNameIndex(NameIndex& index, const RecordFile& file);
// Sorts the entries and fills the names array, for a list kept in memory only.
void SortNameList(NameIndex& index);
// Adds one entry for each record of file, in record order: its record
// number, the code and the name at their 0-based offsets and widths.
void ReadNameEntries(NameIndex& index, const RecordFile& file, int codeOffset, int codeWidth, int nameOffset,
                     int nameWidth);
// The F5 pick list over a name index, placed as every look-up is (row 12,
// column 20, down to row 18); the chosen entry, or nullptr when the user
// cancelled with Esc.
const NameEntry* PickFromNameIndex(const NameIndex& index);
// Any index file (RETINP.NDX, TIMESH.NDX ...): the records written from
// record 1 on, the file cut to their length, so that no entry of an older,
// longer index stays behind.
void RewriteIndexFile(const RecordFile& file, const std::vector<std::string>& records);

// ---- The driver --------------------------------------------------------------------

struct DataEntryCommand {
    std::string form;  // "INVTERM"
    // After OpenDataForm, before the first key (defaults, lists, counts).
    std::function<void(DataForm&)> atStart;
    // The key handlers; an empty one leaves its key without effect.  F2, F3
    // and F4 default to NewRecord, SaveRecord and RetrieveRecord; set
    // noDefaultKeys to give F2 and F4 no default (company information).
    std::function<void(DataForm&)> onNew, onSave, onRetrieve, onLookup, onPrint;
    bool noDefaultKeys = false;
    // The checks of fields the command watches: field is the one the cursor
    // has just left (or is on, before a key handler runs).
    std::function<void(DataForm&, int field)> fieldLeft;
    // After Esc, before the files are closed.
    std::function<void(DataForm&)> atEnd;
};

// Runs a data-entry command until Esc.
void RunDataEntry(const DataEntryCommand& command);
