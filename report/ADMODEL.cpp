// Batch jobs: Add, Delete and Modify (see ADMODEL.h), and the run loop's
// stages that run them and tell the user what happened.
#include "ADMODEL.h"

#include <cmath>

#include "FILES.h"
#include "RPTRUN.h"
#include "SCREEN.h"
#include "STAGES.h"
#include "TEXTLIB.h"
#include "TIMING.h"

namespace {

// Runs the batch jobs that append matched records to another file, mark them deleted or set fields
// in them. A stage refuses to write outside the practice folder, parses the instruction lines of
// Add and Modify, and hands the matches to a worker. The worker locks the file it writes, takes
// one record at a time and stops at the first failed read or write. It shows nothing itself: its
// BatchResult goes to Report, which prints any trouble and ends the run. Element 0 of a match list
// is the count, and the lists by field are indexed from 1.
constexpr int kNoDateStored = -32765;

// A NaN fails both comparisons and so counts as out of range.
bool InWordRange(double v) { return v >= -32768.0 && v <= 32767.0; }

// Low byte first. The cast drops higher bits without notice, so callers check InWordRange first or
// pass a value that came from a word.
std::string WordBytes(int v) {
    uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(v));
    return std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}
std::string SingleBytes(double v) {
    float f = static_cast<float>(v);
    return std::string(reinterpret_cast<const char*>(&f), sizeof f);
}
std::string DoubleBytes(double v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); }

// Rounded to the nearest whole number, halves to the even one.
int Rounded(double v) { return static_cast<int>(std::nearbyint(v)); }

// A number's text without the leading blank of a positive number.
std::string BareNumberText(double v, bool single = false) {
    std::string t = single ? NumberTextSingle(static_cast<float>(v)) : NumberText(v);
    if (!t.empty() && t[0] == ' ') t.erase(0, 1);
    return t;
}

// These three kinds are stored as a signed 16-bit word, so one read and one write serve them all.
bool IsWordType(int t) {
    return t == FieldKind::Integer || t == FieldKind::Date || t == FieldKind::ChoiceNumber;
}

// An error line: caret at the 1-based column, followed by its message.
InstructionError ErrorAt(const std::string& line, int column, const std::string& message) {
    InstructionError e;
    e.lines = {"", line, std::string(static_cast<size_t>(std::max(0, column - 1)), ' ') + "^ " + message};
    return e;
}

// A numeric constant: the characters of "-0123456789.DdEe" in the value.
double NumericConstant(const std::string& value) {
    // Dropping other characters lets a constant be typed with signs of its own: "$1,250.50" is
    // read as 1250.50.
    std::string kept;
    for (char c : value)
        if (std::string_view("-0123456789.DdEe").find(c) != std::string_view::npos) kept += c;
    return TextValue(kept);
}

bool IsToday(const std::string& value) {
    std::string v = value;
    UpperCase(v);
    return v == "TODAY";
}

// The lock of an open data file; false with result.inUse (or failed) set.
bool LockOpenFile(ReportDataFile& file, const std::string& name, BatchResult& result) {
    if (FileLock(file.handle) != 0) return true;
    // The error code tells a file held by another session, which the user can close, from any
    // other failure; Report words the two differently.
    if (DosErrorCode() == kFileInUse)
        result.inUse = name;
    else
        result.failed = name;
    return false;
}

// The quick index files of the given fields that exist; false with
// result.inUse when one of them is held by another session.
bool IndexesToRemove(const std::string& dataFile, const Layout& layout, const std::vector<bool>& fields,
                     std::vector<std::string>& names, BatchResult& result) {
    for (int k = 1; k <= layout.FieldCount; ++k) {
        const LayoutField& f = layout.fields[static_cast<size_t>(k)];
        // Only indexes of the fields asked for matter: one over a field the job leaves alone still
        // describes the file.
        if (f.Indexed == 0 || !fields[static_cast<size_t>(k)]) continue;
        std::string name = QuickIndexName(dataFile, TrimText(f.FieldName));
        if (FileExists(name) == 0) continue;
        // Tested before the caller opens the data file, so a held index stops the job while every
        // record is still as it was.
        if (FileLockFree(name) == 0) {
            result.inUse = name;
            return false;
        }
        names.push_back(name);
    }
    return true;
}

