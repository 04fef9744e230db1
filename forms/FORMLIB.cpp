#include "FORMLIB.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "FILES.h"
#include "QSCALC.h"

namespace {

constexpr int kDirEntryBytes = 12;
constexpr int kMaxRecordLength = 32767;

// The one remembered lookup: file name, key, and where the form lies.  The
// file's length is kept too, so that a library rewritten since is read anew
// instead of being taken at positions that no longer hold.
struct Remembered {
    bool valid = false;
    std::string file, key;
    int32_t length = 0;
    int32_t start = 0, end = 0;
    bool last = false;
};
Remembered gLast;

int32_t Long(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

int16_t Word(const char* p) {
    return static_cast<int16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
}

// Library name with its extension replaced by QFL.  Only the file name part
// is looked at, so a "." in a directory name is left alone.
std::string FormLibraryFile(std::string_view name) {
    size_t slash = name.find_last_of("/\\");
    size_t from = slash == std::string_view::npos ? 0 : slash + 1;
    size_t dot = name.find('.', from);
    std::string file(name.substr(0, dot));
    return file + ".QFL";
}

std::string FormKey(std::string_view name) {
    std::string key(name.substr(0, std::min<size_t>(name.size(), 8)));
    key.resize(8, ' ');
    return key;
}

bool ReadAt(int handle, int32_t offset, void* into, int32_t count) {
    FileSeek(handle, offset);
    if (DosError()) return false;
    FileReadFar(handle, into, count);
    return !DosError();
}

// FindLibraryForm, also telling whether the form is the last one (so that
// its data run to the end of the file).
void FindForm(std::string_view libraryName, std::string_view formName, int& handle,
              int32_t& start, int32_t& end, bool& last, int& errorCode) {
    handle = -1;
    errorCode = -1;
    std::string file = FormLibraryFile(libraryName);
    std::string key = FormKey(formName);
    if (!FileExists(file)) return;
    FileOpenRead(file, handle);
    if (DosError() || handle < 0) {
        handle = -1;
        return;
    }
    int32_t length = FileLength(handle);
    if (gLast.valid && gLast.file == file && gLast.key == key && gLast.length == length) {
        start = gLast.start;
        end = gLast.end;
        last = gLast.last;
        errorCode = 0;
        return;
    }
    auto fail = [&](int code) {
        FileClose(handle);
        SetDosError(0);
        handle = -1;
        errorCode = code;
    };
    if (length == 0) return fail(1);  // a library without forms
    uint8_t entry[kDirEntryBytes];
    if (length < kDirEntryBytes || !ReadAt(handle, 0, entry, kDirEntryBytes)) return fail(2);
    int32_t count = Long(entry + 8) / kDirEntryBytes;
    if (count < 1 || static_cast<int64_t>(count) * kDirEntryBytes > length) return fail(2);
    int32_t k = 1;
    while (std::memcmp(entry, key.data(), 8) != 0) {
        if (++k > count) return fail(1);
        if (!ReadAt(handle, (k - 1) * kDirEntryBytes, entry, kDirEntryBytes)) return fail(2);
    }
    start = Long(entry + 8);
    last = k == count;
    if (last) {
        end = length;
    } else {
        uint8_t next[kDirEntryBytes];
        if (!ReadAt(handle, k * kDirEntryBytes, next, kDirEntryBytes)) return fail(2);
        end = Long(next + 8);
    }
    if (start < 1 || start > length || end < start || end > length + 1) return fail(2);
    gLast = Remembered{true, file, key, length, start, end, last};
    errorCode = 0;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Reads one section line at pos: up to CR or LF (a CR LF pair is one line
// end); a Ctrl-Z at its end is dropped; at most 193 characters are kept and
// the rest of a longer line is skipped.
std::string ReadLine(std::string_view data, size_t& pos) {
    size_t from = pos;
    while (pos < data.size() && !IsLineEnd(data[pos])) ++pos;
    std::string line(data.substr(from, pos - from));
    if (pos < data.size() && data[pos] == '\r') ++pos;
    if (pos < data.size() && data[pos] == '\n') ++pos;
    if (!line.empty() && line.back() == 26) line.pop_back();
    if (line.size() > static_cast<size_t>(kFormLineLength)) line.resize(kFormLineLength);
    return line;
}

}  // namespace

void FindLibraryForm(std::string_view libraryName, std::string_view formName, int& handle,
                     int32_t& start, int32_t& end, int& ErrorCode) {
    bool last = false;
    FindForm(libraryName, formName, handle, start, end, last, ErrorCode);
}

int LibraryFormSize(std::string_view libraryName, std::string_view formName) {
    int handle = -1, code = 0;
    int32_t start = 0, end = 0;
    FindLibraryForm(libraryName, formName, handle, start, end, code);
    if (code != 0) return 0;
    char word[2] = {};
    bool ok = ReadAt(handle, start - 1, word, 2);
    FileClose(handle);
    SetDosError(0);
    return ok ? std::max<int>(0, Word(word)) : 0;
}

void LoadLibraryForm(std::string_view libraryName, std::string_view formName, int startIndex,
                     FieldTable& table, FieldStrings& strings, int& ErrorCode) {
    int handle = -1;
    int32_t start = 0, end = 0;
    bool last = false;
    FindForm(libraryName, formName, handle, start, end, last, ErrorCode);
    if (ErrorCode != 0) return;
    int32_t stop = last ? end + 1 : end;  // one past the form's last byte, 1-based
    std::string form(static_cast<size_t>(stop - start), '\0');
    bool ok = form.empty() || ReadAt(handle, start - 1, form.data(), stop - start);
    FileClose(handle);
    SetDosError(0);
    ErrorCode = ok ? LoadFormBytes(form, startIndex, table, strings) : 2;
}

int LoadFormBytes(std::string_view form, int startIndex, FieldTable& table,
                  FieldStrings& strings) {
    if (form.size() < static_cast<size_t>(kFieldRecordBytes)) return 2;
    int count = Word(form.data());
    if (count < 0) return 2;
    size_t recordBytes = static_cast<size_t>(count + 1) * kFieldRecordBytes;
    if (recordBytes > form.size()) return 2;
    if (startIndex < 0 || static_cast<size_t>(startIndex) + static_cast<size_t>(count) >= table.size() ||
        static_cast<size_t>(startIndex) + static_cast<size_t>(count) >= strings.size())
        return 3;

    std::vector<FieldInfo> records(static_cast<size_t>(count) + 1);
    std::memcpy(records.data(), form.data(), recordBytes);
    // The record must stay addressable: no negative lengths, no record past
    // the largest length a 16-bit position can reach.
    long total = 0;
    if (startIndex > 0) {
        const FieldInfo& before = table[static_cast<size_t>(startIndex) - 1];
        total = std::max<long>(0, before.Position + before.StoreLength - 1);
    }
    for (int i = 1; i <= count; ++i) {
        if (records[static_cast<size_t>(i)].StoreLength < 0) return 2;
        total += records[static_cast<size_t>(i)].StoreLength;
    }
    if (total > kMaxRecordLength) return 2;

    std::copy(records.begin(), records.end(), table.begin() + startIndex);
    for (int i = startIndex + 1; i <= startIndex + count; ++i) {
        strings[static_cast<size_t>(i)][kHelpText].clear();
        strings[static_cast<size_t>(i)][kFormulaText].clear();
    }

    size_t pos = recordBytes;
    while (count > 0 && pos < form.size()) {
        char tag = form[pos++];
        int column = tag == 'H' ? kHelpText : kFormulaText;
        bool complete = true;
        for (int i = startIndex + 1; i <= startIndex + count; ++i) {
            if (pos >= form.size()) {  // the form ends inside the section
                complete = false;
                break;
            }
            std::string line = ReadLine(form, pos);
            if (column == kFormulaText && !line.empty()) TranslateFormula(line, table);
            strings[static_cast<size_t>(i)][static_cast<size_t>(column)] = std::move(line);
        }
        if (!complete) break;
    }
    ComputeRecordLayout(table, startIndex);
    return 0;
}

void ComputeRecordLayout(FieldTable& table, int headerIndex) {
    if (headerIndex < 0 || static_cast<size_t>(headerIndex) >= table.size()) return;
    int count = table[static_cast<size_t>(headerIndex)].FieldCount();
    size_t h = static_cast<size_t>(headerIndex);
    if (count <= 0 || h + static_cast<size_t>(count) >= table.size()) {
        if (headerIndex == 0) table[0].Row = 0;
        return;
    }
    int position = 1;
    if (h > 0) position = table[h - 1].Position + table[h - 1].StoreLength;
    for (size_t k = h + 1; k <= h + static_cast<size_t>(count); ++k) {
        table[k].Position = static_cast<int16_t>(position);
        position += table[k].StoreLength;
    }
    table[0].Row = static_cast<int16_t>(position - 1);
}

int LastFieldIndex(const FieldTable& table) {
    if (table.empty()) return 0;
    size_t header = 0;
    for (;;) {
        int count = table[header].FieldCount();
        if (count <= 0) break;
        // A header in the last slot would have its fields outside the table,
        // so only records below the last index can start another page.
        size_t next = header + static_cast<size_t>(count) + 1;
        if (next + 1 >= table.size() || table[next].Position == 0) break;
        header = next;
    }
    int last = static_cast<int>(header) + std::max<int>(0, table[header].FieldCount());
    int top = static_cast<int>(table.size()) - 1;
    return std::min(last, top);
}
