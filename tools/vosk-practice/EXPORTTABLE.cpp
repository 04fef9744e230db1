// The data files of a practice as tables of typed cells; see EXPORTTABLE.h.
//
// Blank markers and the shown form of phone, social security and ZIP fields
// are the forms engine's own (StoredNumber, LoadFields); day numbers go
// through the programs' calendar (DaysToDate).  Only the cutting of fixed
// texts, the notes and the number images are done here.
#include "EXPORTTABLE.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "CP437.h"
#include "FIELDVAL.h"
#include "FILES.h"
#include "FORMLIB.h"
#include "QEDITS.h"
#include "TEXTLIB.h"

namespace {

// These fields take their shown form from the forms engine by way of TemplatedCell; the raw stored
// bytes would lack the punctuation.
bool IsTemplated(int type) {
    return type == FieldTypes::Phone || type == FieldTypes::SocialSecurity || type == FieldTypes::Zip;
}

// Date and templated types fall to Text here as well, so RecordCells has to test for them before
// it goes by the column kind; otherwise a date's binary day number would be exported as
// characters.
ColumnKind KindOf(int type) {
    switch (type) {
        case FieldTypes::Integer: case FieldTypes::Long: return ColumnKind::Integer;
        case FieldTypes::Single: case FieldTypes::Double: case FieldTypes::Money: return ColumnKind::Real;
        default: return ColumnKind::Text;
    }
}

// The stored bytes of a text field, from the fixed width to the UTF-8 text.
void PutText(std::string_view bytes, Cell& cell) {
    // Fixed-width fields may be padded with blanks or NULs, in any mixture; leading blanks stay,
    // and a field of nothing but padding becomes an empty text, not Null.
    size_t n = bytes.size();
    while (n > 0 && (bytes[n - 1] == ' ' || bytes[n - 1] == '\0')) --n;
    bytes = bytes.substr(0, n);
    cell.kind = CellKind::Text;
    // Printable ASCII is the same in code page 437 and UTF-8, so such a text is copied as it is.
    // One byte outside 0x20 to 0x7E sends the whole text through the conversion.
    bool plain = true;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            plain = false;
            break;
        }
    if (plain)
        cell.text.assign(bytes);
    else
        cell.text = Cp437ToUtf8(bytes);
}

