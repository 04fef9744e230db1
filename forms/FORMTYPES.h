// A loaded form: the field table of 64-byte field records and the field
// strings.  Shared by the form loader, the editor, the value conversions, the
// calculated fields, the memo editor and the record files.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Field type codes.
namespace FieldTypes {
constexpr int Header = 0, Text = 1, UpperText = 2, Integer = 3, Single = 4, Double = 5,
              Date = 6, Phone = 7, SocialSecurity = 8, Zip = 9, Money = 10, Indirect = 11,
              Toggle = 14, DigitText = 16, Memo = 17, Long = 18, DateDMY = 19,
              ListChoice = 22, NameText = 23, Button = 24;
}

#pragma pack(push, 1)
// One 64-byte record, little-endian, exactly as stored in a form file.  In a
// header record (FieldType 0) Position is FieldCount, and in record 0 Row is
// the RecordLength computed at load.
struct FieldInfo {
    int16_t Position = 0;
    int16_t Row = 0;
    int16_t FirstCol = 0;
    int16_t LastCol = 0;
    int16_t StoreLength = 0;
    int16_t FieldType = 0;
    char Picture[8] = {};
    char Reserved1[4] = {};
    char FieldName[8] = {};
    int16_t Decimals = 0;
    int16_t Reserved2 = 0;
    int16_t Protect = 0;
    int16_t Extra = 0;
    double MinValue = 0;
    double MaxValue = 0;
    char Currency[8] = {};

    int16_t FieldCount() const { return Position; }
    int16_t RecordLength() const { return Row; }
};
#pragma pack(pop)
static_assert(sizeof(FieldInfo) == 64, "FieldInfo must be 64 bytes");

using FieldTable = std::vector<FieldInfo>;

// Columns of a field's strings.
constexpr int kValueText = 0, kHelpText = 1, kFormulaText = 2;
// FieldStrings[i][0] is field i's value text, [1] its help, [2] its
// translated formula.  FieldStrings[0][0] is the RecordBuffer: the whole data
// record in stored form.
using FieldStrings = std::vector<std::array<std::string, 3>>;

// The editor state of one form in use: twelve signed 16-bit words, owned by
// the caller.
struct FormState {
    int16_t PageStart = 0;      // FieldTable index of the current page's header
    int16_t Current = 1;        // the current field
    int16_t Previous = 0;       // the field current before; 0 forces a fresh entry
    int16_t Changed = 0;        // the current field's text changed since entered
    int16_t KeyCode = 0;        // key of this call: char code, or -scan code
    int16_t CursorPos = 1;      // 1-based position in the current field's text
    int16_t InsertMode = 0;     // typing inserts when non-zero
    int16_t MouseClicks = 0;    // left presses counted by the last poll
    int16_t MouseRow = 0;       // row of the last press
    int16_t MouseCol = 0;       // column of the last press
    int16_t ListOpen = 0;       // a choice list is open on the current field
    int16_t RecordTouched = 0;  // -1 once a changed field has been left
};
static_assert(sizeof(FormState) == 24, "FormState is twelve words");

// The 8-byte text fields as std::string (blank padding kept).
inline std::string FieldText8(const char (&bytes)[8]) { return std::string(bytes, 8); }
inline void SetFieldText8(char (&bytes)[8], const std::string& text) {
    std::memset(bytes, ' ', 8);
    std::memcpy(bytes, text.data(), text.size() < 8 ? text.size() : 8);
}
