// Record files, notes, name indexes, locks, the editing commands and the
// data-entry command loop.  See VOSK15IO.h for the contract.
#include "VOSK15IO.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "FIELDVAL.h"
#include "KEYBOARD.h"
#include "FORMEDIT.h"
#include "FORMLIB.h"
#include "SCREEN.h"
#include "SCRNLIB.h"
#include "TEXTLIB.h"
#include "VERTMENT.h"
#include "VOSKDLG.h"
#include "VOSKS152.h"

namespace {

constexpr int kNoteLengthBytes = 2;
constexpr int kMaxNote = 32767;

void Check() {
    if (DosError()) RaiseFileError();
}

// Another session has a file this command must write: say which, change
// nothing, back to the main menu.
[[noreturn]] void RefuseInUse(const std::string& name) {
    Alert();
    ShowChoiceScreen(kAppLibrary, "INUSE", {"", name});
    CloseAllFiles();
    Action() = 1;
    throw ReturnToMainMenu{};
}

void Lock(int handle, const std::string& name) {
    if (FileLock(handle) != 0) return;
    if (DosErrorCode() == kFileInUse) RefuseInUse(name);
    RaiseFileError();
}

int32_t NotesLength(const DataForm& form) {
    int32_t n = FileLength(form.notes);
    Check();
    return n;
}

void PutLong(std::string& record, int offset, int32_t value) {
    if (offset < 0 || static_cast<size_t>(offset) + 4 > record.size()) return;
    uint32_t u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) record[static_cast<size_t>(offset + i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

int16_t ReadNoteLength(const DataForm& form, int32_t p) {
    char bytes[kNoteLengthBytes];
    FileSeek(form.notes, p - 1);
    Check();
    FileReadFar(form.notes, bytes, kNoteLengthBytes);
    Check();
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[0]) | (static_cast<uint8_t>(bytes[1]) << 8));
}

void ShowFormScreen(const std::string& name) {
    int mode = 0, code = 0;
    ShowLibraryScreen(kAppScreens, name, 0, mode, code);
}

}  // namespace

int& Action() { return MainMenu().Action; }

// ---- Record operations --------------------------------------------------------------

void OpenDataFile(DataForm& form, const std::string& name) {
    const std::string dataName = name + ".DB";
    if (!OpenRecordFile(form.data, dataName, form.RecordLength())) RaiseFileError();
    Lock(form.data.handle, dataName);
    form.memoField = 0;
    for (int i = 1; i <= form.FieldCount(); ++i)
        if (form.Field(i).FieldType == FieldTypes::Memo) {
            form.memoField = i;
            break;
        }
    if (form.memoField != 0) {
        const std::string notesName = name + ".NOT";
        FileCreateOrOpen(notesName, form.notes);
        Check();
        Lock(form.notes, notesName);
    }
}

void ReadRecord(DataForm& form, int32_t n) {
    if (n < 1) RaiseError(ErrorNumbers::BadRecordNumber);
    std::string record;
    if (!::ReadRecord(form.data, n, record)) RaiseFileError();
    form.Buffer() = record;
    if (form.memoField == 0) return;
    const FieldInfo& memo = form.Field(form.memoField);
    int32_t p = RecordLong(record, memo.Position - 1);
    std::string& text = form.Text(form.memoField);
    text.clear();
    if (p == 0) return;
    // A position outside the notes file is a damaged record.
    if (p < 1 || p > NotesLength(form) - 1) RaiseError(ErrorNumbers::ReadPastEnd);
    int16_t m = ReadNoteLength(form, p);
    if (m < 0) RaiseError(ErrorNumbers::ReadPastEnd);
    if (m == 0) return;
    text.assign(static_cast<size_t>(m), ' ');
    FileReadFar(form.notes, text.data(), m);
    Check();
}