// A note as stored (every line ended by the memo break) as lines joined by
// line feeds.
void PutNote(std::string_view stored, Cell& cell) {
    // The break that ends the last line would otherwise add an empty line: "a", break, "b", break
    // gives "a\nb". One break at most is dropped, so blank lines at the end of a note survive,
    // less the last line's own break.
    if (!stored.empty() && stored.back() == kMemoBreak) stored.remove_suffix(1);
    cell.kind = CellKind::Text;
    cell.text.clear();
    size_t from = 0;
    while (true) {
        // The search runs on the stored bytes, before conversion, because the break is a code of
        // the stored text. An empty note passes through once, adds nothing and leaves.
        const size_t at = stored.find(kMemoBreak, from);
        cell.text += Cp437ToUtf8(stored.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        cell.text += '\n';
        from = at + 1;
    }
}

int32_t Long(std::string_view bytes, size_t at) {
    uint32_t v = 0;
    // Copied bytewise since a field may start at an odd address. There is no range check here: the
    // caller must know that four bytes lie at this offset, as RecordCells does before it calls
    // NoteCell.
    std::memcpy(&v, bytes.data() + at, 4);
    return static_cast<int32_t>(v);
}

int16_t Word(std::string_view bytes, size_t at) {
    uint16_t v = 0;
    std::memcpy(&v, bytes.data() + at, 2);
    // Signed on purpose: a stored 0xFFFF comes back as -1, which NoteCell reports as damage
    // instead of taking it for a length of 65535.
    return static_cast<int16_t>(v);
}

std::string FieldName(const FieldInfo& f) { return TrimText(FieldText8(f.FieldName)); }

void NoteCell(const Table& t, int64_t k, std::string_view record, std::string_view notes, bool notesPresent,
              Cell& cell, std::vector<Damage>& damages) {
    const FieldInfo& f = t.fields[static_cast<size_t>(t.memoField)];
    const int32_t p = Long(record, static_cast<size_t>(f.Position - 1));
    // Set first, so that each early way out and each damage case below leaves an empty text and
    // not Null.
    PutNote({}, cell);
    // Position 0 means that the record has no note, which is no damage, even when the notes file
    // is missing.
    if (p == 0) return;
    const int64_t size = static_cast<int64_t>(notes.size());
    const std::string where = "note position " + std::to_string(p);
    // Positions count from 1 and point at a two-byte length, with the text right behind it. For p
    // = 10 the length is at offsets 9 and 10 and the text starts at offset 11, so the file must
    // have at least p + 1 = 11 bytes.
    if (!notesPresent) {
        damages.push_back({t.DataName(), k, where + ", but there is no " + t.NotesName() + "; the note is empty"});
    } else if (p < 1 || static_cast<int64_t>(p) + 1 > size) {
        damages.push_back({t.DataName(), k,
                           where + " is outside " + t.NotesName() + " (" + std::to_string(size) +
                               " bytes); the note is empty"});
    } else {
        const int16_t m = Word(notes, static_cast<size_t>(p - 1));
        // The bytes behind the length word: with p = 10 in a file of 30 bytes, 30 - 11 = 19. A
        // length of 25 there is reported and the 19 bytes are exported.
        const int64_t there = size - (static_cast<int64_t>(p) + 1);
        if (m < 0) {
            damages.push_back({t.DataName(), k,
                               "the note at position " + std::to_string(p) + " has the length " + std::to_string(m) +
                                   "; the note is empty"});
        } else if (m > there) {
            damages.push_back({t.DataName(), k,
                               "the note at position " + std::to_string(p) + " is " + std::to_string(m) +
                                   " bytes long, more than " + t.NotesName() + " holds there; its first " +
                                   std::to_string(there) + " bytes are exported"});
            PutNote(notes.substr(static_cast<size_t>(p + 1), static_cast<size_t>(there)), cell);
        } else {
            PutNote(notes.substr(static_cast<size_t>(p + 1), static_cast<size_t>(m)), cell);
        }
    }
}

// Phone, social security number and ZIP as the form shows them (the
// record is in the form's record buffer).
void TemplatedCell(Table& t, int field, std::string_view record, Cell& cell) {
    const FieldInfo& f = t.fields[static_cast<size_t>(field)];
    const std::string_view stored = record.substr(static_cast<size_t>(f.Position - 1),
                                                  static_cast<size_t>(ValueType(f) == FieldTypes::Phone ? 10 : 9));
    cell.kind = CellKind::Text;
    cell.text.clear();
    // No digits give an empty text rather than Null, and the form's punctuation is not exported by
    // itself.
    if (IsBlank(stored)) return;
    // The strings are kept from record to record, so the value of the one before is cleared before
    // LoadFields fills this field from the record buffer.
    t.strings[static_cast<size_t>(field)][kValueText].clear();
    LoadFields(field, field, t.strings, t.fields);
    std::string shown = RTrimText(t.strings[static_cast<size_t>(field)][kValueText]);
    // A ZIP without its last four is shown with the dash still there: "97201-" becomes "97201".
    if (!shown.empty() && shown.back() == '-') shown = RTrimText(shown.substr(0, shown.size() - 1));
    PutText(shown, cell);
}

}  // namespace

std::string IsoDate(int days) {
    const std::string mdy = DaysToDate(days);
    // DaysToDate gives month, day and year in ten characters; any other length, or a leading
    // percent sign, is taken as no date. "04/15/2024" is cut into "2024", "04" and "15" and
    // becomes "2024-04-15".
    if (mdy.size() != 10 || mdy[0] == '%') return {};
    return mdy.substr(6, 4) + "-" + mdy.substr(0, 2) + "-" + mdy.substr(3, 2);
}

