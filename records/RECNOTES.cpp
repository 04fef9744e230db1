// The notes store.  See RECNOTES.h for the contract.
#include "RECNOTES.h"

#include "FILES.h"
#include "RECERROR.h"

namespace {

constexpr int kNoteLengthBytes = 2;

int32_t NotesLength(int handle) {
    const int32_t n = FileLength(handle);
    CheckFileState();
    return n;
}

// Leaves the file position just after the two length bytes, and ReadNote relies on this to read
// the text without another seek. The low byte comes first: 2C 01 in hex is 300. A value above
// 32767 turns negative, which both callers treat as damage.
int16_t ReadNoteLength(int handle, int32_t p) {
    char bytes[kNoteLengthBytes];
    FileSeek(handle, p - 1);
    CheckFileState();
    FileReadFar(handle, bytes, kNoteLengthBytes);
    CheckFileState();
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[0]) | (static_cast<uint8_t>(bytes[1]) << 8));
}

}  // namespace

std::string ReadNote(int handle, int32_t p) {
    std::string text;
    if (p == 0) return text;
    // Both length bytes must lie in the file: in a file of 12 bytes the last possible p is 11.
    if (p < 1 || p > NotesLength(handle) - 1) RaiseError(ErrorNumbers::ReadPastEnd);
    const int16_t m = ReadNoteLength(handle, p);
    if (m < 0) RaiseError(ErrorNumbers::ReadPastEnd);
    if (m == 0) return text;
    text.assign(static_cast<size_t>(m), ' ');
    FileReadFar(handle, text.data(), m);
    CheckFileState();
    return text;
}

int32_t StoreNote(int handle, const std::string& note, int32_t oldPosition) {
    std::string text = note;
    // Keeps the length within the signed 16 bits it is stored in.
    if (text.size() > static_cast<size_t>(kMaxNote)) text.resize(kMaxNote);
    const int32_t m = static_cast<int32_t>(text.size());
    if (m == 0) return 0;
    int32_t p = oldPosition;
    if (p != 0) {
        const int32_t length = NotesLength(handle);
        if (p < 1 || p > length - 1) {
            p = 0;
        } else {
            const int16_t o = ReadNoteLength(handle, p);
            // The old note ends at byte p + o + 1. With p = 1 and o = 10 that is byte 12: in a
            // file of 12 bytes the note is the last one and may grow in place, in a longer file a
            // bigger text has to go to the end.
            if (o < 0 || (o < m && p + o + 1 < length)) p = 0;
        }
    }
    // Positions count from 1, so an empty file gives its first note position 1.
    if (p == 0) p = NotesLength(handle) + 1;
    std::string bytes;
    bytes += static_cast<char>(m & 0xFF);
    bytes += static_cast<char>((m >> 8) & 0xFF);
    bytes += text;
    FileSeek(handle, p - 1);
    CheckFileState();
    FileWrite(handle, bytes);
    CheckFileState();
    return p;
}
