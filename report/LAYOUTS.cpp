// Field layouts, data records and quick indexes (see LAYOUTS.h).
#include "LAYOUTS.h"

#include <algorithm>
#include <cstring>

#include "FILES.h"
#include "TEXTLIB.h"

namespace {

// Record 0 of the image holds the field count and record length; field k is record k, at offset 40
// x k.
constexpr size_t kLayoutRecord = 40;
// Bytes before the contents proper, in layout files and quick indexes alike.
constexpr size_t kImageHeader = 7;
// Bytes read at once from a data file: whole records, about 1 MB.
constexpr int32_t kWindowBytes = 1 << 20;
// Bytes read at once after a jump to a record away from the window.
constexpr int32_t kJumpWindowBytes = 4096;

// A word that would run past the end reads as 0, so truncated input is never read out of bounds.
int WordAt(std::string_view bytes, size_t offset) {
    if (offset + 2 > bytes.size()) return 0;
    return Int16At(bytes.substr(offset, 2));
}

// Where record k starts in the file (past 2 GiB in a large file).
int64_t RecordOffset(const ReportDataFile& file, int32_t k) {
    return static_cast<int64_t>(k - 1) * static_cast<int64_t>(file.recordLength);
}

// The data file of the name refused last for its size, and the limit it
// went over (DataFileRefusal).
std::string gRefusedName, gRefusal;

// Reads the window that starts at record k.  Reading on (k at or a few
// kilobytes past the end of the window) gets a large window; a jump elsewhere (records
// in sorted order, a linked record) a small one, so that random reads do not
// each bring in a megabyte.
bool FillWindow(ReportDataFile& file, int32_t k) {
    int32_t perWindow = std::max<int32_t>(1, kWindowBytes / file.recordLength);
    int32_t end = file.first + file.inWindow;
    int32_t near = std::max<int32_t>(1, 4 * kJumpWindowBytes / file.recordLength);
    bool onward = file.inWindow == 0 || (k >= end && k - end < near);
    if (!onward) perWindow = std::max<int32_t>(1, kJumpWindowBytes / file.recordLength);
    int32_t count = std::min(perWindow, file.records - k + 1);
    file.window.resize(static_cast<size_t>(count) * static_cast<size_t>(file.recordLength));
    file.first = k;
    file.inWindow = 0;
    FileSeek(file.handle, RecordOffset(file, k));
    if (DosError() != 0) return false;
    FileReadFar(file.handle, file.window.data(), static_cast<int32_t>(file.window.size()));
    if (DosError() != 0) return false;
    file.inWindow = count;
    return true;
}

// Types whose index key is made of the first two characters rather than a stored number.
bool IsTextKeyType(int type) {
    return type == FieldKind::Text || type == FieldKind::UpperText || type == FieldKind::DigitText ||
           type == FieldKind::Indirect;
}

}  // namespace

// ---- Files -----------------------------------------------------------------------

bool ReadWholeFile(std::string_view name, std::string& bytes) {
    bytes.clear();
    int handle = -1;
    FileOpenRead(name, handle);
    if (DosError() != 0) return false;
    int32_t length = FileLength(handle);
    // An empty file is a success with empty bytes; only a failed open, length or read returns
    // false.
    bool ok = length >= 0;
    if (ok && length > 0) {
        bytes.resize(static_cast<size_t>(length));
        FileReadFar(handle, bytes.data(), length);
        ok = DosError() == 0;
    }
    // The outcome of the read is already in ok, so closing cannot disturb it.
    FileClose(handle);
    if (!ok) bytes.clear();
    return ok;
}

// ---- Names -------------------------------------------------------------------