namespace {

// IsoDate of a stored day number, worked out once per number and thread (a
// large file holds the same few thousand dates over and over).
const std::string& CachedIsoDate(int16_t days) {
    // One entry for each 16-bit value, per thread, so the conversion threads need no lock. The
    // vector is never resized, which keeps the returned references valid while the thread lives.
    thread_local std::vector<std::string> dates(65536);
    // Kept apart from the texts because an empty text is a valid answer, for a number that is no
    // date, and should not be worked out again.
    thread_local std::vector<bool> known(65536, false);
    // Shifts the signed range to start at 0: -32768 goes to 0, 0 to 32768 and 32767 to 65535.
    const size_t at = static_cast<size_t>(static_cast<int>(days) + 32768);
    if (!known[at]) {
        dates[at] = IsoDate(days);
        known[at] = true;
    }
    return dates[at];
}

}  // namespace

bool LoadTable(const std::string& library, const std::string& form, Table& table) {
    // A table used before must not keep its columns or memo field; the loop below appends to the
    // columns and takes a memo only while memoField is 0.
    table = Table{};
    table.form = form;
    const int count = LibraryFormSize(library, form);
    if (count <= 0) return false;
    // Entry 0 belongs to the form itself (record length, field count) and the fields start at 1,
    // hence one entry more than the count.
    table.fields.assign(static_cast<size_t>(count) + 1, FieldInfo{});
    table.strings.assign(static_cast<size_t>(count) + 1, {});
    int code = 0;
    LoadLibraryForm(library, form, 0, table.fields, table.strings, code);
    // The outcome is in code; the error state is cleared so that a later file call is not blamed
    // for it.
    SetDosError(0);
    if (code != 0 || table.fields[0].RecordLength() <= 0) return false;
    table.recordLength = table.fields[0].RecordLength();
    // The form's own field count may not lead the loop past the entries made above.
    const int last = std::min<int>(table.fields[0].FieldCount(), count);
    // The library's data forms begin with the status byte: one protected
    // byte at position 1, which the cursor never visits.
    const FieldInfo& first = table.fields[1];
    table.statusByte = last >= 1 && first.Position == 1 && first.StoreLength == 1 && first.Protect == -1 &&
                       ValueType(first) == FieldTypes::Text;
    // These two go in before the fields, so a form field that happens to be called RECORD_NO gets
    // a suffix below instead of a second column of that name.
    table.columns.push_back({kRecordNumberName, ColumnKind::Integer, kRecordNumber});
    if (table.statusByte) table.columns.push_back({kDeletedName, ColumnKind::Text, kDeletedMark});
    for (int i = table.statusByte ? 2 : 1; i <= last; ++i) {
        const FieldInfo& f = table.fields[static_cast<size_t>(i)];
        const int type = ValueType(f);
        if (f.FieldType == FieldTypes::Button) continue;
        if (f.FieldType == FieldTypes::Memo) {
            // A memo field stores a four-byte position in the notes file. One too short for that
            // is passed over without claiming memoField, so a later memo can still become the
            // stored one.
            if (table.memoField != 0 || f.StoreLength < 4) continue;
            table.memoField = i;
        } else if (f.StoreLength <= 0) {
            continue;
        }
        std::string name = FieldName(f);
        // With a second field NOTE at index 7, the columns are NOTE and NOTE_7; a field without a
        // name at index 7 is FIELD7.
        if (name.empty()) name = "FIELD" + std::to_string(i);
        // Two fields of one name keep apart by the number of the second.
        if (ColumnNamed(table, name) >= 0) name += "_" + std::to_string(i);
        table.columns.push_back({name, f.FieldType == FieldTypes::Memo ? ColumnKind::Text : KindOf(type), i});
    }
    return true;
}

int ColumnNamed(const Table& table, std::string_view name) {
    // The names must match exactly, case included.
    for (size_t c = 0; c < table.columns.size(); ++c)
        if (table.columns[c].name == name) return static_cast<int>(c);
    return -1;
}

