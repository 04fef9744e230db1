// Typed reads and writes of record fields.  See RECVALUE.h for the contract.
#include "RECVALUE.h"

#include <algorithm>
#include <cstring>

#include "FIELDVAL.h"
#include "TEXTLIB.h"

// Turns byte ranges of a record into typed values and back, keeping the bounds checks in one
// place. RecordBytes returns exactly width bytes whatever the record's length (an empty string for
// a negative width), so the word, long, double and mark reads built on it can index the result
// freely. Singles and the blank-marker tests go through RawBytes, which zeroes its output before
// copying what is there. Writes replace bytes in place and never change the record's length.
std::string RecordBytes(std::string_view record, int offset, int width) {
    std::string out;
    if (width < 0) width = 0;
    if (offset >= 0 && static_cast<size_t>(offset) < record.size())
        out = std::string(record.substr(static_cast<size_t>(offset), static_cast<size_t>(width)));
    out.resize(static_cast<size_t>(width), ' ');
    return out;
}

namespace {

// n bytes at offset; zero bytes past the end.
void RawBytes(std::string_view record, int offset, void* out, size_t n) {
    std::memset(out, 0, n);
    if (offset < 0 || static_cast<size_t>(offset) >= record.size()) return;
    const size_t have = std::min(n, record.size() - static_cast<size_t>(offset));
    std::memcpy(out, record.data() + offset, have);
}

}  // namespace

int16_t RecordWord(std::string_view record, int offset) {
    const std::string b = RecordBytes(record, offset, 2);
    // The uint8_t casts keep a byte of 0x80 or more from spreading its sign into the other byte.
    // Bytes 34 12 give 0x1234 (4660), and FF FF gives -1.
    return static_cast<int16_t>(static_cast<uint8_t>(b[0]) | (static_cast<uint8_t>(b[1]) << 8));
}

int32_t RecordLong(std::string_view record, int offset) {
    const std::string b = RecordBytes(record, offset, 4);
    uint32_t u = 0;
    // Goes from the highest byte down: 02 01 00 00 builds up to 258.
    for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<uint8_t>(b[static_cast<size_t>(i)]);
    return static_cast<int32_t>(u);
}

double RecordDouble(std::string_view record, int offset) {
    const std::string b = RecordBytes(record, offset, 8);
    double d;
    std::memcpy(&d, b.data(), 8);
    return d;
}

std::string TextOf(std::string_view record, const Field& f) { return RecordBytes(record, f.offset, f.width); }
std::string CodeOf(std::string_view record, const Field& f) { return TrimText(TextOf(record, f)); }

// The view points into the caller's bytes, so it must not outlive them or be kept across a write
// to the record.
std::string_view CodeView(std::string_view record, const Field& f) {
    // Past the record's end the field reads as blanks, which trim away.
    if (f.offset < 0 || f.width <= 0 || static_cast<size_t>(f.offset) >= record.size()) return {};
    return TrimView(record.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width)));
}
int16_t DayOf(std::string_view record, const Field& f) { return RecordWord(record, f.offset); }
double DoubleOf(std::string_view record, const Field& f) { return RecordDouble(record, f.offset); }

bool IsBlankDouble(std::string_view record, const Field& f) {
    uint64_t bits = 0;
    RawBytes(record, f.offset, &bits, sizeof bits);
    // Compared as bits because == on doubles treats 0 and -0 as equal and a NaN as unequal to
    // itself.
    return bits == kBlankDoubleBits;
}

float SingleOf(std::string_view record, const Field& f) {
    float value;
    RawBytes(record, f.offset, &value, sizeof value);
    return value;
}

bool IsBlankSingle(std::string_view record, const Field& f) {
    uint32_t bits = 0;
    RawBytes(record, f.offset, &bits, sizeof bits);
    return bits == kBlankSingleBits;
}

char MarkOf(std::string_view record, const Field& f) { return RecordBytes(record, f.offset, 1)[0]; }

std::string StoredDateText(std::string_view record, const Field& f) {
    const int16_t day = DayOf(record, f);
    return day > 0 ? DaysToDate(day) : std::string();
}

void PutBytes(std::string& record, int offset, std::string_view bytes) {
    if (offset < 0 || static_cast<size_t>(offset) >= record.size()) return;
    // Old and new length are both n, which keeps the record's size: 4 bytes put at offset 8 of a
    // 10-byte record store only the first 2.
    const size_t n = std::min(bytes.size(), record.size() - static_cast<size_t>(offset));
    record.replace(static_cast<size_t>(offset), n, bytes.substr(0, n));
}

void PutLong(std::string& record, int offset, int32_t value) {
    // All or nothing, unlike PutBytes: half a number would be a wrong number.
    if (offset < 0 || static_cast<size_t>(offset) + 4 > record.size()) return;
    PutBytes(record, offset, LongBytes(value));
}

void PutText(std::string& record, const Field& f, std::string_view text) {
    // RecordBytes treats the text as a record here: "AB" for a width of 4 becomes AB and two
    // blanks, which clears what the field held before.
    PutBytes(record, f.offset, RecordBytes(text, 0, f.width));
}

void PutDouble(std::string& record, const Field& f, double value) {
    if (f.offset < 0 || static_cast<size_t>(f.offset) + 8 > record.size()) return;
    std::memcpy(&record[static_cast<size_t>(f.offset)], &value, 8);
}

void PutMark(std::string& record, const Field& f, char mark) { PutBytes(record, f.offset, std::string(1, mark)); }

void PutDay(std::string& record, const Field& f, int16_t day) {
    // Unsigned, so that the shift below gives the plain high byte of a negative day: -1 is stored
    // as FF FF.
    const uint16_t u = static_cast<uint16_t>(day);
    const char bytes[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    PutBytes(record, f.offset, std::string_view(bytes, 2));
}

std::string LongBytes(int32_t value) {
    const uint32_t u = static_cast<uint32_t>(value);
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return b;
}
