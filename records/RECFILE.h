// Record files: a library form bound to its data file, and the other files
// a command reads or writes.
//
// A RecordForm is a form loaded from the library (its field table, its
// strings, its editor state) bound to NAME.DB and, when the form has a Memo
// field, to its notes in NAME.NOT (RECNOTES.h).  Files written are locked
// (flock, exclusive, without waiting) for as long as they are open: a file
// another session holds is thrown as FileInUse before anything is written.
// A lock belongs to one open of a file, so a file is opened for writing
// once; a second handle on a written file is an OpenReadFile.  Files only
// read take no lock and are read in whole records.  File failures are
// thrown as VoskError: a record number of 0 or less is 63, a record or note
// past the end of its file 62.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FILES.h"
#include "FORMTYPES.h"

// A form bound to its data file.
struct RecordForm {
    std::string name;       // the form and data file name, "CLIENT"
    FieldTable table;       // table[0] is the header: FieldCount, RecordLength
    FieldStrings strings;   // strings[0][0] is the RecordBuffer
    FormState state;
    RecordFile data;        // NAME.DB, locked
    int notes = -1;         // handle of NAME.NOT (locked), -1 without a Memo field
    int memoField = 0;      // the first Memo field, 0 none
    int32_t RecordCount = 0;    // whole records in NAME.DB
    int32_t CurrentRecord = 1;  // where the next save writes

    int FieldCount() const { return table.empty() ? 0 : table[0].FieldCount(); }
    int RecordLength() const { return table.empty() ? 0 : table[0].RecordLength(); }
    std::string& Buffer() { return strings[0][kValueText]; }
    std::string& Text(int field) { return strings[static_cast<size_t>(field)][kValueText]; }
    const std::string& Text(int field) const { return strings[static_cast<size_t>(field)][kValueText]; }
    const FieldInfo& Field(int field) const { return table[static_cast<size_t>(field)]; }
};

// Loads the library form name into form (every other member starts
// afresh); VoskError FileNotFound when the library does not hold it.
void LoadRecordForm(RecordForm& form, const std::string& library, const std::string& name);
// Opens NAME.DB (record length from the form) and, when the form has a Memo
// field, NAME.NOT; missing files are created empty.  Both are locked.
// RecordCount is set.
void OpenFormFiles(RecordForm& form, const std::string& name);
// Reads record n into the RecordBuffer and the note of the first Memo field
// into its text.  The other field texts are made by LoadFields.
void ReadFormRecord(RecordForm& form, int32_t n);
// Stores the first Memo field's text in the notes file (RECNOTES.h; the
// note of a record already on file is rewritten in place when it fits),
// puts its position into the RecordBuffer and writes the RecordBuffer as
// record n, in one write.
void WriteFormRecord(RecordForm& form, int32_t n);
// Flushes and closes every open file; a flush that fails is a file error.
void CloseFormFiles(RecordForm& form);

// ---- Other files of a command ------------------------------------------------------

// Opens (creating) a file the command writes, and locks it.
RecordFile OpenWrittenFile(const std::string& name, int recordLength);
// Opens a file the command only reads: no lock.  Created empty when missing.
RecordFile OpenReadFile(const std::string& name, int recordLength);
// Opens a file only to read it when it exists (no file is made, no lock, no
// error state left behind); false when it is not there.
bool OpenExistingFile(RecordFile& file, const std::string& name, int recordLength);
// The whole-record count of a file, record k, and record k written.
int32_t CountRecords(const RecordFile& file);
std::string ReadWholeRecord(const RecordFile& file, int32_t k);
void WriteWholeRecord(const RecordFile& file, int32_t k, const std::string& record);

// ---- Scans ------------------------------------------------------------------------
// A scan reads a file in windows of about kScanWindowBytes (whole records,
// one read each), not record by record, so that what it keeps in memory
// stays small however large the file is.
constexpr int32_t kScanWindowBytes = 1 << 20;
// The records a window of the file holds (at least one).
int32_t ScanWindowRecords(const RecordFile& file);
// Reads the window of count records from record first on into window; a
// file cut shorter than the count it had (another session) is a file
// error, as a record past the end is.
void ReadScanWindow(const RecordFile& file, int32_t first, int32_t count, std::string& window);
// Hands every record of file, in file order, to visit(k, record) until it
// returns false; the records counted when the scan starts are read.  The
// record's bytes stay valid only during the call.  File failures are
// thrown.
template <class Visit>
void ScanRecords(const RecordFile& file, Visit&& visit) {
    const int32_t count = CountRecords(file);
    const int32_t per = ScanWindowRecords(file);
    const size_t length = static_cast<size_t>(file.recordLength);
    std::string window;
    for (int32_t first = 1; first <= count; first += per) {
        const int32_t n = std::min(per, count - first + 1);
        ReadScanWindow(file, first, n, window);
        const std::string_view bytes(window);
        for (int32_t i = 0; i < n; ++i)
            if (!visit(first + i, bytes.substr(static_cast<size_t>(i) * length, length))) return;
    }
}
// An index file written from bytes, whole records: only what differs from
// the file on disk is written, in one write from the first record that
// differs, and the file is cut to the length of bytes.  An index that
// already holds exactly these bytes is not written at all.
void RewriteIndexBytes(const RecordFile& file, std::string_view bytes);
// The same for an index made piece by piece: each piece (whole records) is
// compared with the file where it goes and written from its first record
// that differs, and every piece after it is written whole (one write each);
// Finish cuts the file to the length of all the pieces.  Its writes are one
// batch of file operations.
class IndexRewrite {
public:
    explicit IndexRewrite(const RecordFile& file);
    void Add(std::string_view piece);
    void Finish();

private:
    const RecordFile& file_;
    FileBatch batch_;
    int32_t onFile_ = 0;   // whole records of the file when the rewrite began
    int32_t written_ = 0;  // records given so far
    bool differs_ = false;
    std::string window_;
};
// An index file (RETINP.NDX, TIMESH.NDX ...): the records written from
// record 1 on, the file cut to their length, so that no entry of an older,
// longer index stays behind.
void RewriteIndexFile(const RecordFile& file, const std::vector<std::string>& records);