void RemoveFiles(const std::vector<std::string>& names) {
    for (const std::string& n : names) FileDelete(n);
}

// The value of field k of a record as an operand of Modify; the constant
// when the field's type has no numeric value here.
double OperandValue(const LayoutSet& set, int k, int type, double constant) {
    std::string_view b = FieldBytes(set, k);
    // Money never arrives here as such, because BatchFieldType has already turned it into Double.
    if (IsWordType(type)) return Int16At(b);
    if (type == FieldKind::Single) return SingleAt(b);
    if (type == FieldKind::Double) return DoubleAt(b);
    if (type == FieldKind::DigitText) return TextValue(b);
    return constant;
}

// x op c; false when the result has no value (division by 0).
bool Combine(double x, int op, double c, bool wholeDivision, double& r) {
    switch (op) {
        case 1: r = x + c; return true;
        case 2: r = x - c; return true;
        case 3: r = x * c; return true;
        case 4:
            if (c == 0) return false;
            // Whole division goes down, not towards zero: 7 / 2 gives 3 and -7 / 2 gives -4.
            r = wholeDivision ? std::floor(x / c) : x / c;
            return true;
        default: r = c; return true;
    }
}

}  // namespace

// A result of 0 together with a name in missing means the type could not be found; callers test
// both. Clearing missing first keeps an older name from looking like a new failure.
int BatchFieldType(const LayoutField& field, std::string& missing) {
    missing.clear();
    if (field.FieldType == FieldKind::Money) return FieldKind::Double;
    if (field.FieldType == FieldKind::Indirect) {
        int t = IndirectType(field, missing);
        return t == FieldKind::Money ? FieldKind::Double : t;
    }
    return field.FieldType;
}

// ---- Add -----------------------------------------------------------------------

bool ParseAddLines(const std::vector<std::string>& extraLines, const Layout& source, const Layout& target,
                   std::vector<int>& map, InstructionError& error) {
    // Indexed by source field and holding the target field, with 0 for a source field that is not
    // copied.
    map.assign(static_cast<size_t>(source.FieldCount) + 1, 0);
    for (const std::string& line : extraLines) {
        size_t first = line.find("Field");
        // The target number is taken from the four characters after the first "Field" and the
        // source number from the four after the second. With "   3" in the first place and "  12"
        // in the second, map[12] becomes 3.
        size_t second = first == std::string::npos ? std::string::npos : line.find("Field", first + 10);
        int a = 0, b = 0;
        if (second != std::string::npos) {
            a = Rounded(TextValue(line.substr(first + 5, 4)));
            b = Rounded(TextValue(line.substr(second + 5, 4)));
        }
        // A line without two "Field" words keeps a and b at 0 and is refused here too. The upper
        // limits protect the indexing of map below and of the target's types in AppendRecords.
        if (a < 1 || b < 1 || a > target.FieldCount || b > source.FieldCount) {
            error = ErrorAt(line, 1, "Incorrect Syntax ^");
            return false;
        }
        // One source field feeds one target only, since a later line for the same source replaces
        // the earlier. Two sources may name the same target; AppendRecords goes through the
        // sources in order, so the higher-numbered one is written last.
        map[static_cast<size_t>(b)] = a;
    }
    return true;
}

// Carries the value both as a number (x) and as text (v), so that each target type takes the form
// it needs. On false, out is left alone and AppendRecords keeps the preset value of the target
// field.
bool ConvertAddValue(int s, std::string_view bytes, int t, std::string& out) {
    double x = 0;
    std::string v;
    if (IsWordType(s)) {
        x = Int16At(bytes);
        v = BareNumberText(x);
    } else if (s == FieldKind::Single || s == FieldKind::Double) {
        x = s == FieldKind::Single ? SingleAt(bytes) : DoubleAt(bytes);
        v = BareNumberText(x, s == FieldKind::Single);
    } else {
        v = std::string(bytes);
        x = TextValue(v);
    }
    if (t == FieldKind::Integer || t == FieldKind::ChoiceNumber) {
        // The value is tested before rounding as well as after it: 32767.4 is refused although it
        // would round to 32767, while 32766.6 passes and is stored as 32767.
        if (!InWordRange(TextValue(v)) || !InWordRange(std::nearbyint(x))) return false;
        out = WordBytes(Rounded(x));
    } else if (t == FieldKind::Single) {
        out = SingleBytes(x);
    } else if (t == FieldKind::Double) {
        out = DoubleBytes(x);
    } else if (t == FieldKind::Date) {
        // Only a date can fill a date. Text or a plain number is turned down rather than taken for
        // a day number.
        if (s != FieldKind::Date) return false;
        out = WordBytes(Rounded(x));
    } else {
        out = s == FieldKind::Date ? DaysToDate(Rounded(x)) : v;
    }
    return true;
}

