// Name indexes and the index files.  See NAMEINDX.h for the contract.
#include "NAMEINDX.h"

#include <utility>

#include "RECFILE.h"
#include "TEXTLIB.h"

std::string NameEntryBytes(const NameEntry& e) {
    std::string b = LongBytes(e.record);
    b += RecordBytes(e.code, 0, kNameCodeWidth);
    b += RecordBytes(e.name, 0, kNameWidth);
    return b;
}

NameEntry NameEntryFromBytes(std::string_view bytes) {
    return NameEntry{RecordLong(bytes, 0), RecordBytes(bytes, 4, kNameCodeWidth),
                     RecordBytes(bytes, 4 + kNameCodeWidth, kNameWidth)};
}

NameEntry MakeNameEntry(int32_t record, const std::string& code, const std::string& name) {
    return NameEntry{record, RecordBytes(code, 0, kNameCodeWidth), RecordBytes(name, 0, kNameWidth)};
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

void ReadNameEntries(NameIndex& index, const RecordFile& file, const Field& code, const Field& name) {
    const int32_t count = CountRecords(file);
    for (int32_t i = 1; i <= count; ++i) {
        const std::string record = ReadWholeRecord(file, i);
        index.entries.push_back(MakeNameEntry(i, TextOf(record, code), TextOf(record, name)));
    }
}

void ReadReturnPickList(NameIndex& index, const RecordFile& returns, const Field& number, const Field& account,
                        const Field& name) {
    constexpr int kShownName = kNameWidth - 10;  // the name, a blank, the number, a blank, the account
    const int32_t count = CountRecords(returns);
    for (int32_t i = 1; i <= count; ++i) {
        const std::string record = ReadWholeRecord(returns, i);
        const std::string shown = RecordBytes(TextOf(record, name), 0, kShownName) + " " +
                                  RecordBytes(TextOf(record, number), 0, 4) + " " +
                                  RecordBytes(TextOf(record, account), 0, 4);
        index.entries.push_back(MakeNameEntry(i, TextOf(record, account), shown));
    }
    SortNameList(index);
}

void PutNameEntry(NameIndex& index, const NameEntry& entry) {
    for (NameEntry& e : index.entries)
        if (e.record == entry.record) {
            e = entry;
            return;
        }
    index.entries.push_back(entry);
}

void SortNameList(NameIndex& index) {
    SortNameIndex(static_cast<int>(index.entries.size()), index.entries);
    index.names.assign(1, std::string());
    for (const NameEntry& e : index.entries) index.names.push_back(e.name);
}

void RebuildNameIndex(NameIndex& index, const RecordFile& file) {
    SortNameList(index);
    std::vector<std::string> records;
    for (const NameEntry& e : index.entries) records.push_back(NameEntryBytes(e));
    RewriteIndexFile(file, records);
}

bool SameCode(std::string_view a, std::string_view b, CodeBlanks blanks) {
    if (blanks == CodeBlanks::Outer) return TrimText(a) == TrimText(b);
    return RTrimText(a) == RTrimText(b);
}

const NameEntry* FindByCode(const NameIndex& index, std::string_view code, CodeBlanks blanks,
                            int32_t exceptRecord) {
    for (const NameEntry& e : index.entries)
        if (e.record != exceptRecord && SameCode(e.code, code, blanks)) return &e;
    return nullptr;
}

int32_t FindInIndexFile(const RecordFile& file, std::string_view code) {
    const int32_t entries = CountRecords(file);
    for (int32_t i = 1; i <= entries; ++i) {
        const NameEntry e = NameEntryFromBytes(ReadWholeRecord(file, i));
        if (SameCode(e.code, code, CodeBlanks::Trailing)) return e.record;
    }
    return 0;
}

void WriteReturnIndex(const NameIndex& clients, const RecordFile& file) {
    std::vector<std::string> records;
    for (const NameEntry& e : clients.entries) {
        // The entry with four bytes 0 between its record number and its code.
        const std::string entry = NameEntryBytes(e);
        records.push_back(entry.substr(0, 4) + std::string(4, '\0') + entry.substr(4));
    }
    RewriteIndexFile(file, records);
}

NameEntry ReturnIndexEntryFromBytes(std::string_view bytes, bool& zeroGap) {
    zeroGap = RecordLong(bytes, 4) == 0;
    std::string entry = RecordBytes(bytes, 0, 4);
    entry += RecordBytes(bytes, 8, kReturnIndexBytes - 8);
    return NameEntryFromBytes(entry);
}

void TimeIndexEntryParts(std::string_view bytes, int32_t& record, std::string& employee, std::string& number) {
    record = RecordLong(bytes, 0);
    employee = RecordBytes(bytes, 4, 4);
    number = RecordBytes(bytes, 8, 4);
}

std::string TimeIndexEntry(int32_t record, std::string_view employee, std::string_view number) {
    return LongBytes(record) + RecordBytes(employee, 0, 4) + RecordBytes(number, 0, 4);
}
