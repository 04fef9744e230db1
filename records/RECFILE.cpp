// Record files and the notes of their forms.  See RECFILE.h for the
// contract.
#include "RECFILE.h"

#include <cstring>

#include "RECERROR.h"
#include "RECFORM.h"
#include "RECNOTES.h"
#include "RECVALUE.h"

namespace {

// FileLock reports success as nonzero. A lock held elsewhere is split off first so that the caller
// learns which file is in use; through RaiseFileError it would be a bare 75 without a name.
void Lock(int handle, const std::string& name) {
    if (FileLock(handle) != 0) return;
    if (DosErrorCode() == kFileInUse) throw FileInUse(name);
    RaiseFileError();
}

}  // namespace

// Starting from a fresh RecordForm puts notes back to -1, memoField to 0 and CurrentRecord to 1,
// so nothing of a form loaded earlier carries over. A library that cannot be read ends in the same
// error 53 as a missing form, because LoadForm returns false for both.
void LoadRecordForm(RecordForm& form, const std::string& library, const std::string& name) {
    form = RecordForm{};
    form.name = name;
    if (!LoadForm(library, name, form.table, form.strings)) RaiseError(ErrorNumbers::FileNotFound);
}

// The form must be loaded first: the record length and the search for the Memo field both come
// from its table, and an empty table gives length 0 and no fields. The data file is locked before
// the notes file is opened, so a session that loses the race for NAME.DB stops before it touches
// NAME.NOT.
void OpenFormFiles(RecordForm& form, const std::string& name) {
    const std::string dataName = name + ".DB";
    if (!OpenRecordFile(form.data, dataName, form.RecordLength())) RaiseFileError();
    Lock(form.data.handle, dataName);
    form.memoField = 0;
    for (int i = 1; i <= form.FieldCount(); ++i)
        if (form.Field(i).FieldType == FieldTypes::Memo) {
            // The search stops at the first Memo field; the text of a second one is neither read
            // nor stored by this layer.
            form.memoField = i;
            break;
        }
    if (form.memoField != 0) {
        const std::string notesName = name + ".NOT";
        FileCreateOrOpen(notesName, form.notes);
        CheckFileState();
        Lock(form.notes, notesName);
    }
    form.RecordCount = CountRecords(form.data);
}

void ReadFormRecord(RecordForm& form, int32_t n) {
    form.Buffer() = ReadWholeRecord(form.data, n);
    if (form.memoField == 0) return;
    // Position counts from 1 and the buffer from 0, so a field at Position 201 is read at offset
    // 200. What lies there is the note's position in the notes file, not its text.
    const int32_t p = RecordLong(form.Buffer(), form.Field(form.memoField).Position - 1);
    form.Text(form.memoField) = ReadNote(form.notes, p);
}

void WriteFormRecord(RecordForm& form, int32_t n) {
    // Checked here as well as in WriteWholeRecord, because by then a note would already have been
    // stored for a record that cannot exist.
    if (n < 1) RaiseError(ErrorNumbers::BadRecordNumber);
    const int32_t k = CountRecords(form.data);
    std::string& buffer = form.Buffer();
    // Gives the buffer its full length before the note position is put into it, whatever length it
    // had.
    buffer.resize(static_cast<size_t>(form.RecordLength()), ' ');
    if (form.memoField != 0) {
        // For example, with 10 records on file, saving record 11 gives old = 0 even if the buffer
        // still carries the note position of a record shown before; reusing that position would
        // overwrite the other record's note.
        const int at = form.Field(form.memoField).Position - 1;
        // Only a record already on file has a note of its own to reuse.
        const int32_t old = n <= k ? RecordLong(buffer, at) : 0;
        // The note goes to disk before the record that points to it. If StoreNote throws, the
        // record on file is left as it was. The buffer keeps the new position, so saving the same
        // record again can reuse the note.
        PutLong(buffer, at, StoreNote(form.notes, form.Text(form.memoField), old));
    }
    WriteWholeRecord(form.data, n, buffer);
}

void CloseFormFiles(RecordForm& form) {
    // Closing flushes what was written to the disk; a flush that fails there
    // leaves saved records that may not be on the disk, which is a file
    // error like any other.
    CloseAllFiles();
    // Taken before the form is reset, so that the handles are dropped from it even when the flush
    // failed and the error is thrown below.
    const bool failed = DosError() != 0;
    form.data = RecordFile{};
    form.notes = -1;
    if (failed) RaiseFileError();
    SetDosError(0);
}

// ---- Other files ----------------------------------------------------------------------

RecordFile OpenWrittenFile(const std::string& name, int recordLength) {
    RecordFile file;
    if (!OpenRecordFile(file, name, recordLength)) RaiseFileError();
    Lock(file.handle, name);
    return file;
}

RecordFile OpenReadFile(const std::string& name, int recordLength) {
    RecordFile file;
    if (!OpenRecordFile(file, name, recordLength)) RaiseFileError();
    return file;
}