void RecordCells(Table& t, int64_t k, std::string_view record, std::string_view notes, bool notesPresent,
                 std::vector<Cell>& cells, std::vector<Damage>& damages) {
    // The cells may come from an earlier row, so their texts can be reused; a cell left Null may
    // still hold an old text, and its kind must be looked at first.
    cells.resize(t.columns.size());
    const bool cut = record.size() < static_cast<size_t>(t.recordLength);
    std::string firstCut;
    // The record buffer of the form, which the engine's own reads take.
    std::string& buffer = t.strings[0][kValueText];
    // StoredNumber and LoadFields read from here, so it must be filled before any field is
    // converted. It also means that two threads may not share one Table.
    buffer.assign(record);
    for (size_t c = 0; c < t.columns.size(); ++c) {
        const Column& col = t.columns[c];
        Cell& cell = cells[c];
        cell.kind = CellKind::Null;
        if (col.field == kRecordNumber) {
            cell.kind = CellKind::Integer;
            cell.integer = k;
            continue;
        }
        if (col.field == kDeletedMark) {
            cell.kind = CellKind::Text;
            // The mark is Y or N even for a record cut to nothing, which counts as not deleted;
            // the column is declared NOT NULL in the database.
            cell.text = !record.empty() && record[0] == '!' ? "Y" : "N";
            continue;
        }
        const FieldInfo& f = t.fields[static_cast<size_t>(col.field)];
        const size_t at = static_cast<size_t>(f.Position - 1);
        const int type = ValueType(f);
        const size_t width = f.FieldType == FieldTypes::Memo ? 4 : static_cast<size_t>(f.StoreLength);
        // Positions count from 1: a field at position 41 with width 10 needs 50 bytes, so in a
        // record cut to 45 it stays Null. The first such column is remembered for the message
        // after the loop.
        if (f.Position < 1 || at + width > record.size()) {
            if (firstCut.empty()) firstCut = col.name;
            continue;
        }
        if (f.FieldType == FieldTypes::Memo) {
            NoteCell(t, k, record, notes, notesPresent, cell, damages);
        } else if (IsTemplated(type)) {
            TemplatedCell(t, col.field, record, cell);
        } else if (type == FieldTypes::Date || type == FieldTypes::DateDMY) {
            bool blank = false;
            const int days = static_cast<int>(StoredNumber(f, buffer, blank));
            // A blank date is ordinary data: the cell stays Null and nothing is reported.
            if (blank) continue;
            cell.text = CachedIsoDate(static_cast<int16_t>(days));
            // The kind stays Null here, so an impossible date and a blank one look alike in the
            // output; the damage line tells them apart.
            if (cell.text.empty())
                damages.push_back({t.DataName(), k,
                                   col.name + " holds the day number " + std::to_string(days) +
                                       ", which is no date; it is exported empty"});
            else
                cell.kind = CellKind::Text;
        } else if (col.kind == ColumnKind::Integer) {
            bool blank = false;
            const double v = StoredNumber(f, buffer, blank);
            if (blank) continue;
            cell.kind = CellKind::Integer;
            cell.integer = static_cast<int64_t>(v);
        } else if (col.kind == ColumnKind::Real) {
            bool blank = false;
            const double v = StoredNumber(f, buffer, blank);
            if (blank) continue;
            cell.kind = CellKind::Real;
            cell.real = v;
            // Widened directly, a stored 0.1 would show as 0.10000000149011612; by way of the
            // digits "0.1" it becomes the double nearest 0.1.
            if (type == FieldTypes::Single) {
                // The shortest decimal of the single, read back as a double.
                char digits[32];
                const auto r = std::to_chars(digits, digits + sizeof digits - 1, static_cast<float>(v));
                *r.ptr = '\0';
                cell.real = std::strtod(digits, nullptr);
            }
        } else {
            PutText(record.substr(at, width), cell);
        }
    }
    // Reported once a record, after the loop, when the first lost column is known. No column is
    // named when the missing bytes belong to none.
    if (cut)
        damages.push_back({t.DataName(), k,
                           "cut short: " + std::to_string(record.size()) + " of " + std::to_string(t.recordLength) +
                               " bytes" + (firstCut.empty() ? "" : "; " + firstCut + " and the fields after it are empty")});
}