std::string DirectoryPart(std::string_view name) {
    // The last slash of either kind decides, and a drive colon only when there is no slash:
    // "C:\DATA\CUST.DB" gives "C:\DATA\", "C:CUST.DB" gives "C:". The separator is kept so that a
    // file name can be appended directly.
    size_t slash = name.find_last_of("\\/");
    if (slash == std::string_view::npos) slash = name.rfind(':');
    return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

std::string StripExtension(std::string_view name) {
    size_t dir = DirectoryPart(name).size();
    size_t dot = name.rfind('.');
    // A dot inside the directory part is no extension: "..\CUST" comes back unchanged.
    if (dot == std::string_view::npos || dot < dir) return std::string(name);
    return std::string(name.substr(0, dot));
}

std::string DataFileNameOf(std::string_view name) { return StripExtension(TrimText(name)) + ".DB"; }

// ---- Layouts -----------------------------------------------------------------

std::string LayoutFileName(std::string_view dataFileName) {
    std::string name = TrimText(dataFileName);
    size_t dot = name.find('.');
    if (dot != std::string::npos) name.erase(dot);
    return name + ".AFF";
}

int LayoutBound(std::string_view dataFileName) {
    std::string name = LayoutFileName(dataFileName);
    if (FileExists(name) == 0) return 0;
    int32_t size = FileSize(name);
    // An upper bound for the elements of a 1-based field array, found without decoding the file. A
    // file of 127 bytes (7 + 3 x 40, so two fields) gives 4; a missing file gives 0.
    return size < 0 ? 0 : size / static_cast<int32_t>(kLayoutRecord) + 1;
}

std::string PadName(std::string_view name) {
    // Names are compared in this form: cut to eight characters or filled with blanks to eight.
    std::string padded(name.substr(0, std::min<size_t>(name.size(), 8)));
    padded.resize(8, ' ');
    return padded;
}

void DecodeLayout(std::string_view fileBytes, Layout& layout) {
    layout = Layout{};
    std::string_view image = fileBytes.size() > kImageHeader ? fileBytes.substr(kImageHeader) : std::string_view();
    // An incomplete record at the end is dropped.
    size_t records = image.size() / kLayoutRecord;
    if (records == 0) {
        // Element 0 exists even in an empty layout, so 1-based loops and indexing hold without a
        // special case.
        layout.fields.resize(1);
        return;
    }
    layout.RecordLength = std::max(0, WordAt(image, 2));
    int count = std::max(0, WordAt(image, 0));
    // The stored count is not relied on beyond the records really present, less the heading
    // record; otherwise the substr below could start past the end of the image.
    count = std::min<int>(count, static_cast<int>(records) - 1);
    layout.FieldCount = count;
    layout.fields.resize(static_cast<size_t>(count) + 1);
    // Positions count from 1, and byte 1 of a record is its mark, so field 1 starts at 2. Store
    // lengths of 10 and 4 give positions 2 and 12.
    int position = 2;
    for (int k = 1; k <= count; ++k) {
        std::string_view r = image.substr(static_cast<size_t>(k) * kLayoutRecord, kLayoutRecord);
        LayoutField& f = layout.fields[static_cast<size_t>(k)];
        f.Row = WordAt(r, 2);
        f.FirstCol = WordAt(r, 4);
        f.LastCol = WordAt(r, 6);
        // A negative length becomes 0, so the running position never moves backwards.
        f.StoreLength = std::max(0, WordAt(r, 8));
        f.FieldType = WordAt(r, 10);
        f.Picture = std::string(r.substr(12, 8));
        f.LinkField = WordAt(r, 20);
        f.Indexed = WordAt(r, 22);
        // Kept with its padding, since FieldIndexOf compares all eight characters.
        f.FieldName = std::string(r.substr(24, 8));
        f.Decimals = WordAt(r, 32);
        // Stays 0, meaning no set, until LoadLinkedSets assigns one.
        f.LinkSet = 0;
        f.Position = position;
        position += f.StoreLength;
    }
}

bool ReadLayoutFile(std::string_view layoutFileName, Layout& layout) {
    std::string bytes;
    if (FileExists(layoutFileName) == 0 || !ReadWholeFile(layoutFileName, bytes)) {
        layout = Layout{};
        layout.fields.resize(1);
        return false;
    }
    DecodeLayout(bytes, layout);
    return true;
}

bool ReadLayout(std::string_view dataFileName, Layout& layout) {
    return ReadLayoutFile(LayoutFileName(dataFileName), layout);
}

int FieldIndexOf(std::string_view name, const Layout& layout) {
    // Returns the first match, or 0 if there is none. Only the first eight characters of a longer
    // name count.
    std::string padded = PadName(name);
    for (int k = 1; k <= layout.FieldCount; ++k)
        if (layout.fields[static_cast<size_t>(k)].FieldName == padded) return k;
    return 0;
}

void FieldPosition(const Layout& layout, int k, int& position, int& width) {
    position = 0;
    width = 0;
    if (k < 1 || k > layout.FieldCount) return;
    const LayoutField& f = layout.fields[static_cast<size_t>(k)];
    position = f.Position;
    width = f.StoreLength;
}

// ---- Data files ------------------------------------------------------------------

bool OpenReportDataFile(ReportDataFile& file, std::string_view name, int recordLength, bool writable) {
    CloseReportDataFile(file);
    if (recordLength <= 0 || FileExists(name) == 0) return false;
    int handle = -1;
    if (writable)
        FileOpen(name, handle);
    else
        FileOpenRead(name, handle);
    if (DosError() != 0) return false;
    int64_t length = FileLength64(handle);
    int64_t records = length / recordLength;  // whole records only
    if (length < 0 || records > kMaxDataRecords) {
        if (length >= 0) {
            gRefusedName = std::string(name);
            static_assert(kMaxDataRecords == 2147483647, "the limit as told");
            gRefusal = "is too large: over 2,147,483,647 records";
        }
        FileClose(handle);
        return false;
    }
    file.handle = handle;
    file.recordLength = recordLength;
    file.records = static_cast<int32_t>(records);
    file.writable = writable;
    if (!writable && file.records > 0) {
        int64_t mappedLength = 0;
        const char* mapped = FileMapRead(handle, mappedLength);
        if (mapped != nullptr && mappedLength / recordLength >= file.records) {
            file.mapped = mapped;
            file.mappedLength = mappedLength;
        } else {
            FileUnmap(mapped, mappedLength);
        }
        SetDosError(0);
    }
    return true;
}

std::string DataFileRefusal(std::string_view name) { return name == gRefusedName ? gRefusal : std::string(); }

void CloseReportDataFile(ReportDataFile& file) {
    FileUnmap(file.mapped, file.mappedLength);
    if (file.handle >= 0) FileClose(file.handle);
    file = ReportDataFile{};
}

// The records of an unmapped file (RecordView serves a mapped one itself).
std::string_view RecordViewRead(ReportDataFile& file, int32_t k) {
    if (file.handle < 0 || k < 1 || k > file.records) return {};
    if (k < file.first || k >= file.first + file.inWindow) {
        if (!FillWindow(file, k)) return {};
    }
    size_t at = static_cast<size_t>(k - file.first) * static_cast<size_t>(file.recordLength);
    return std::string_view(file.window.data() + at, static_cast<size_t>(file.recordLength));
}

bool WriteDataRecord(ReportDataFile& file, int32_t k, std::string_view record) {
    if (file.handle < 0 || !file.writable || k < 1 || k > file.records + 1) return false;
    std::string bytes(record.substr(0, std::min<size_t>(record.size(), static_cast<size_t>(file.recordLength))));
    bytes.resize(static_cast<size_t>(file.recordLength), ' ');
    FileSeek(file.handle, RecordOffset(file, k));
    if (DosError() != 0) return false;
    FileWrite(file.handle, bytes);
    if (DosError() != 0) return false;
    if (k > file.records) file.records = k;
    if (k >= file.first && k < file.first + file.inWindow) {
        size_t at = static_cast<size_t>(k - file.first) * static_cast<size_t>(file.recordLength);
        std::memcpy(file.window.data() + at, bytes.data(), bytes.size());
    }
    return true;
}

// ---- Layout sets -----------------------------------------------------------------

bool OpenRecordFile(std::string_view dataFileName, LayoutSet& set, bool writable) {
    set.record.assign(static_cast<size_t>(std::max(1, set.layout.RecordLength)), ' ');
    return OpenReportDataFile(set.file, dataFileName, set.layout.RecordLength, writable);
}

bool ReadSetRecord(LayoutSet& set, int32_t k) {
    std::string_view r = RecordView(set.file, k);
    if (r.empty()) {
        // A failed read leaves a blank record, not the previous one, so stale values cannot be
        // used by mistake.
        std::fill(set.record.begin(), set.record.end(), ' ');
        return false;
    }
    set.record.assign(r.data(), r.size());
    return true;
}

std::string_view FieldBytes(const LayoutSet& set, int k) { return FieldBytesIn(set.layout, set.record, k); }

std::string_view FieldBytesIn(const Layout& layout, std::string_view record, int k) {
    if (k == 0) return record.substr(0, std::min<size_t>(1, record.size()));
    if (k < 0 || k > layout.FieldCount) return {};
    const LayoutField& f = layout.fields[static_cast<size_t>(k)];
    size_t at = static_cast<size_t>(f.Position - 1);
    if (at >= record.size()) return {};
    return record.substr(at, std::min<size_t>(static_cast<size_t>(f.StoreLength), record.size() - at));
}

void SetFieldBytes(LayoutSet& set, int k, std::string_view bytes) {
    // Defaults for field 0, the mark byte. Only the record in memory changes; WriteDataRecord has
    // to store it.
    size_t at = 0, width = 1;
    if (k != 0) {
        if (k < 0 || k > set.layout.FieldCount) return;
        const LayoutField& f = set.layout.fields[static_cast<size_t>(k)];
        at = static_cast<size_t>(f.Position - 1);
        width = static_cast<size_t>(f.StoreLength);
    }
    // A short value is filled with blanks and a long one cut, and nothing is written past the
    // record.
    for (size_t i = 0; i < width && at + i < set.record.size(); ++i)
        set.record[at + i] = i < bytes.size() ? bytes[i] : ' ';
}

namespace {

// The set of the form a field of set 1 names, taken when no set has that
// form yet; a field of a sixth distinct form gets no set.
void GiveLinkedSet(LayoutSets& sets, LayoutField& f) {
    int found = 0;
    for (int s = 2; s <= sets.Count(); ++s)
        if (sets[s].FormName == f.Picture) found = s;
    if (found == 0 && sets.Count() < kMaxSets) {
        sets.sets.emplace_back();
        found = sets.Count();
        sets[found].FormName = f.Picture;
    }
    f.LinkSet = found;
}

bool IsLinkedType(int type) {
    return type == FieldKind::Indirect || type == FieldKind::Linked || type == FieldKind::ChoiceNumber;
}

}  // namespace

int LoadLinkedSets(LayoutSets& sets, std::string_view dataFileName, std::string& missing,
                   const std::vector<int>& relatedKeys) {
    missing.clear();
    sets.sets.resize(2);
    sets.sets.reserve(kMaxSets + 1);  // the set 1 layout stays where it is
    Layout& main = sets[1].layout;
    for (int k = 1; k <= main.FieldCount; ++k) {
        LayoutField& f = main.fields[static_cast<size_t>(k)];
        if (IsLinkedType(f.FieldType)) GiveLinkedSet(sets, f);
    }
    // A key of a related column that is stored as text (or any other type)
    // and names the form it is looked up in.
    for (int k : relatedKeys) {
        if (k < 1 || k > main.FieldCount) continue;
        LayoutField& f = main.fields[static_cast<size_t>(k)];
        if (!IsLinkedType(f.FieldType) && f.LinkField > 0 && !RTrimText(f.Picture).empty())
            GiveLinkedSet(sets, f);
    }
    std::string dir = DirectoryPart(TrimText(dataFileName));
    for (int s = 2; s <= sets.Count(); ++s) {
        std::string base = dir + RTrimText(sets[s].FormName);
        if (!ReadLayoutFile(base + ".AFF", sets[s].layout)) {
            missing = base + ".AFF";
            return 0;
        }
        if (!OpenRecordFile(base + ".DB", sets[s])) {
            missing = base + ".DB";
            return 0;
        }
    }
    return sets.Count();
}

int FieldIndexInSet(std::string_view name, const LayoutSets& sets, int s) {
    // Longer names are refused here because FieldIndexOf would match them on their first eight
    // characters.
    if (name.size() > 8 || s < 1 || s > sets.Count()) return 0;
    return FieldIndexOf(name, sets[s].layout);
}

int IndirectType(const LayoutField& field, std::string& missing) {
    missing.clear();
    std::string name = RTrimText(field.Picture) + ".AFF";
    Layout linked;
    if (!ReadLayoutFile(name, linked)) {
        missing = name;
        // Both failures return 0, but only an unreadable layout fills missing; a link field
        // outside the linked layout leaves it empty.
        return 0;
    }
    if (field.LinkField < 1 || field.LinkField > linked.FieldCount) return 0;
    return linked.fields[static_cast<size_t>(field.LinkField)].FieldType;
}

std::vector<std::string> LoadChoiceList(LayoutSet& set, int k) {
    // Element 0 is a filler so that choices count from 1.
    std::vector<std::string> list(1);
    for (int32_t r = 1; r <= set.file.records; ++r) {
        if (!ReadSetRecord(set, r)) break;
        // Deleted records take no place in the list, so an index is not a record number: with
        // record 2 of 3 deleted, list[2] comes from record 3.
        if (set.record[0] == kDeletedMark) continue;
        list.emplace_back(FieldBytes(set, k));
    }
    return list;
}

// ---- Numbers in records ----------------------------------------------------------

int16_t Int16At(std::string_view bytes) {
    // Low byte first; missing bytes count as 0. Bytes 2C 01 (hex) give 300, and FF FF gives -1.
    uint8_t b[2] = {0, 0};
    std::memcpy(b, bytes.data(), std::min<size_t>(2, bytes.size()));
    return static_cast<int16_t>(b[0] | (b[1] << 8));
}

float SingleAt(std::string_view bytes) {
    float value = 0;
    // Copied rather than cast, because a field may start at any byte of the record. Fewer than
    // four bytes give 0.
    if (bytes.size() >= sizeof value) std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

double DoubleAt(std::string_view bytes) {
    double value = 0;
    if (bytes.size() >= sizeof value) std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

// ---- Quick indexes -------------------------------------------------------------

std::string QuickIndexName(std::string_view dataFileName, std::string_view fieldName) {
    std::string name(dataFileName);
    size_t cut = name.find_last_of("\\/");
    if (cut == std::string::npos) cut = name.rfind(':');
    std::string dir = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
    // The index is named after the field but lies beside the data file: field NAME of DATA\CUST.DB
    // has DATA\NAME.NDX.
    return dir + RTrimText(fieldName) + ".NDX";
}

bool QuickIndexType(int type) {
    // Types whose key fits the 16-bit entries of an index; other types have no quick index.
    return type == FieldKind::Integer || type == FieldKind::Date || type == FieldKind::ChoiceNumber ||
           IsTextKeyType(type);
}

int16_t QuickIndexKey(int type, std::string_view fieldBytes) {
    if (IsTextKeyType(type)) {
        // Character 1 + 256 x character 2; a field shorter than two bytes
        // counts its missing characters as blanks.
        uint8_t c1 = fieldBytes.size() > 0 ? static_cast<uint8_t>(fieldBytes[0]) : ' ';
        uint8_t c2 = fieldBytes.size() > 1 ? static_cast<uint8_t>(fieldBytes[1]) : ' ';
        // "AB" gives 65 + 256 x 66 = 16961 and "BA" gives 16706, so the order of keys is not
        // alphabetical. A second character above 127 makes the key negative, which is harmless as
        // long as both sides of a comparison are built here.
        return static_cast<int16_t>(c1 | (c2 << 8));
    }
    return Int16At(fieldBytes);
}

bool LoadQuickIndex(std::string_view indexFileName, QuickIndex& index) {
    index.keys.clear();
    std::string bytes;
    if (FileExists(indexFileName) == 0 || !ReadWholeFile(indexFileName, bytes)) return false;
    if (bytes.size() < kImageHeader) return true;
    // Whole words after the header; the end byte a saved image may carry is
    // no part of an entry.
    size_t entries = (bytes.size() - kImageHeader) / 2;
    index.keys.resize(entries);
    for (size_t i = 0; i < entries; ++i)
        index.keys[i] = Int16At(std::string_view(bytes).substr(kImageHeader + 2 * i, 2));
    return true;
}

bool QuickIndexCovers(const QuickIndex& index, int32_t records) { return index.Entries() >= records; }

std::string EncodeQuickIndex(const std::vector<int16_t>& keys) {
    size_t length = keys.size() * 2;
    std::string bytes(kImageHeader, '\0');
    bytes[0] = static_cast<char>(0xFD);
    // The length word of the header holds at most 65535; readers take the
    // file's length instead.
    uint16_t word = static_cast<uint16_t>(std::min<size_t>(length, 65535));
    // Low byte first, as Int16At reads it. Three keys store 6; 40000 keys would need 80000 and
    // store 65535.
    bytes[5] = static_cast<char>(word & 0xFF);
    bytes[6] = static_cast<char>(word >> 8);
    for (int16_t key : keys) {
        bytes += static_cast<char>(static_cast<uint16_t>(key) & 0xFF);
        bytes += static_cast<char>(static_cast<uint16_t>(key) >> 8);
    }
    // The closing byte is part of the eight that LoadQuickIndex subtracts; without it the last key
    // would be lost on loading.
    bytes += '\x1A';
    return bytes;
}