void WriteRecord(DataForm& form, int32_t n) {
    if (n < 1) RaiseError(ErrorNumbers::BadRecordNumber);
    const int32_t k = CountRecords(form.data);
    std::string& buffer = form.Buffer();
    buffer.resize(static_cast<size_t>(form.RecordLength()), ' ');
    if (form.memoField != 0) {
        const FieldInfo& memo = form.Field(form.memoField);
        std::string text = form.Text(form.memoField);
        if (text.size() > static_cast<size_t>(kMaxNote)) text.resize(kMaxNote);
        const int32_t m = static_cast<int32_t>(text.size());
        int32_t p = 0;
        if (m > 0 && n <= k) {
            p = RecordLong(buffer, memo.Position - 1);
            const int32_t length = NotesLength(form);
            // A position that does not lie in the notes file is not reused.
            if (p < 1 || p > length - 1) {
                p = 0;
            } else {
                int16_t o = ReadNoteLength(form, p);
                if (o < 0 || (o < m && p + o + 1 < length)) p = 0;
            }
        }
        if (m > 0) {
            if (p == 0) p = NotesLength(form) + 1;
            std::string note;
            note += static_cast<char>(m & 0xFF);
            note += static_cast<char>((m >> 8) & 0xFF);
            note += text;
            FileSeek(form.notes, p - 1);
            Check();
            FileWrite(form.notes, note);
            Check();
        }
        PutLong(buffer, memo.Position - 1, p);
    }
    if (!::WriteRecord(form.data, n, buffer)) RaiseFileError();
}

void OpenDataForm(DataForm& form, const std::string& name) {
    // The command's own save stays; everything else starts afresh.
    std::function<void(DataForm&)> save = std::move(form.save);
    form = DataForm{};
    form.save = std::move(save);
    form.name = name;
    ShowFormScreen("OPENING");
    int count = LibraryFormSize(kAppLibrary, name);
    if (count <= 0) RaiseError(ErrorNumbers::FileNotFound);
    ShowFormScreen(name);
    form.table.assign(static_cast<size_t>(count) + 1, FieldInfo{});
    form.strings.assign(static_cast<size_t>(count) + 1, {});
    int code = 0;
    LoadLibraryForm(kAppLibrary, name, 0, form.table, form.strings, code);
    if (code != 0) RaiseError(ErrorNumbers::FileNotFound);
    OpenDataFile(form, name);
    form.RecordCount = CountRecords(form.data);
    form.state = FormState{};
    form.state.RecordTouched = 0;
    if (!form.save) form.save = SaveRecord;
    NewRecord(form);
    Action() = 1;
}

void CloseDataForm(DataForm& form) {
    // Closing flushes what was written to the disk; a flush that fails there
    // leaves saved records that may not be on the disk, which is a file
    // error like any other.
    CloseAllFiles();
    const bool failed = DosError() != 0;
    form.data = RecordFile{};
    form.notes = -1;
    if (failed) RaiseFileError();
    SetDosError(0);
}

// ---- Editing commands -----------------------------------------------------------------

void NewRecord(DataForm& form) {
    AskToSave(form);
    for (int i = 1; i <= form.FieldCount(); ++i) form.Text(i).clear();
    form.CurrentRecord = form.RecordCount + 1;
    // A new record is typed from its first field, whatever the answer to
    // "Save the changes?" was.
    form.state.Current = 1;
    Action() = 1;
}

void AskToSave(DataForm& form) {
    if (form.state.RecordTouched == 0) return;
    if (ShowChoiceScreen(kAppLibrary, "SAVENOW") == 1) {
        if (form.save)
            form.save(form);
        else
            SaveRecord(form);
    }
    Action() = 1;
}

void SaveRecord(DataForm& form) {
    SaveLimit& limit = form.limit;
    if (limit.most > 0 && ++limit.count > limit.most) {
        if (limit.choiceScreen) {
            ShowChoiceScreen(kAppLibrary, limit.screen);
        } else {
            ShowFormScreen(limit.screen);
            while (InKey().empty()) {
            }
        }
        CloseAllFiles();
        Action() = 1;
        throw ReturnToMainMenu{};
    }
    WriteRecord(form, form.CurrentRecord);
    if (form.CurrentRecord > form.RecordCount) form.RecordCount = form.CurrentRecord;
    form.state.RecordTouched = 0;
    NewRecord(form);
    form.state.Current = 1;
}