namespace {

// Flushes a data file the job wrote to and closes it; a flush that fails
// after every write succeeded is the job's failure.
void CloseWritten(ReportDataFile& file, const std::string& name, BatchResult& result) {
    // Skipped when the job has already failed, so that the first failure and its message are not
    // replaced. The file is closed in either case.
    if (file.handle >= 0 && result.failed.empty()) {
        FileFlush(file.handle);
        if (DosError() != 0) {
            result.failed = name;
            result.failure = BatchResult::Failure::Flush;
        }
    }
    CloseReportDataFile(file);
}

}  // namespace

// Layouts and field types are settled before any file is opened, so trouble with them leaves no
// file created or changed. From then on each early return has to close whatever is open by that
// point.
BatchResult AppendRecords(const std::string& sourceName, const std::string& targetName, const MatchList& matches,
                          const std::vector<int>& map) {
    BatchResult result;
    LayoutSet src, dst;
    if (!ReadLayout(sourceName, src.layout)) {
        result.missing = LayoutFileName(sourceName);
        return result;
    }
    if (!ReadLayout(targetName, dst.layout)) {
        result.missing = LayoutFileName(targetName);
        return result;
    }
    std::vector<int> srcType(static_cast<size_t>(src.layout.FieldCount) + 1), dstType(static_cast<size_t>(dst.layout.FieldCount) + 1);
    for (int k = 1; k <= src.layout.FieldCount; ++k)
        if ((srcType[static_cast<size_t>(k)] = BatchFieldType(src.layout.fields[static_cast<size_t>(k)], result.missing)) == 0 &&
            !result.missing.empty())
            return result;
    for (int k = 1; k <= dst.layout.FieldCount; ++k)
        if ((dstType[static_cast<size_t>(k)] = BatchFieldType(dst.layout.fields[static_cast<size_t>(k)], result.missing)) == 0 &&
            !result.missing.empty())
            return result;

    std::string srcFile = DataFileNameOf(sourceName), dstFile = DataFileNameOf(targetName);
    if (!OpenRecordFile(srcFile, src)) {
        result.missing = srcFile;
        return result;
    }
    if (FileExists(dstFile) == 0) {
        // A target that does not exist yet starts empty.
        int h = -1;
        // Only creates the file; the handle is closed again so that OpenRecordFile can open it in
        // the ordinary way.
        FileCreateOrOpen(dstFile, h);
        if (DosError() != 0) {
            result.failed = dstFile;
            CloseReportDataFile(src.file);
            return result;
        }
        FileClose(h);
    }
    if (!OpenRecordFile(dstFile, dst, true)) {
        result.failed = dstFile;
        CloseReportDataFile(src.file);
        return result;
    }
    if (!LockOpenFile(dst.file, dstFile, result)) {
        CloseReportDataFile(src.file);
        CloseReportDataFile(dst.file);
        return result;
    }
    // The new records: blank, numbers 0, dates empty, then the copied fields.
    SetFieldBytes(dst, 0, " ");
    for (int k = 1; k <= dst.layout.FieldCount; ++k) {
        int t = dstType[static_cast<size_t>(k)];
        if (t == FieldKind::Integer || t == FieldKind::ChoiceNumber) SetFieldBytes(dst, k, WordBytes(0));
        if (t == FieldKind::Single) SetFieldBytes(dst, k, SingleBytes(0));
        if (t == FieldKind::Double) SetFieldBytes(dst, k, DoubleBytes(0));
        if (t == FieldKind::Date) SetFieldBytes(dst, k, WordBytes(kNoDateStored));
    }
    // Kept as a template: each new record starts from it, so nothing of the record before shows
    // through in fields that are not mapped or whose value could not be converted.
    const std::string preset = dst.record;
    const int32_t before = dst.file.records;
    for (int32_t i = 1; i <= matches[0]; ++i) {
        if (!ReadSetRecord(src, matches[static_cast<size_t>(i)])) {
            result.failed = srcFile;
            result.failure = BatchResult::Failure::Read;
            break;
        }
        dst.record = preset;
        for (int b = 1; b <= src.layout.FieldCount; ++b) {
            int a = map[static_cast<size_t>(b)];
            if (a == 0) continue;
            std::string value;
            if (ConvertAddValue(srcType[static_cast<size_t>(b)], FieldBytes(src, b), dstType[static_cast<size_t>(a)], value))
                SetFieldBytes(dst, a, value);
        }
        // The place follows from the records written so far: with 40 in the file at the start, the
        // first new one is number 41.
        if (!WriteDataRecord(dst.file, before + result.done + 1, dst.record)) {
            // A record cut short by the failure is no record: the file ends
            // with the last one written whole.
            FileTruncate(dst.file.handle, (before + result.done) * dst.layout.RecordLength);
            result.failed = dstFile;
            break;
        }
        ++result.done;
    }
    CloseReportDataFile(src.file);
    CloseWritten(dst.file, dstFile, result);
    return result;
}

