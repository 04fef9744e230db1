// Column values and related columns (see COLVALS.h).
#include "COLVALS.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "TEXTLIB.h"

namespace {

// Shown for a date field without a date. Group headers use the second form, which has no hyphens.
const char kBlankDate[] = "  -  -19  ";
const char kBlankGroupDate[] = "    19  ";

// Without a blank the whole entry is the word; an entry that starts with a blank gives an empty
// word.
std::string FirstWord(std::string_view entry) {
    size_t blank = entry.find(' ');
    return std::string(blank == std::string_view::npos ? entry : entry.substr(0, blank));
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool IsTextType(int type) {
    return type == FieldKind::Text || type == FieldKind::UpperText || type == FieldKind::Toggle ||
           type == FieldKind::DigitText;
}

bool IsNumberType(int type) {
    return type == FieldKind::Integer || type == FieldKind::Single || type == FieldKind::Double ||
           type == FieldKind::Money;
}

// The common check on set and field numbers, both 1-based. Callers rely on nullptr for anything
// out of range, including a layout whose field list is shorter than its count.
const LayoutField* FieldOf(const LayoutSets& sets, int set, int field) {
    if (set < 1 || set > sets.Count()) return nullptr;
    const Layout& l = sets[set].layout;
    if (field < 1 || field > l.FieldCount || field >= static_cast<int>(l.fields.size())) return nullptr;
    return &l.fields[static_cast<size_t>(field)];
}

// The stored number of a numeric or 16-bit field.
double StoredNumber(int type, std::string_view bytes) {
    // Dates give their day number and choice numbers their record number; types without a binary
    // number are read as text.
    switch (type) {
        case FieldKind::Integer:
        case FieldKind::Date:
        case FieldKind::ChoiceNumber:
            return Int16At(bytes);
        case FieldKind::Single:
            return SingleAt(bytes);
        case FieldKind::Double:
        case FieldKind::Money:
            return DoubleAt(bytes);
        default:
            return TextValue(bytes);
    }
}

// An empty number as the main program stores it (a field the user left
// empty): these bit patterns are the data-entry forms' blank values.  An empty
// amount prints blank and adds nothing to a total, instead of overflowing.
bool IsEmptyNumber(int type, std::string_view bytes) {
    switch (type) {
        case FieldKind::Integer:
            // The length is checked first because a missing or short field must not be read past
            // its end.
            return bytes.size() >= 2 && Int16At(bytes) == -32767;
        case FieldKind::Single: {
            if (bytes.size() < 4) return false;
            uint32_t bits;
            std::memcpy(&bits, bytes.data(), 4);
            // The bits are compared rather than the value, so that only this exact pattern counts
            // as empty and a number close to it does not.
            return bits == 0xFF7FFFFDu;
        }
        case FieldKind::Double:
        case FieldKind::Money: {
            if (bytes.size() < 8) return false;
            uint64_t bits;
            std::memcpy(&bits, bytes.data(), 8);
            return bits == 0xFFEFFFFFFFFFFFE2ull;
        }
        default:
            return false;
    }
}

// The whole digits of a number as the number-to-text rule writes it.
int WholeDigits(double value) {
    std::string t = NumberText(value);
    size_t p = 0;
    while (p < t.size() && (t[p] == ' ' || t[p] == '-')) ++p;
    // Counts from the first character after blanks and sign up to the point: "-12.5" gives 2.
    // NumberMask takes off the place for the minus sign itself.
    size_t end = t.find('.', p);
    return static_cast<int>((end == std::string::npos ? t.size() : end) - p);
}

std::string FitRight(std::string_view text, int width) {
    size_t w = static_cast<size_t>(std::max(width, 0));
    // Keeps the right end when the text is too long, so "12345" in width 3 becomes "345" and the
    // last digits stay aligned.
    if (text.size() >= w) return std::string(text.substr(text.size() - w));
    return std::string(w - text.size(), ' ') + std::string(text);
}

// Writes part into text at the 1-based position; what lies beyond is dropped.
void PutAt(std::string& text, int position, std::string_view part) {
    for (size_t i = 0; i < part.size(); ++i) {
        size_t at = static_cast<size_t>(position - 1) + i;
        if (at < text.size()) text[at] = part[i];
    }
}

std::string Digits(std::string_view bytes, size_t from, size_t count) {
    std::string d(count, ' ');
    for (size_t i = 0; i < count && from + i < bytes.size(); ++i) d[i] = bytes[from + i];
    return d;
}

// The text of field (set, field) of the current record into text (which keeps
// what the partial forms do not write); returns the value for totals.
double FormatField(const LayoutSets& sets, int set, int field, const std::string& expression, int width,
                   bool groupHeader, std::string& text, LayoutSets* readable, bool wantNumber = true) {
    // Phone and social security numbers write only their own places, so in a wider column the
    // places behind them keep what the caller's text had there.
    text.resize(static_cast<size_t>(std::max(width, 0)), ' ');
    const LayoutField* f = FieldOf(sets, set, field);
    int type = EffectiveType(sets, set, field);
    // Without a field the type falls through to the blank default, and f is not used further down.
    if (f == nullptr) type = 0;
    std::string_view bytes = f ? FieldBytes(sets[set], field) : std::string_view();
    if (IsTextType(type)) {
        // An expression on a text field works on the number the text begins with and prints the
        // result left-aligned. Group headers show the plain field.
        if (!expression.empty() && !groupHeader) {
            double x = EvaluateExpression(TextValue(bytes), expression, sets);
            text = FitLeft(NumberText(x), width);
            return x;
        }
        // In place: text already has the column's width.
        size_t w = text.size(), n = std::min(w, bytes.size());
        std::memcpy(text.data(), bytes.data(), n);
        std::memset(text.data() + n, ' ', w - n);
        // Turning text into a number costs time for each record, so it is skipped when the caller
        // does not need the value.
        return wantNumber ? TextValue(bytes) : 0;
    }
    if (IsNumberType(type)) {
        // Tested before the expression is applied, so an empty amount with "+5" stays blank and
        // counts as 0 instead of printing a huge number.
        if (IsEmptyNumber(type, bytes)) {
            text.assign(static_cast<size_t>(std::max(width, 0)), ' ');
            return 0;
        }
        double x = StoredNumber(type, bytes);
        bool plain = expression.empty() || groupHeader;
        if (!plain) x = EvaluateExpression(x, expression, sets);
        // The mask is chosen for the value after the expression, since that is the number that has
        // to fit.
        NumberMaskResult m = NumberMask(type, f->Decimals, width, x);
        if (m.overflow) {
            // The column shows a row of percent signs, but the value is still returned, so totals
            // include it.
            text.assign(static_cast<size_t>(std::max(width, 0)), '%');
        } else {
            // An unchanged single is written with its own precision: 0.1 stored in four bytes
            // becomes 0.10000000149 when widened to double. After an expression the value is a
            // double and is written as one.
            std::string number = type == FieldKind::Single && plain
                                     ? NumberTextSingle(static_cast<float>(x))
                                     : NumberText(x);
            text = FitRight(FormatNumber(m.mask, number), width);
        }
        return x;
    }
    switch (type) {
        case FieldKind::Date: {
            double d = Int16At(bytes);
            // Rounds down to a whole day, so day 100.7 becomes 100 and -0.5 becomes -1.
            if (!expression.empty() && !groupHeader) d = std::floor(EvaluateExpression(d, expression, sets));
            // The upper bound keeps the conversion to int in range when an expression yields a
            // very large number; such a result prints as an empty date. Dates add nothing to
            // totals.
            if (d > kNoDateLimit && d < 2147483647.0)
                text = FitLeft(DaysToDate(static_cast<int>(d)), width);
            else
                text = FitLeft(groupHeader ? kBlankGroupDate : kBlankDate, width);
            return 0;
        }
        case FieldKind::Phone:
            // Ten stored digits become 14 characters: "5551234567" prints as "(555) 123-4567". In
            // a narrower column PutAt drops the end.
            PutAt(text, 1, "(");
            PutAt(text, 2, Digits(bytes, 0, 3));
            PutAt(text, 5, ") ");
            PutAt(text, 7, Digits(bytes, 3, 3));
            PutAt(text, 10, "-");
            PutAt(text, 11, Digits(bytes, 6, 4));
            return 0;
        case FieldKind::SocialSecurity:
            PutAt(text, 1, Digits(bytes, 0, 3));
            PutAt(text, 4, "-");
            PutAt(text, 5, Digits(bytes, 3, 2));
            PutAt(text, 7, "-");
            PutAt(text, 8, Digits(bytes, 5, 4));
            return 0;
        case FieldKind::Zip:
            text = FitLeft(bytes, width);
            // The hyphen overwrites the sixth digit, so the last four are written again from place
            // 7: "123456789" becomes "12345-6789". This takes 10 places; a narrower column shows
            // the digits without a hyphen.
            if (TrimText(bytes).size() > 5 && width > 9) {
                PutAt(text, 6, "-");
                PutAt(text, 7, Digits(bytes, 5, 4));
            }
            return 0;
        case FieldKind::ChoiceNumber: {
            int k = Int16At(bytes);
            int linked = f->LinkSet;
            // Blanked first, so that each early return below leaves an empty column rather than
            // the previous record's text.
            text.assign(text.size(), ' ');
            // The stored number is a record number in the linked set, so 0 or less means no
            // choice. Only fields of set 1 are followed, and only when the caller passes sets that
            // may be read.
            if (k <= 0 || readable == nullptr || set != 1 || linked < 2 || linked > readable->Count()) return 0;
            LayoutSet& ls = (*readable)[linked];
            // This moves the current record of the linked set, which is why LinkedRecordFound
            // reads its record again each time.
            if (!ReadSetRecord(ls, k)) return 0;
            if (FieldOf(*readable, linked, f->LinkField) == nullptr) return 0;
            text = FitLeft(FieldBytes(ls, f->LinkField), width);
            return 0;
        }
        default:
            text.assign(text.size(), ' ');
            return 0;
    }
}

}  // namespace

std::string FitLeft(std::string_view text, int width) {
    // The result has exactly width characters, cut or filled with blanks on the right; a negative
    // width counts as 0.
    size_t w = static_cast<size_t>(std::max(width, 0));
    std::string out(text.substr(0, std::min(w, text.size())));
    out.resize(w, ' ');
    return out;
}

// ---- Column setup ------------------------------------------------------------------

bool SetUpColumns(const std::vector<std::string>& fieldEntries,
                  const std::vector<std::pair<int, std::string>>& totals, const Layout& layout,
                  ReportColumns& out, std::string& badWord) {
    // Starts from nothing, so a call does not add to an earlier result. When it returns false, out
    // holds only the entries before the bad one.
    out = ReportColumns{};
    badWord.clear();
    int grouped = 0;
    for (const std::string& entry : fieldEntries) {
        std::string word = FirstWord(entry);
        int field = 0;
        if (word != "Related") {
            // A name the layout does not know ends the set-up, and badWord tells the caller which
            // one it was.
            field = FieldIndexOf(word, layout);
            if (field == 0) {
                badWord = word;
                return false;
            }
        }
        ReportColumn c;
        c.field = field;
        if (field == 0) {
            size_t blank = entry.find(' ');
            // Everything after the word "Related" is kept as it is; ParseRelatedColumns takes the
            // key field and the shown field from it once the sets are open.
            c.related = blank == std::string::npos ? std::string() : entry.substr(blank + 1);
        }
        // Grouped entries become group headers and take no column. A single one containing "Page"
        // turns on a page per group for the whole report.
        if (Contains(entry, "Grouped")) {
            ++grouped;
            out.groups.push_back(std::move(c));
            if (Contains(entry, "Page")) out.pagePerGroup = true;
            continue;
        }
        for (char op : {'+', '-', '*', '/'}) {
            size_t at = entry.find(op);
            if (at != std::string::npos) c.expression = entry.substr(at);
        }
        out.columns.push_back(std::move(c));
    }
    for (const auto& [entry, name] : totals) {
        ReportTotal t;
        t.entry = entry;
        t.name = name;
        t.field = FieldIndexOf(name, layout);
        // An entry number counts grouped entries too, while columns does not hold them: with 2
        // groups, entry 5 is column 3. A total whose name is no field keeps its number unchanged.
        t.column = t.field == 0 ? entry : entry - grouped;
        out.totals.push_back(std::move(t));
    }
    return true;
}

// ---- Types, masks and expressions --------------------------------------------------

int EffectiveType(const LayoutSets& sets, int set, int field) {
    const LayoutField* f = FieldOf(sets, set, field);
    if (f == nullptr) return 0;
    if (f->FieldType != FieldKind::Indirect) return f->FieldType;
    const LayoutField* target = FieldOf(sets, f->LinkSet, f->LinkField);
    // Only one link is followed. An Indirect field that leads to another Indirect field gives 0,
    // so fields pointing at each other cannot cause an endless loop.
    return target && target->FieldType != FieldKind::Indirect ? target->FieldType : 0;
}

NumberMaskResult NumberMask(int type, int decimals, int width, double value) {
    NumberMaskResult r;
    // No digit fits in a column without width. This also keeps a negative width from being used as
    // a string length.
    if (width <= 0) {
        r.overflow = true;
        return r;
    }
    if (width == 1) {
        r.mask = "#";
        r.overflow = value > 9;
        return r;
    }
    if (width == 5 && type == FieldKind::Money) {
        r.mask = "$$.##";
        return r;
    }
    std::string mask(static_cast<size_t>(width), '#');
    // w counts the places left for whole digits. Width 8 with 2 decimals starts at 5, one less
    // from 1000 on for the comma, so 1234.5 just fits and 12345.6 overflows.
    int w = width;
    if (decimals != 0) {
        w = w - decimals - 1;
        // A comma directly before the point asks for thousands separators, as in BASIC's PRINT
        // USING: width 8 with 2 decimals gives "####,.##".
        PutAt(mask, w, ",.");
    } else {
        PutAt(mask, w, ",");
    }
    double a = std::fabs(value);
    if (a >= 1000) w -= 1;
    if (a >= 1000000) w -= 2;
    if (a >= 1000000000) w -= 3;
    // The minus sign takes a place as well, so a negative number overflows one digit earlier than
    // its positive counterpart.
    if (value < 0) w -= 1;
    // Two dollar signs at the start of the mask ask for one directly before the first digit. They
    // replace two digit marks, so the mask keeps its width.
    if (type == FieldKind::Money) PutAt(mask, 1, "$$");
    r.mask = mask;
    r.overflow = w < WholeDigits(value);
    return r;
}

double FieldNumber(const LayoutSets& sets, int set, int field) {
    const LayoutField* f = FieldOf(sets, set, field);
    if (f == nullptr) return 0;
    int type = EffectiveType(sets, set, field);
    std::string_view bytes = FieldBytes(sets[set], field);
    // Gives the stored value without formatting, so an expression can calculate with day numbers
    // and record numbers. Other types are read as text.
    if (IsNumberType(type) || type == FieldKind::Date || type == FieldKind::ChoiceNumber)
        return StoredNumber(type, bytes);
    return TextValue(bytes);
}

double EvaluateExpression(double value, std::string_view e, const LayoutSets& sets) {
    // Terms are applied strictly from left to right, without precedence: 10 with "+2 *3" is 12 * 3
    // = 36.
    size_t p = 0;  // 0-based position of the operator
    while (p < e.size()) {
        char op = e[p];
        std::string_view rest = e.substr(p + 1);
        double operand = TextValue(rest);
        // Zero usually means the operand is not a number but a field name. A literal 0 also comes
        // here and stays 0 unless a field has that name.
        if (operand == 0) {
            std::string word = TrimText(rest);
            word = FirstWord(word);
            // This word stops the evaluation: the operator before it is not applied, and later
            // terms are ignored.
            if (word == "en") return value;
            int f = FieldIndexInSet(word, sets, 1);
            // Fields are looked up in set 1, so an expression on a related column also uses the
            // report's own record. An unknown name counts as 0.
            operand = f ? FieldNumber(sets, 1, f) : 0;
        }
        switch (op) {
            case '+': value += operand; break;
            case '-': value -= operand; break;
            case '*': value *= operand; break;
            // Division by zero gives 0 instead of infinity, which would spoil the column and its
            // total.
            case '/': value = operand == 0 ? 0 : value / operand; break;
            default: break;
        }
        // The next term follows the first blank from the second character
        // after the operator on.
        size_t blank = p + 2 < e.size() ? e.find(' ', p + 2) : std::string_view::npos;
        if (blank == std::string_view::npos) break;
        // The search for this blank starts two places after the operator, so a blank right behind
        // it, as in "+ 5", does not end the term.
        p = blank + 1;
    }
    return value;
}

// ---- Related columns -----------------------------------------------------------------

std::vector<int> RelatedKeyFields(const ReportColumns& columns, const Layout& layout) {
    // Covers columns as well as group headers. A field used as key by several of them appears
    // several times in the result.
    std::vector<int> keys;
    for (const std::vector<ReportColumn>* list : {&columns.columns, &columns.groups})
        for (const ReportColumn& c : *list) {
            std::string key = FirstWord(c.related);
            // Only related columns name a key. A word longer than 8 characters is not looked up,
            // and an unknown one is left out without an error.
            int k = c.field == 0 && key.size() <= 8 ? FieldIndexOf(key, layout) : 0;
            if (k != 0) keys.push_back(k);
        }
    return keys;
}

void ParseRelatedColumns(ColumnValues& values, std::vector<ReportColumn>& columns) {
    LayoutSets& sets = *values.sets;
    for (ReportColumn& c : columns) {
        if (c.field != 0) continue;
        std::string key = FirstWord(c.related);
        // The first word is the key field in set 1, and the number after "Field" is the field to
        // show from the linked set.
        c.relatedKey = FieldIndexInSet(key, sets, 1);
        size_t at = c.related.find("Field");
        c.shownField = at == std::string::npos ? 0 : static_cast<int>(std::lround(TextValue(c.related.substr(at + 5))));
        // Cleared before the checks, so a column whose key has no usable link keeps set 0, which
        // LinkedRecordFound treats as not found, and prints blank.
        c.set = 0;
        c.linkedRecords = 0;
        const LayoutField* k = FieldOf(sets, 1, c.relatedKey);
        // Set 1 is the report's own data file, so links can only lead to sets from 2 on.
        if (k == nullptr || k->LinkSet < 2 || k->LinkSet > sets.Count()) continue;
        c.set = k->LinkSet;
        // The record count at this moment is the limit of later searches; call this only after the
        // linked files are open.
        c.linkedRecords = sets[c.set].file.records;
    }
}

int32_t FindRelatedRecord(ColumnValues& values, int keyField, int shownField, int set, int32_t records) {
    LayoutSets& sets = *values.sets;
    const LayoutField* k = FieldOf(sets, 1, keyField);
    if (k == nullptr || set < 2 || set > sets.Count()) return -1;
    const LayoutField* m = FieldOf(sets, set, k->LinkField);
    if (m == nullptr) return -1;
    // The key is compared over the width both fields have: a shorter
    // matching field compares its own width, never bytes past its end.
    (void)shownField;
    size_t width = static_cast<size_t>(std::min(k->StoreLength, m->StoreLength));
    LayoutSet& s = sets[set];
    // There is one index per pair of key field and linked set. It is set up at the first look-up
    // and used again for later records and columns.
    RelatedIndex* index = nullptr;
    for (RelatedIndex& i : values.related)
        if (i.tag == keyField && i.tagSet == set) index = &i;
    if (index == nullptr) {
        index = &values.related.emplace_back();
        StartRelatedIndex(*index, s, k->LinkField, width, records);
        index->tag = keyField;
        index->tagSet = set;
    }
    // The key is cut to the same width the index was started with; a longer one could not match
    // its entries.
    int32_t r = FirstRecordWithKey(*index, s, FieldBytes(sets[1], keyField).substr(0, width), records);
    // Leaves the record found as the current one of its set. A result of 0 or less means there is
    // none.
    if (r > 0) ReadSetRecord(s, r);
    return r;
}

// ---- Values ----------------------------------------------------------------------------

void StartDataLine(ColumnValues& values) {
    // Zero means "not looked up yet". Call this whenever the current record of set 1 changes, or
    // related columns go on showing the records linked to the previous one.
    for (int32_t& r : values.lineRecord) r = 0;
}

namespace {

// Whether the linked record of a related column (or group field) is found
// for the current record of set 1 and is its set's current record, with a
// shown field that can be printed (a choice number cannot).
bool LinkedRecordFound(ColumnValues& values, const ReportColumn& column) {
    LayoutSets& sets = *values.sets;
    const LayoutField* k = FieldOf(sets, 1, column.relatedKey);
    bool found = false;
    if (k != nullptr && column.set >= 2 && column.set <= sets.Count()) {
        // A choice number is itself the record number in the linked set, so neither an index nor
        // the memory in lineRecord is needed.
        if (k->FieldType == FieldKind::ChoiceNumber) {
            int r = Int16At(FieldBytes(sets[1], column.relatedKey));
            found = r > 0 && ReadSetRecord(sets[column.set], r);
        } else {
            // A reference, so the result is stored for the other columns of this line. The -1 of
            // an impossible link is stored too and not tried again.
            int32_t& r = values.lineRecord[column.set];
            if (r == 0) r = FindRelatedRecord(values, column.relatedKey, column.shownField, column.set,
                                              column.linkedRecords);
            // The set's current record may have been moved by another look-up.
            found = r > 0 && ReadSetRecord(sets[column.set], r);
        }
    }
    if (found && EffectiveType(sets, column.set, column.shownField) == FieldKind::ChoiceNumber) found = false;
    return found && FieldOf(sets, column.set, column.shownField) != nullptr;
}

}  // namespace

double ColumnValue(ColumnValues& values, ReportColumn& column, bool wantNumber) {
    LayoutSets& sets = *values.sets;
    // The column's text buffer is used again for each record and only brought to the column's
    // width here.
    column.text.resize(static_cast<size_t>(std::max(column.width, 0)), ' ');
    if (column.field != 0) return FormatField(sets, 1, column.field, column.expression, column.width, false,
                                              column.text, &sets, wantNumber);
    // A related column: blank unless its linked record is found.
    if (!LinkedRecordFound(values, column)) {
        column.text.assign(column.text.size(), ' ');
        return 0;
    }
    // Without readable sets FormatField follows no further link from the linked record.
    return FormatField(sets, column.set, column.shownField, column.expression, column.width, false, column.text,
                       nullptr, wantNumber);
}

// True when the column's text is a plain copy of record bytes, so a caller can take them directly
// without ColumnValue. at is a 0-based offset: Position 21 gives 20.
bool PlainColumnPlace(const LayoutSets& sets, const ReportColumn& column, size_t& at, size_t& length) {
    if (column.field == 0 || !column.expression.empty()) return false;
    const LayoutField* f = FieldOf(sets, 1, column.field);
    if (f == nullptr || f->Position < 1 || f->StoreLength < 0) return false;
    int type = EffectiveType(sets, 1, column.field);
    // A Zip column up to 9 wide qualifies because FormatField adds its hyphen only in wider
    // columns.
    if (!IsTextType(type) && !(type == FieldKind::Zip && column.width <= 9)) return false;
    at = static_cast<size_t>(f->Position - 1);
    length = static_cast<size_t>(f->StoreLength);
    return true;
}

std::string GroupFieldText(LayoutSets& sets, int field, int width) {
    std::string text(static_cast<size_t>(std::max(width, 0)), ' ');
    // The header form ignores expressions and writes an empty date without hyphens.
    FormatField(sets, 1, field, std::string(), width, true, text, &sets);
    return text;
}

std::string GroupText(ColumnValues& values, const ReportColumn& group, int width) {
    LayoutSets& sets = *values.sets;
    if (group.field != 0) return GroupFieldText(sets, group.field, width);
    std::string text(static_cast<size_t>(std::max(width, 0)), ' ');
    // Looked up afresh for the record the header belongs to.
    StartDataLine(values);
    // If no linked record is found, the header text keeps its blanks at full width.
    if (LinkedRecordFound(values, group))
        FormatField(sets, group.set, group.shownField, std::string(), width, true, text, nullptr);
    return text;
}