int32_t RetrieveNumber(const std::string& answer) {
    double v = TextValue(answer);
    if (!std::isfinite(v)) return 0;
    v = std::nearbyint(v);  // the default rounding: halves to the even neighbour
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void RetrieveRecord(DataForm& form) {
    AskToSave(form);
    if (form.RecordCount == 0) return;
    int32_t n = RetrieveNumber(AskForValue(kAppLibrary, "RETRIEVE"));
    while (n > form.RecordCount) {
        ShowChoiceScreen(kAppLibrary, "NOREC");
        n = RetrieveNumber(AskForValue(kAppLibrary, "RETRIEVE"));
    }
    if (n != 0) {
        ReadRecord(form, n);
        LoadFields(1, form.FieldCount(), form.strings, form.table);
    }
    Action() = 1;
}

// ---- Field helpers ---------------------------------------------------------------------

void StoreFields(DataForm& form, int first, int last) {
    std::string& buffer = form.Buffer();
    if (buffer.size() != static_cast<size_t>(form.RecordLength()))
        buffer.resize(static_cast<size_t>(form.RecordLength()), ' ');
    for (int i = first; i <= last && i <= form.FieldCount(); ++i) {
        int error = 0;
        StoreField(i, form.strings, form.table, error);
    }
}

void ShowFieldRange(DataForm& form, int first, int last) { ShowFields(first, last, form.strings, form.table); }

std::string RecordBytes(const std::string& record, int offset, int width) {
    std::string out;
    if (offset >= 0 && static_cast<size_t>(offset) < record.size())
        out = record.substr(static_cast<size_t>(offset), static_cast<size_t>(width));
    out.resize(static_cast<size_t>(width), ' ');
    return out;
}

int16_t RecordWord(const std::string& record, int offset) {
    std::string b = RecordBytes(record, offset, 2);
    return static_cast<int16_t>(static_cast<uint8_t>(b[0]) | (static_cast<uint8_t>(b[1]) << 8));
}

std::string StoredDateText(const std::string& record, int offset) {
    const int16_t day = RecordWord(record, offset);
    return day > 0 ? DaysToDate(day) : std::string();
}

int32_t RecordLong(const std::string& record, int offset) {
    std::string b = RecordBytes(record, offset, 4);
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<uint8_t>(b[static_cast<size_t>(i)]);
    return static_cast<int32_t>(u);
}

double RecordDouble(const std::string& record, int offset) {
    std::string b = RecordBytes(record, offset, 8);
    double d;
    std::memcpy(&d, b.data(), 8);
    return d;
}

// ---- Other files --------------------------------------------------------------------------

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

int32_t CountRecords(const RecordFile& file) {
    int32_t n = RecordCount(file);
    Check();
    return n;
}

std::string ReadWholeRecord(const RecordFile& file, int32_t k) {
    if (k < 1) RaiseError(ErrorNumbers::BadRecordNumber);
    std::string record;
    if (!::ReadRecord(file, k, record)) RaiseFileError();
    return record;
}

// ---- Name indexes ---------------------------------------------------------------------------

std::string NameEntryBytes(const NameEntry& e) {
    std::string b(kNameEntryBytes, ' ');
    PutLong(b, 0, e.record);
    b.replace(4, 4, RecordBytes(e.code, 0, 4));
    b.replace(8, 26, RecordBytes(e.name, 0, 26));
    return b;
}

NameEntry MakeNameEntry(int32_t record, const std::string& code, const std::string& name) {
    return NameEntry{record, RecordBytes(code, 0, 4), RecordBytes(name, 0, 26)};
}

void SortNameIndex(int count, std::vector<NameEntry>& list) {
    if (count > static_cast<int>(list.size())) count = static_cast<int>(list.size());
    // Entries are numbered from 1 here, as on file.
    auto name = [&](int i) -> const std::string& { return list[static_cast<size_t>(i - 1)].name; };
    for (int gap = count / 2; gap > 0; gap /= 2) {
        int limit = count - gap;
        do {
            int last = 0;
            for (int i = 1; i <= limit; ++i) {
                if (name(i) > name(i + gap)) {
                    std::swap(list[static_cast<size_t>(i - 1)], list[static_cast<size_t>(i + gap - 1)]);
                    last = i;
                }
            }
            limit = last;
        } while (limit != 0);
    }
}

void RewriteIndexFile(const RecordFile& file, const std::vector<std::string>& records) {
    int32_t k = 0;
    for (const std::string& r : records)
        if (!::WriteRecord(file, ++k, r)) RaiseFileError();
    FileTruncate(file.handle, k * file.recordLength);
    Check();
}

const NameEntry* PickFromNameIndex(const NameIndex& index) {
    Locate(12, 20);
    int choice = 1, maxRow = 18, action = 0;
    std::string key;
    LookupList(index.names, choice, maxRow, key, action, MainMenu().Display);
    Action() = 1;
    if (key == "\x1b" || choice < 1 || static_cast<size_t>(choice) > index.entries.size()) return nullptr;
    return &index.entries[static_cast<size_t>(choice - 1)];
}

void RebuildNameIndex(NameIndex& index, const RecordFile& file) {
    SortNameList(index);
    std::vector<std::string> records;
    for (const NameEntry& e : index.entries) records.push_back(NameEntryBytes(e));
    RewriteIndexFile(file, records);
}

void SortNameList(NameIndex& index) {
    SortNameIndex(static_cast<int>(index.entries.size()), index.entries);
    index.names.assign(1, std::string());
    for (const NameEntry& e : index.entries) index.names.push_back(e.name);
}

void ReadNameEntries(NameIndex& index, const RecordFile& file, int codeOffset, int codeWidth, int nameOffset,
                     int nameWidth) {
    const int32_t count = CountRecords(file);
    for (int32_t i = 1; i <= count; ++i) {
        const std::string record = ReadWholeRecord(file, i);
        index.entries.push_back(
            MakeNameEntry(i, RecordBytes(record, codeOffset, codeWidth), RecordBytes(record, nameOffset, nameWidth)));
    }
}

// ---- The driver ------------------------------------------------------------------------------

void RunDataEntry(const DataEntryCommand& command) {
    DataForm form;
    using Handler = std::function<void(DataForm&)>;
    const Handler onNew = command.onNew ? command.onNew : command.noDefaultKeys ? Handler() : Handler(NewRecord);
    const Handler onSave = command.onSave ? command.onSave : Handler(SaveRecord);
    const Handler onRetrieve =
        command.onRetrieve ? command.onRetrieve : command.noDefaultKeys ? Handler() : Handler(RetrieveRecord);
    form.save = onSave;
    OpenDataForm(form, command.form);
    if (command.atStart) command.atStart(form);

    FormState& st = form.state;
    for (;;) {
        EditForm(form.strings, form.table, st, MainMenu().Display, Action());
        const int key = st.KeyCode;
        if (key == Keys::Esc) break;
        const Handler* handler = nullptr;
        switch (key) {
            case Keys::F2: handler = &onNew; break;
            case Keys::F3: handler = &onSave; break;
            case Keys::F4: handler = &onRetrieve; break;
            case Keys::F5: handler = &command.onLookup; break;
            case Keys::F10: handler = &command.onPrint; break;
            default: break;
        }
        if (handler != nullptr && *handler) {
            // The field typed in gets its check before the key acts; a check
            // that refuses the value drops the key.
            if (command.fieldLeft && st.Changed != 0) {
                const int before = Action();
                Action() = 3;
                command.fieldLeft(form, st.Current);
                const bool refused = Action() == 1;
                if (!refused) Action() = before;
                if (refused) continue;
            }
            (*handler)(form);
            continue;
        }
        if (command.fieldLeft && st.Previous != 0 && st.Current != st.Previous)
            command.fieldLeft(form, st.Previous);
    }
    if (command.atEnd) command.atEnd(form);
    CloseDataForm(form);
}