// ---- Delete --------------------------------------------------------------------

BatchResult DeleteRecords(const std::string& dataFileName, const MatchList& matches) {
    BatchResult result;
    LayoutSet set;
    if (!ReadLayout(dataFileName, set.layout)) {
        result.missing = LayoutFileName(dataFileName);
        return result;
    }
    std::string file = DataFileNameOf(dataFileName);
    std::vector<std::string> indexes;
    // Every index is affected, whichever field it covers, because a record marked deleted changes
    // for all of them.
    std::vector<bool> all(static_cast<size_t>(set.layout.FieldCount) + 1, true);
    if (!IndexesToRemove(file, set.layout, all, indexes, result)) return result;
    if (!OpenRecordFile(file, set, true)) {
        result.missing = file;
        return result;
    }
    if (!LockOpenFile(set.file, file, result)) {
        CloseReportDataFile(set.file);
        return result;
    }
    for (int32_t i = 1; i <= matches[0]; ++i) {
        int32_t r = matches[static_cast<size_t>(i)];
        if (!ReadSetRecord(set, r)) {
            result.failed = file;
            result.failure = BatchResult::Failure::Read;
            break;
        }
        // Only the status byte changes. The record keeps its place and its data, so the record
        // numbers still to come in matches stay right.
        SetFieldBytes(set, 0, std::string(1, kDeletedMark));
        if (!WriteDataRecord(set.file, r, set.record)) {
            result.failed = file;
            break;
        }
        ++result.done;
    }
    // Written records have changed what the indexes describe.
    if (result.done > 0) RemoveFiles(indexes);
    CloseWritten(set.file, file, result);
    return result;
}

// ---- Modify --------------------------------------------------------------------

void NextWord(const std::string& text, int position, int& start, int& length) {
    // Positions are 1-based for the caller and 0-based here. In "QTY = QTY * 2", position 6 gives
    // start 7 and length 3. When only blanks are left, start is 0, which callers test for.
    size_t p = static_cast<size_t>(std::max(1, position)) - 1;
    while (p < text.size() && text[p] == ' ') ++p;
    if (p >= text.size()) {
        start = 0;
        length = 0;
        return;
    }
    size_t end = text.find(' ', p);
    if (end == std::string::npos) end = text.size();
    start = static_cast<int>(p) + 1;
    length = static_cast<int>(end - p);
}

