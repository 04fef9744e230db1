// Record files: fixed-length records numbered from 1.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Fixed-length records numbered from 1; the count is the file length divided
// by the record length (a partial record at the end is never a record).
struct RecordFile {
    int handle = -1;
    int recordLength = 0;
};
// Opens (creating when create is true and the file is missing).  False with
// the error state set on failure.
bool OpenRecordFile(RecordFile& file, std::string_view name, int recordLength,
                    bool create = true);
int32_t RecordCount(const RecordFile& file);
// Reads record k into record (resized to the record length).
bool ReadRecord(const RecordFile& file, int32_t k, std::string& record);
// Writes record k (the text is cut or blank-padded to the record length).
bool WriteRecord(const RecordFile& file, int32_t k, std::string_view record);
// Reads up to count whole records from record first on into out (resized
// to what was read), in one read: the number of records read, fewer than
// count at the end of the file (0 past it), or -1 with the error state set.
int32_t ReadRecordRun(const RecordFile& file, int32_t first, int32_t count, std::string& out);
// Writes bytes, whole records, as records first, first + 1, ... in one
// write.
bool WriteRecordRun(const RecordFile& file, int32_t first, std::string_view bytes);
// Appends; returns the new record's number, or 0 on failure.
int32_t AppendRecord(const RecordFile& file, std::string_view record);
void CloseRecordFile(RecordFile& file);