// A file that is missing and one that cannot be opened both give false. The error state is cleared
// in either case, or a later CheckFileState would throw for a failure that the caller has already
// been told of.
bool OpenExistingFile(RecordFile& file, const std::string& name, int recordLength) {
    const bool open = FileExists(name) != 0 && OpenRecordFile(file, name, recordLength, false);
    SetDosError(0);
    return open;
}

// A failure is looked for in the file layer's error state, not in the count, before the count is
// handed on.
int32_t CountRecords(const RecordFile& file) {
    const int32_t n = RecordCount(file);
    CheckFileState();
    return n;
}

std::string ReadWholeRecord(const RecordFile& file, int32_t k) {
    if (k < 1) RaiseError(ErrorNumbers::BadRecordNumber);
    std::string record;
    if (!ReadRecord(file, k, record)) RaiseFileError();
    return record;
}

void WriteWholeRecord(const RecordFile& file, int32_t k, const std::string& record) {
    if (k < 1) RaiseError(ErrorNumbers::BadRecordNumber);
    if (!WriteRecord(file, k, record)) RaiseFileError();
}


void RewriteIndexFile(const RecordFile& file, const std::vector<std::string>& records) {
    std::string bytes;
    bytes.reserve(records.size() * static_cast<size_t>(file.recordLength));
    for (const std::string& r : records) {
        // Each record cut or blank-padded to the record length, as a
        // record write does.
        const size_t at = bytes.size();
        // Together these two lines keep each record at a multiple of the record length: at length
        // 8, "ABC" gets five blanks and a text of ten characters loses its last two. The resize
        // counts from at, so earlier records are not touched.
        bytes.append(r, 0, static_cast<size_t>(file.recordLength));
        bytes.resize(at + static_cast<size_t>(file.recordLength), ' ');
    }
    RewriteIndexBytes(file, bytes);
}

// ---- Scans ----------------------------------------------------------------------------

int32_t ScanWindowRecords(const RecordFile& file) {
    // With records of 256 bytes a window holds 1048576 / 256 = 4096 of them. The inner max keeps a
    // record length of 0 from dividing by zero; the outer one keeps ScanRecords advancing when a
    // record is larger than the window.
    return std::max<int32_t>(1, kScanWindowBytes / std::max(1, file.recordLength));
}

// A negative result is a failed read and takes its number from the error state; a short count has
// no such state and is raised as 62 directly.
void ReadScanWindow(const RecordFile& file, int32_t first, int32_t count, std::string& window) {
    const int32_t got = ReadRecordRun(file, first, count, window);
    if (got < 0) RaiseFileError();
    if (got < count) RaiseError(ErrorNumbers::ReadPastEnd);
}

void RewriteIndexBytes(const RecordFile& file, std::string_view bytes) {
    IndexRewrite rewrite(file);
    rewrite.Add(bytes);
    rewrite.Finish();
}

IndexRewrite::IndexRewrite(const RecordFile& file) : file_(file), onFile_(CountRecords(file)) {}

// Works in two phases: while nothing has differed, the piece is compared with the file window by
// window; from the first difference on, the rest is written without reading. A piece must be whole
// records, since the division drops a remainder.
void IndexRewrite::Add(std::string_view piece) {
    const size_t length = static_cast<size_t>(file_.recordLength);
    const int32_t records = static_cast<int32_t>(piece.size() / length);
    // The records of the piece that are on the file already, the same.
    int32_t same = 0;
    const int32_t per = ScanWindowRecords(file_);
    while (!differs_ && same < records && written_ + same < onFile_) {
        // The window ends at the smallest of three limits: the window size, the end of the piece
        // and the end of the file as counted at the start.
        const int32_t n = std::min({per, records - same, onFile_ - written_ - same});
        ReadScanWindow(file_, written_ + same + 1, n, window_);
        const std::string_view want = piece.substr(static_cast<size_t>(same) * length, window_.size());
        if (std::memcmp(want.data(), window_.data(), want.size()) == 0) {
            same += n;
            continue;
        }
        const auto diff = std::mismatch(want.begin(), want.end(), window_.begin());
        // Turns the first differing byte into a record: with length 32, a difference at byte 70
        // gives 70 / 32 = 2, so two more records count as equal and writing begins with the third.
        same += static_cast<int32_t>(static_cast<size_t>(diff.first - want.begin()) / length);
        differs_ = true;
    }
    if (same < records) {
        // Also reached when the piece runs past the old end of the file without any difference, as
        // for an index that only grew.
        differs_ = true;
        if (!WriteRecordRun(file_, written_ + same + 1, piece.substr(static_cast<size_t>(same) * length,
                                                                      static_cast<size_t>(records - same) * length)))
            RaiseFileError();
    }
    written_ += records;
}

// Must follow the last Add, since written_ then gives the final length. The comparison is in
// bytes, so a partial record left at the end is cut off too.
void IndexRewrite::Finish() {
    const int32_t length = written_ * file_.recordLength;
    if (FileLength(file_.handle) != length) FileTruncate(file_.handle, length);
    CheckFileState();
}