bool ParseModifyLines(const std::vector<std::string>& extraLines, const Layout& layout, int today,
                      std::vector<ModifyInstruction>& instructions, InstructionError& error) {
    // Filled afresh with one entry per field, so fields that no line names keep target false and
    // ModifyRecords passes over them.
    instructions.assign(static_cast<size_t>(layout.FieldCount) + 1, ModifyInstruction{});
    for (const std::string& raw : extraLines) {
        std::string line = TrimText(raw);
        if (line.empty()) continue;
        // The target ends at the first blank, or at an "=" written against it.
        std::string target = line.substr(0, line.find_first_of(" ="));
        // The length test keeps an overlong word from being looked up at all; 0 is the answer for
        // "no such field".
        int k = target.size() <= 8 ? FieldIndexOf(target, layout) : 0;
        if (k == 0) {
            error = ErrorAt(line, 1, "Bad Field Name!");
            return false;
        }
        size_t equal = line.find('=');
        if (equal == std::string::npos) {
            error = ErrorAt(line, static_cast<int>(target.size()) + 1, "No Equal Sign!");
            return false;
        }
        int start = 0, length = 0;
        // equal counts from 0 and NextWord from 1, so the column just after the sign is equal + 2.
        NextWord(line, static_cast<int>(equal) + 2, start, length);
        if (start == 0) {
            error = ErrorAt(line, static_cast<int>(equal) + 2, "No Operation!");
            return false;
        }
        ModifyInstruction in;
        in.target = true;
        std::string value;
        std::string word = line.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length));
        // The target's own name after the sign starts a calculation; anything else is an
        // assignment. "QTY = QTY * 2" gives op 3 and the constant 2.
        if (word != target) {
            // The whole rest of the line, not just one word, so that "CITY = New York" keeps its
            // blank.
            value = line.substr(static_cast<size_t>(start - 1));
        } else {
            int afterWord = start + length;
            int os = 0, ol = 0;
            NextWord(line, afterWord, os, ol);
            if (os == 0 || ol != 1) {
                error = ErrorAt(line, afterWord, "Bad or No Operator!");
                return false;
            }
            size_t op = std::string_view("+-*/").find(line[static_cast<size_t>(os - 1)]);
            in.op = op == std::string_view::npos ? 0 : static_cast<int>(op) + 1;
            int vs = 0, vl = 0;
            NextWord(line, os + 1, vs, vl);
            if (vs == 0) {
                error = ErrorAt(line, os + 1, "No Constant!");
                return false;
            }
            // In a calculation the operand is a single word; what follows it on the line is not
            // used.
            value = line.substr(static_cast<size_t>(vs - 1), static_cast<size_t>(vl));
        }
        // A field name wins over a constant: "CITY = STATE" copies the field STATE if the layout
        // has one, and stores the word STATE only if it has none.
        int source = value.size() <= 8 && value.find(' ') == std::string::npos ? FieldIndexOf(value, layout) : 0;
        if (source != 0) {
            in.source = source;
        } else {
            int t = layout.fields[static_cast<size_t>(k)].FieldType;
            if (t == FieldKind::Date) {
                // Date constants become day numbers because ModifyRecords calculates with the
                // stored word: in "DUE = DUE + 30" the 30 stays 30 and moves the date by 30 days.
                if (IsToday(value))
                    in.number = today;
                else if (value.find_first_of("/-") != std::string::npos)
                    in.number = DateToDays(value);
                else
                    in.number = Rounded(TextValue(value));
            } else if (t == FieldKind::Integer || t == FieldKind::Single || t == FieldKind::Double ||
                       t == FieldKind::Money || t == FieldKind::ChoiceNumber || t == FieldKind::DigitText) {
                in.number = NumericConstant(value);
            }
            in.text = value;
        }
        // A second line for the same field replaces the first; the two are not combined.
        instructions[static_cast<size_t>(k)] = in;
    }
    return true;
}

BatchResult ModifyRecords(const std::string& dataFileName, const MatchList& matches,
                          const std::vector<ModifyInstruction>& instructions) {
    BatchResult result;
    LayoutSet set;
    if (!ReadLayout(dataFileName, set.layout)) {
        result.missing = LayoutFileName(dataFileName);
        return result;
    }
    const Layout& layout = set.layout;
    // Types as the arithmetic sees them: dates and choice numbers are words.
    std::vector<int> type(static_cast<size_t>(layout.FieldCount) + 1);
    // Serves twice: it chooses the fields to change and the indexes to remove.
    std::vector<bool> targets(static_cast<size_t>(layout.FieldCount) + 1, false);
    for (int k = 1; k <= layout.FieldCount; ++k) {
        int t = BatchFieldType(layout.fields[static_cast<size_t>(k)], result.missing);
        if (t == 0 && !result.missing.empty()) return result;
        type[static_cast<size_t>(k)] = IsWordType(t) ? FieldKind::Integer : t;
        // The size test comes first, so a list shorter than the layout is not read past its end.
        targets[static_cast<size_t>(k)] = static_cast<size_t>(k) < instructions.size() && instructions[static_cast<size_t>(k)].target;
    }
    std::string file = DataFileNameOf(dataFileName);
    std::vector<std::string> indexes;
    if (!IndexesToRemove(file, layout, targets, indexes, result)) return result;
    if (!OpenRecordFile(file, set, true)) {
        result.missing = file;
        return result;
    }
    if (!LockOpenFile(set.file, file, result)) {
        CloseReportDataFile(set.file);
        return result;
    }
    for (int32_t i = 1; i <= matches[0]; ++i) {
        int32_t r = matches[static_cast<size_t>(i)];
        if (!ReadSetRecord(set, r)) {
            result.failed = file;
            result.failure = BatchResult::Failure::Read;
            break;
        }
        // A record already marked deleted is neither changed nor counted, so done can end below
        // matches[0] without any failure.
        if (set.record[0] == kDeletedMark) continue;
        // Fields are changed in layout order, not in the order of the lines, and each change is
        // seen by the fields after it. If field 2 goes from 10 to 11 and field 5 is set to field
        // 2, field 5 gets 11.
        for (int k = 1; k <= layout.FieldCount; ++k) {
            if (!targets[static_cast<size_t>(k)]) continue;
            const ModifyInstruction& in = instructions[static_cast<size_t>(k)];
            const int t = type[static_cast<size_t>(k)];
            double c = in.number;
            if (in.source != 0) c = OperandValue(set, in.source, type[static_cast<size_t>(in.source)], c);
            std::string_view bytes = FieldBytes(set, k);
            double r2 = 0;
            if (t == FieldKind::Integer) {
                // Division by 0 or a result outside the word leaves the field as it was: 30000 * 2
                // keeps 30000. The record is still written and counted, as its other fields may
                // have changed.
                if (Combine(Int16At(bytes), in.op, c, true, r2) && InWordRange(r2))
                    SetFieldBytes(set, k, WordBytes(Rounded(r2)));
            } else if (t == FieldKind::Single) {
                if (Combine(SingleAt(bytes), in.op, c, false, r2)) SetFieldBytes(set, k, SingleBytes(r2));
            } else if (t == FieldKind::Double) {
                if (Combine(DoubleAt(bytes), in.op, c, false, r2)) SetFieldBytes(set, k, DoubleBytes(r2));
            } else if (t == FieldKind::DigitText) {
                if (Combine(TextValue(bytes), in.op, c, false, r2)) {
                    std::string text = BareNumberText(r2);
                    // A result too long for the field is marked with "%" rather than cut, since
                    // missing digits would leave a believable wrong number: 999 + 1 in a field of
                    // 3 becomes "%".
                    if (text.size() > bytes.size()) text = "%";
                    SetFieldBytes(set, k, text);
                }
            } else if (in.source != 0) {
                // A text field set to another field takes that field's text
                // (a number's text for a numeric one).
                int st = type[static_cast<size_t>(in.source)];
                bool numeric = st == FieldKind::Integer || st == FieldKind::Single || st == FieldKind::Double;
                // The source text is copied into a string of its own before SetFieldBytes alters
                // the record it came from.
                SetFieldBytes(set, k, numeric ? BareNumberText(c) : std::string(FieldBytes(set, in.source)));
            } else {
                SetFieldBytes(set, k, in.text);
            }
        }
        if (!WriteDataRecord(set.file, r, set.record)) {
            result.failed = file;
            break;
        }
        ++result.done;
    }
    if (result.done > 0) RemoveFiles(indexes);
    CloseWritten(set.file, file, result);
    return result;
}

// ---- The stages ----------------------------------------------------------------

namespace {

void PrintFromColumn3(const std::string& text) {
    Locate(CursorRow(), 3);
    Print(text + "\r\n");
}

// Must not return: the stages go on straight after it as if the instructions were good.
[[noreturn]] void ShowInstructionError(const InstructionError& e) {
    for (const std::string& l : e.lines) Print(l + "\r\n");
    EndRun();
}

// After a job: a missing file or a file in use ends the run with nothing
// changed; a failed write says how many records were done.
void Report(const BatchResult& r, int32_t asked, const char* doneWhat) {
    if (!r.missing.empty()) ShowFileNotFound(r.missing);
    if (!r.inUse.empty()) {
        Print(" File " + r.inUse + " is in use by another session.  Nothing was changed.\r\n");
        Print(" Close it there and run this job again.\r\n");
        EndRun();
    }
    if (!r.failed.empty()) {
        Bell();
        // asked is the number of matches, so the user can see how far the job got: "3 of 10
        // records were changed".
        std::string counted = std::to_string(r.done) + " of " + std::to_string(asked) + " records were " + doneWhat;
        // A flush fails after the writes themselves succeeded, so the count may be complete
        // although the data is not surely on the disk. That is why this message differs from the
        // other two.
        if (r.failure == BatchResult::Failure::Flush) {
            Print(" Writing " + r.failed + " to the disk failed after " + counted + ".\r\n");
            Print(" They may not all be kept: check the disk and the file, then run the job again.\r\n");
        } else {
            Print(std::string(r.failure == BatchResult::Failure::Read ? " Reading " : " Writing ") + r.failed +
                  " failed after " + counted + ".\r\n");
            Print(r.failure == BatchResult::Failure::Read
                      ? " The others are as they were.  Check the disk and run the job again.\r\n"
                      : " The others are as they were.  Make room on the disk and run the job again.\r\n");
        }
        EndRun();
    }
}

std::string Bare(const std::string& name) { return StripExtension(TrimText(name)); }

// A job writes inside the practice folder only: a definition that names a
// file elsewhere (or reached through a link) is refused, with its line and
// a caret under the name, before anything is changed.
void RefuseOutsideFolder(const std::string& key, const std::string& value, const std::string& name) {
    if (NameInsideFolder(DataFileNameOf(name))) return;
    const std::string line = key + " " + value;
    // The search starts after the key, so a name that also occurs in the key is not found there.
    // For "File: ORDERS" the name is at 6 and the caret goes to column 7; if the name is not
    // found, the caret falls on the first column of the value.
    const size_t at = line.find(TrimText(name), key.size());
    ShowInstructionError(ErrorAt(line, static_cast<int>(at == std::string::npos ? key.size() + 2 : at + 1),
                                 "The file must be in the practice folder."));
}

}  // namespace

void AddStage(RunState&, JobPass& pass) {
    std::string source = Bare(pass.def->DataFileName), target = Bare(pass.addTarget);
    // Only the target is checked, because AppendRecords just reads the source.
    RefuseOutsideFolder("Type:", TrimText(pass.def->ReportType), pass.addTarget);
    PrintFromColumn3("Appending records from " + source + ".DAT To " + target + ".DAT");
    Layout s, t;
    if (!ReadLayout(source, s)) ShowFileNotFound(LayoutFileName(source));
    if (!ReadLayout(target, t)) ShowFileNotFound(LayoutFileName(target));
    std::vector<int> map;
    InstructionError error;
    if (!ParseAddLines(pass.def->ExtraLines, s, t, map, error)) ShowInstructionError(error);
    Report(AppendRecords(source, target, pass.matches, map), pass.matches[0], "appended");
}

// Needs no layout of its own, having no instruction lines to parse; DeleteRecords reads the layout
// and reports it if missing.
void DeleteStage(RunState&, JobPass& pass) {
    std::string name = Bare(pass.def->DataFileName);
    RefuseOutsideFolder("File:", pass.def->DataFileName, pass.def->DataFileName);
    PrintFromColumn3("Deleting records in " + name + ".DAT . . .");
    Report(DeleteRecords(name, pass.matches), pass.matches[0], "marked deleted");
}

void ModifyStage(RunState&, JobPass& pass) {
    std::string name = Bare(pass.def->DataFileName);
    RefuseOutsideFolder("File:", pass.def->DataFileName, pass.def->DataFileName);
    Layout layout;
    if (!ReadLayout(name, layout)) ShowFileNotFound(LayoutFileName(name));
    std::vector<ModifyInstruction> instructions;
    InstructionError error;
    // All lines are parsed before the first record is touched, so a mistake in the last line
    // changes nothing. Today's day number is taken once, which gives every record the same date.
    if (!ParseModifyLines(pass.def->ExtraLines, layout, DateToDays(DateText()), instructions, error))
        ShowInstructionError(error);
    PrintFromColumn3("Modifying fields in " + name + ".DAT . . .");
    Report(ModifyRecords(name, pass.matches, instructions), pass.matches[0], "changed");
}
