// Record selection (see SELECT.h).
#include "SELECT.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "KEYBOARD.h"
#include "SCREEN.h"
#include "TEXTLIB.h"

namespace {

constexpr int kBoxAttr = 48;
constexpr int kCountAttr = 112;
constexpr int kProgressEvery = 20;
// How many records ahead of the scan the data is fetched.
constexpr int32_t kPrefetchAhead = 32;
// How many matches behind the scan a matched record is copied.
constexpr size_t kCopyBehind = 4;
// The largest quick index loaded (entries): far more records than a 16-bit
// key can tell apart, and well within memory.
constexpr int32_t kMaxIndexEntries = 64 * 1024 * 1024;

bool IsTextCriterionType(int type) {
    switch (type) {
        case FieldKind::Integer:
        case FieldKind::Single:
        case FieldKind::Double:
        case FieldKind::Date:
        case FieldKind::Money:
        case FieldKind::ChoiceNumber:
            return false;
        default:
            // The text types, and (a choice of this program) Linked fields
            // and codes it does not know: their stored bytes are text.
            return true;
    }
}

bool IsWordType(int type) {
    return type == FieldKind::Integer || type == FieldKind::Date || type == FieldKind::ChoiceNumber;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Caret(int column) { return std::string(static_cast<size_t>(std::max(0, column - 1)), ' ') + "^"; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

// "Today", or "Today" followed by a number of days to add or take away
// ("Today+14", "Today - 7"): the day number, in x.
bool TodayRelative(const std::string& v, int today, double& x) {
    if (v.size() < 5 || !EqualsNoCase(v.substr(0, 5), "Today")) return false;
    std::string rest = TrimText(v.substr(5));
    if (rest.empty()) {
        x = today;
        return true;
    }
    if (rest[0] != '+' && rest[0] != '-') return false;
    std::string days = TrimText(rest.substr(1));
    if (days.empty() || days.find_first_not_of("0123456789") != std::string::npos || days.size() > 5)
        return false;
    int n = std::stoi(days);
    x = rest[0] == '+' ? today + n : today - n;
    return true;
}

// Stores one term; false with the error filled in.
bool StoreTerm(int f, int type, std::string v, char op, int g, CriteriaTable& table,
               const CriteriaFormValues* form, int today, CriteriaError& error) {
    v = TrimText(v);
    if (type == FieldKind::ChoiceNumber) {
        size_t choice = v.find("Choice");
        if (choice != std::string::npos) v = TrimText(v.substr(choice + 6));
        if (v.empty()) {
            error.lines = {"Bad Choice Number!"};
            return false;
        }
    }
    if (v.find("Form;") != std::string::npos) {
        std::string name = v.size() > 6 ? TrimText(v.substr(6)) : std::string();
        int k = form != nullptr ? FieldIndexOf(name, form->layout) : 0;
        if (k == 0 || name.empty()) {
            error.lines = {v, Caret(5), "Bad Field Name!"};
            return false;
        }
        v = static_cast<size_t>(k) < form->values.size() ? TrimText(form->values[static_cast<size_t>(k)]) : "";
    }
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.empty()) return true;
    CriteriaRow& row = table.rows[static_cast<size_t>(f)];
    if (IsTextCriterionType(type)) {
        row.pattern[g] = v;
        row.low[g] = 1;
        return true;
    }
    double x;
    if (type == FieldKind::Date)
        x = TodayRelative(v, today, x) ? x : DateToDays(v);
    else
        x = TextValue(v);
    row.pattern[g] = "#";
    if (op == '=') {
        row.low[g] = x;
        row.high[g] = x;
    } else if (op == '>') {
        row.low[g] = x;
    } else if (op == '<') {
        row.high[g] = x;
    } else {
        error.lines = {std::string("Bad Operator! --> ``") + op + "''"};
        return false;
    }
    return true;
}

// The bytes of a field inside a record as read (clipped to the record).
[[gnu::always_inline]] inline std::string_view FieldIn(std::string_view record, const LayoutField& f) {
    size_t at = static_cast<size_t>(f.Position - 1);
    if (at >= record.size()) return {};
    return record.substr(at, std::min<size_t>(static_cast<size_t>(f.StoreLength), record.size() - at));
}

[[gnu::always_inline]] inline bool Passes(const CriterionTest& t, std::string_view record) {
    std::string_view bytes = FieldIn(record, *t.field);
    if (t.text) {
        size_t n = t.needle.size();
        if (!t.contains) {
            if (bytes.size() < n) return false;
            for (size_t i = 0; i < n; ++i)
                if (Upper(bytes[i]) != t.needle[i]) return false;
            return true;
        }
        if (n == 0) return true;
        for (size_t at = 0; at + n <= bytes.size(); ++at) {
            size_t i = 0;
            while (i < n && Upper(bytes[at + i]) == t.needle[i]) ++i;
            if (i == n) return true;
        }
        return false;
    }
    double x;
    if (IsWordType(t.type)) {
        if (bytes.size() < 2) return false;
        x = Int16At(bytes);
    } else if (t.type == FieldKind::Single) {
        if (bytes.size() < 4) return false;
        x = SingleAt(bytes);
    } else {
        if (bytes.size() < 8) return false;
        x = DoubleAt(bytes);
    }
    return t.low <= x && x <= t.high;
}

// A text test on the start of a field, ready to be made on eight bytes of
// the record at once: the bytes at `at` masked (letters of the pattern
// lose their case bit, bytes past the pattern are dropped) must equal
// `value`.  The same test as Passes makes.
struct WordTest {
    int group = 1;
    size_t at = 0;
    uint64_t mask = 0, value = 0;
    bool Passes(const char* record) const {
        uint64_t bytes;
        std::memcpy(&bytes, record + at, 8);
        return (bytes & mask) == value;
    }
};

// The tests as word tests, when every one can be made so and eight bytes
// from each field's start lie inside the record; false otherwise.
bool CompileWordTests(const std::vector<CriterionTest>& tests, size_t recordLength, std::vector<WordTest>& out) {
    out.clear();
    for (const CriterionTest& t : tests) {
        if (!t.text || t.contains || t.needle.size() > 8) return false;
        size_t at = static_cast<size_t>(t.field->Position - 1);
        if (t.field->Position < 1 || at + 8 > recordLength) return false;
        if (static_cast<size_t>(t.field->StoreLength) < t.needle.size()) return false;
        WordTest w;
        w.group = t.group;
        w.at = at;
        unsigned char mask[8] = {}, value[8] = {};
        for (size_t i = 0; i < t.needle.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(t.needle[i]);
            // A small letter in the pattern never matches a capitalised byte.
            if (c >= 'a' && c <= 'z') return false;
            mask[i] = c >= 'A' && c <= 'Z' ? 0xDF : 0xFF;
            value[i] = c;
        }
        std::memcpy(&w.mask, mask, 8);
        std::memcpy(&w.value, value, 8);
        out.push_back(w);
    }
    return true;
}

// Whether a record meets the tests: all of one group's tests pass (a group
// without tests only when it is the only group, that is with no criteria at
// all).  passes(t) makes test t on the record.
template <class T, class PassTest>
[[gnu::always_inline]] inline bool MeetsGroups(const std::vector<T>& tests, int groups, PassTest passes) {
    for (int g = 1; g <= groups; ++g) {
        bool all = true, any = false;
        for (const T& t : tests) {
            if (t.group != g) continue;
            any = true;
            if (!passes(t)) {
                all = false;
                break;
            }
        }
        if (all && (any || groups == 1)) return true;
    }
    return false;
}

// Decimal digits of a non-negative number into to; their count.
int PutDigits(int32_t value, char* to) {
    // Room for the ten digits of the largest number.
    return static_cast<int>(std::to_chars(to, to + 10, static_cast<uint32_t>(std::max<int32_t>(value, 0))).ptr - to);
}

// The progress text "<record>  Found <matches> matches." of 30 characters,
// formatted in place: it is written every few records of a long scan.
void ProgressLine(int32_t r, int32_t found, char (&line)[31]) {
    static constexpr char kBlank[] = "         Found        matches.";
    static_assert(sizeof kBlank == sizeof line);
    std::memcpy(line, kBlank, sizeof kBlank);
    char digits[12];
    int n = PutDigits(r, digits);
    std::memcpy(line, digits, static_cast<size_t>(std::min(n, 30)));
    n = PutDigits(found, digits);
    std::memcpy(line + 15, digits, static_cast<size_t>(std::min(n, 15)));
}

// Shows the progress line at row 3, column 28; only the runs of characters
// that differ from the line shown last are written (the two numbers move on
// by a digit or two at a time).
struct ProgressShown {
    char line[31] = {};
    bool shown = false;
};

void ShowProgress(ProgressShown& p, int32_t r, int32_t found) {
    char line[31];
    ProgressLine(r, found, line);
    if (!p.shown) {
        PrintAt(std::string_view(line, 30), 3, 28, kBoxAttr);
    } else {
        for (int from = 0; from < 30;) {
            // Eight characters at a time while they are the same.
            if (from + 8 <= 30 && std::memcmp(line + from, p.line + from, 8) == 0) {
                from += 8;
                continue;
            }
            if (line[from] == p.line[from]) {
                ++from;
                continue;
            }
            int to = from + 1;
            while (to < 30 && line[to] != p.line[to]) ++to;
            PrintAt(std::string_view(line + from, static_cast<size_t>(to - from)), 3, 28 + from, kBoxAttr);
            from = to;
        }
    }
    std::memcpy(p.line, line, sizeof line);
    p.shown = true;
}

// Parts closer than this are copied as one, the bytes between included: a
// few bytes more cost less than a copy call more.
constexpr size_t kPartGap = 16;

// The parts each copy holds: the wanted ones inside the record, in order,
// close ones joined; the whole record when none is wanted or they come near
// it.  Returns the bytes of a copy.
size_t PlanParts(const std::vector<CopyPart>& wanted, size_t recordLength, std::vector<CopyPart>& parts) {
    parts.clear();
    for (const CopyPart& w : wanted)
        if (w.at < recordLength && w.length > 0)
            parts.push_back(CopyPart{w.at, std::min(w.length, recordLength - w.at), 0});
    std::sort(parts.begin(), parts.end(), [](const CopyPart& a, const CopyPart& b) { return a.at < b.at; });
    size_t kept = 0, total = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (kept > 0 && parts[i].at <= parts[kept - 1].at + parts[kept - 1].length + kPartGap) {
            CopyPart& last = parts[kept - 1];
            last.length = std::max(last.at + last.length, parts[i].at + parts[i].length) - last.at;
        } else {
            parts[kept++] = parts[i];
        }
    }
    parts.resize(kept);
    for (CopyPart& part : parts) {
        part.packedAt = total;
        total += part.length;
    }
    if (parts.empty() || total * 4 >= recordLength * 3) {
        parts.assign(1, CopyPart{0, recordLength, 0});
        total = recordLength;
    }
    return total;
}

}  // namespace

void SetUpCriteriaTable(const Layout& layout, CriteriaTable& table) {
    table.rows.assign(static_cast<size_t>(layout.FieldCount) + 1, CriteriaRow{});
    for (int k = 1; k <= layout.FieldCount; ++k) {
        int type = layout.fields[static_cast<size_t>(k)].FieldType;
        CriteriaRow& row = table.rows[static_cast<size_t>(k)];
        double low = 0, high = 0;
        if (type == FieldKind::Single || type == FieldKind::Double || type == FieldKind::Money ||
            type == FieldKind::DigitText) {
            low = kNumberLow;
            high = kNumberHigh;
        } else if (IsWordType(type)) {
            low = kWordLow;
            high = kWordHigh;
        }
        for (int g = 1; g <= 2; ++g) {
            row.low[g] = low;
            row.high[g] = high;
        }
    }
}

int CriteriaGroups(const std::string& criteriaText) {
    return criteriaText.find(" Or ") != std::string::npos ? 2 : 1;
}

bool ParseCriteria(const std::string& text, Layout& layout, CriteriaTable& table, BatchValues& batch,
                   const CriteriaFormValues* form, int today, CriteriaError& error) {
    error = CriteriaError{};
    for (int k = 1; k <= layout.FieldCount; ++k) {
        LayoutField& f = layout.fields[static_cast<size_t>(k)];
        if (f.FieldType != FieldKind::Indirect) continue;
        std::string missing;
        f.FieldType = IndirectType(f, missing);
        if (!missing.empty()) {
            error.lines = {"", "Related Form " + missing + " Not Found!"};
            return false;
        }
    }
    SetUpCriteriaTable(layout, table);
    size_t p = 0;
    int group = 1;
    while (true) {
        size_t o = text.size();
        for (char c : {'>', '<', '='}) o = std::min(o, text.find(c, p));
        if (o >= text.size()) {
            error.lines = {text, Caret(static_cast<int>(p) + 2), "Incomplete Criteria!"};
            return false;
        }
        std::string name = TrimText(text.substr(p, o - p));
        UpperCase(name);
        int f = FieldIndexOf(name, layout);
        if (f == 0 || name.empty()) {
            error.lines = {text, Caret(static_cast<int>(p) + 1), "Bad Field Name!"};
            error.bell = true;
            return false;
        }
        char op = text[o];
        size_t andAt = text.find(" And ", o + 1), orAt = text.find(" Or ", o + 1);
        size_t end = std::min({andAt, orAt, text.size()});
        std::string value = text.substr(o + 1, end - o - 1);
        if (value.find("Batch:") != std::string::npos) {
            value.clear();
            if (batch.used < batch.lines.size()) value = TrimText(batch.lines[batch.used++]);
        }
        if (!StoreTerm(f, layout.fields[static_cast<size_t>(f)].FieldType, value, op, group, table, form, today,
                       error))
            return false;
        if (end == text.size()) break;
        if (end == andAt) {
            p = andAt + 4;
        } else {
            group = 2;
            p = orAt + 3;
        }
    }
    return true;
}

void BuildSearchPlan(const std::string& dataFileName, int groups, CriteriaTable& table, Layout& layout,
                     int32_t records, SearchPlan& plan) {
    plan = SearchPlan{};
    bool indexTried = false;
    for (int g = 1; g <= groups; ++g) {
        for (int f = 1; f <= layout.FieldCount && static_cast<size_t>(f) < table.rows.size(); ++f) {
            CriteriaRow& row = table.rows[static_cast<size_t>(f)];
            std::string& pattern = row.pattern[g];
            if (pattern.empty()) continue;
            LayoutField& field = layout.fields[static_cast<size_t>(f)];
            if (groups == 2) field.Indexed = 0;  // no quick index with " Or "
            PlanEntry e;
            e.field = f;
            e.type = field.FieldType;
            e.group = g;
            UpperCase(pattern);
            bool textKey = e.type == FieldKind::Text || e.type == FieldKind::UpperText ||
                           e.type == FieldKind::DigitText || e.type == FieldKind::Indirect;
            // A text key needs two characters of the pattern; a numeric
            // criterion's pattern is the one-character mark "#".
            bool eligible = !indexTried && field.Indexed != 0 && (pattern.size() != 1 || pattern == "#") &&
                            pattern.find('*') != 0 && pattern.find('*') != 1;
            if (eligible) {
                if (textKey || IsWordType(e.type)) {
                    // The first eligible entry decides: no other gets an index.
                    indexTried = true;
                    QuickIndex index;
                    bool usable = LoadQuickIndex(QuickIndexName(dataFileName, field.FieldName), index) &&
                                  QuickIndexCovers(index, records) && index.Entries() <= kMaxIndexEntries;
                    if (usable && textKey && pattern.find('*') == std::string::npos) {
                        e.usesIndex = true;
                        e.startKey = static_cast<int16_t>(static_cast<uint8_t>(pattern[0]) |
                                                          (static_cast<uint8_t>(pattern[1]) << 8));
                        e.mode = 0;
                    } else if (usable && !textKey) {
                        double low = row.low[g], high = row.high[g];
                        bool highGiven = high != kNumberHigh && high != kWordHigh;
                        bool lowGiven = low != kNumberLow && low != kWordLow;
                        e.usesIndex = true;
                        if (low == high) {
                            e.mode = 0;
                            e.startKey = static_cast<int>(std::nearbyint(low));
                        } else if (highGiven && !lowGiven) {
                            e.mode = -1;
                            e.startKey = static_cast<int>(std::nearbyint(high));
                        } else {
                            e.mode = 1;
                            e.startKey = static_cast<int>(std::nearbyint(low));
                        }
                    }
                    if (e.usesIndex) {
                        plan.index = std::move(index);
                        plan.indexEntry = static_cast<int>(plan.entries.size());
                    }
                }
            }
            plan.entries.push_back(e);
        }
    }
}

int32_t IndexScan(const QuickIndex& index, int32_t start, int key, int mode, int32_t count) {
    int32_t last = std::min<int64_t>(static_cast<int64_t>(start) + count - 1, index.Entries() - 1);
    for (int32_t i = std::max(start, 0); i <= last; ++i) {
        int v = index.keys[static_cast<size_t>(i)];
        if ((mode == 0 && v == key) || (mode == 1 && v >= key) || (mode == -1 && v <= key)) return i;
    }
    return 0;
}

void StatusBox() {
    Locate(-1, -1, 0);
    PrintAt("\xDA" + std::string(78, '\xC4') + "\xBF", 1, 1, kBoxAttr);
    for (int r = 2; r <= 4; ++r) PrintAt("\xB3" + std::string(78, ' ') + "\xB3", r, 1, kBoxAttr);
    PrintAt("\xC0" + std::string(78, '\xC4') + "\xD9", 5, 1, kBoxAttr);
    PaintBlock(1, 1, 5, 80, kBoxAttr);
}

const char* MatchCopies::Find(int32_t r) const {
    if (!usable) return nullptr;
    auto at = std::lower_bound(records.begin(), records.end(), r);
    if (at == records.end() || *at != r) return nullptr;
    return Copy(static_cast<size_t>(at - records.begin()));
}

bool MatchCopies::PackedAt(size_t at, size_t length, size_t& packed) const {
    for (const CopyPart& part : parts)
        if (at >= part.at && at - part.at <= part.length && length <= part.length - (at - part.at)) {
            packed = part.packedAt + (at - part.at);
            return true;
        }
    return false;
}

void MatchCopies::Pack(const char* record, char* copy) const {
    for (const CopyPart& part : parts) std::memcpy(copy + part.packedAt, record + part.at, part.length);
}

void MatchCopies::Unpack(const char* copy, char* record) const {
    for (const CopyPart& part : parts) std::memcpy(record + part.at, copy + part.packedAt, part.length);
}

// ---- The rule ----------------------------------------------------------------

SelectionRule MakeSelectionRule(const SearchPlan& plan, const CriteriaTable& table, const Layout& layout, int groups) {
    SelectionRule rule;
    rule.groups = groups;
    for (const PlanEntry& e : plan.entries) {
        CriterionTest t;
        t.group = e.group;
        t.field = &layout.fields[static_cast<size_t>(e.field)];
        t.type = e.type;
        t.text = IsTextCriterionType(e.type);
        const CriteriaRow& row = table.rows[static_cast<size_t>(e.field)];
        t.low = row.low[e.group];
        t.high = row.high[e.group];
        if (t.text) {
            const std::string& pattern = row.pattern[e.group];
            size_t star = pattern.find('*');
            t.contains = star != std::string::npos;
            if (!t.contains) {
                t.needle = pattern;
            } else if (star > 0) {
                t.needle = pattern.substr(0, star);
            } else {
                std::string after = pattern.substr(1);
                t.needle = after.substr(0, after.find('*'));
            }
        }
        rule.tests.push_back(std::move(t));
    }
    return rule;
}

namespace {

// A test made on one record.
struct PassesOn {
    std::string_view record;
    [[gnu::always_inline]] bool operator()(const CriterionTest& t) const { return Passes(t, record); }
};

// The rule, made where the scan makes it: inside its loop.
[[gnu::always_inline]] inline bool MeetsRule(const SelectionRule& rule, std::string_view record) {
    return MeetsGroups(rule.tests, rule.groups, PassesOn{record});
}

}  // namespace

bool SelectionRule::Meets(std::string_view record) const { return MeetsRule(*this, record); }

// ---- The scan ----------------------------------------------------------------

namespace {

// Where the scan tells how far it has come: at every kProgressEvery-th
// record r (before it is tested), with the matches found before it.
// Returns true when the scan is to stop (Esc).
struct ScanProgress {
    virtual bool At(int32_t r, int32_t found) = 0;

protected:
    ~ScanProgress() = default;
};

// The progress line in the status box, and a look at the keyboard for Esc.
struct StatusBoxProgress final : ScanProgress {
    ProgressShown shown;
    bool At(int32_t r, int32_t found) override {
        ShowProgress(shown, r, found);
        return InKeyBusy() == "\x1B";
    }
};

// Sets the copies up for a scan of this file: the parts each holds, and room
// for a copy of every record within the bound (a small file's copies take
// small pages, not a large one); not usable unless the file is mapped.
void PrepareCopies(MatchCopies& copies, const ReportDataFile& file) {
    copies.usable = false;
    copies.records.clear();
    copies.order.clear();
    copies.bytes.Release();
    copies.source = file.mapped;
    copies.recordLength = file.recordLength;
    copies.fileRecords = file.records;
    copies.copyLength = PlanParts(copies.wanted, static_cast<size_t>(file.recordLength), copies.parts);
    const size_t room =
        std::min(kMatchCopyBytes, std::max<size_t>(static_cast<size_t>(file.records), 1) * copies.copyLength);
    copies.usable = file.mapped != nullptr && copies.bytes.Allocate(room);
}

// The matches as the scan finds them.  A record that meets the criteria is
// taken as a match only when it is not deleted.  With the file mapped, that
// check waits a few records (the record's first byte, and the parts to be
// copied, asked for meanwhile): the scan does not stop for the byte on each
// match.  The candidates are settled before each progress point, so the
// count shown is that of the records before it.  A match of a mapped file
// is copied a few matches behind the scan, while it is still near.
class MatchCollector {
public:
    MatchCollector(const ReportDataFile& file, MatchList& matches, MatchCopies* copies)
        : mapped_(file.mapped),
          recordBytes_(static_cast<size_t>(file.recordLength)),
          matches_(matches),
          copies_(copies),
          copyBytes_(copies != nullptr ? copies->copyLength : 0) {}

    // A record of the mapped file that meets the criteria.
    [[gnu::always_inline]] void Candidate(int32_t r, const char* record) {
        __builtin_prefetch(record);
        if (Copying())
            for (const CopyPart& part : copies_->parts) {
                const char* from = record + part.at;
                for (size_t b = 0; b < part.length; b += 64) __builtin_prefetch(from + b);
                __builtin_prefetch(from + part.length - 1);
            }
        pending_[pendingCount_++] = r;
        if (pendingCount_ == kProgressEvery) Settle();
    }
    // A record read through the window that meets the criteria: valid only
    // until the next read, so taken at once.
    void TakeNow(int32_t r, const char* record) { Take(r, record); }
    // Every candidate taken or dropped.
    [[gnu::always_inline]] void Settle() {
        for (int i = 0; i < pendingCount_; ++i)
            Take(pending_[i], mapped_ + static_cast<size_t>(pending_[i] - 1) * recordBytes_);
        pendingCount_ = 0;
    }
    int32_t Found() const { return static_cast<int32_t>(matches_.size()) - 1; }
    // After the scan: the last copies made; every match and copy dropped
    // when the scan was abandoned.
    void Finish(bool abandoned) {
        Settle();
        if (abandoned) matches_.assign(1, 0);
        if (Copying())
            while (copied_ < copies_->records.size()) CopyOne();
        if (copies_ != nullptr && (!copies_->usable || abandoned)) {
            copies_->usable = false;
            copies_->records.clear();
            copies_->bytes.Release();
        }
    }

private:
    bool Copying() const { return copies_ != nullptr && copies_->usable; }
    void CopyOne() {
        int32_t c = copies_->records[copied_];
        copies_->Pack(mapped_ + static_cast<size_t>(c - 1) * recordBytes_, copies_->bytes.data() + copied_ * copyBytes_);
        ++copied_;
    }
    // Inlined where the scan settles its candidates, as the loop's own code.
    [[gnu::always_inline]] void Take(int32_t r, const char* record) {
        if (record[0] == kDeletedMark) return;
        matches_.push_back(r);
        if (!Copying()) return;
        if ((copies_->records.size() + 1) * copyBytes_ > copies_->bytes.size()) {
            // More matches than the copies have room for: none are kept.
            copies_->usable = false;
            copies_->bytes.Release();
            return;
        }
        copies_->records.push_back(r);
        if (copies_->records.size() > copied_ + kCopyBehind) CopyOne();
    }

    const char* mapped_;
    size_t recordBytes_;
    MatchList& matches_;
    MatchCopies* copies_;
    size_t copyBytes_;
    size_t copied_ = 0;  // copies made of copies_->records
    int32_t pending_[kProgressEvery];
    int pendingCount_ = 0;
};

// What a scan did.
struct ScanEnd {
    int32_t read = 0;  // records tested
    bool abandoned = false;
};

// At a progress point: the candidates settled, the progress told; true when
// the scan is to stop.
bool ProgressPoint(int64_t r, ScanProgress& progress, MatchCollector& out) {
    out.Settle();
    return progress.At(static_cast<int32_t>(r), out.Found());
}

// The accelerator for the common case, a mapped file scanned whole with
// tests on the start of text fields: records between two progress points in
// a row, each tested on one word a field; the bytes at probeAt a few
// records ahead are asked for early (the scan waits on memory, not on the
// tests).  Selects exactly what SelectionRule::Meets selects.
ScanEnd ScanWords(const ReportDataFile& file, const std::vector<WordTest>& words, int groups, size_t probeAt,
                  ScanProgress& progress, MatchCollector& out) {
    ScanEnd end;
    const int64_t n = file.records;
    const size_t recordBytes = static_cast<size_t>(file.recordLength);
    const bool oneTest = words.size() == 1;
    const WordTest single = oneTest ? words[0] : WordTest{};
    for (int64_t r = 1; r <= n;) {
        if (r % kProgressEvery == 0 && ProgressPoint(r, progress, out)) {
            end.abandoned = true;
            break;
        }
        // Up to the record before the next progress point.
        const int64_t last = std::min(n, (r / kProgressEvery + 1) * kProgressEvery - 1);
        const char* record = file.mapped + static_cast<size_t>(r - 1) * recordBytes;
        for (; r <= last; ++r, record += recordBytes) {
            if (r + kPrefetchAhead <= n) __builtin_prefetch(record + kPrefetchAhead * recordBytes + probeAt);
            bool meets = oneTest ? single.Passes(record)
                                 : MeetsGroups(words, groups, [record](const WordTest& t) { return t.Passes(record); });
            if (meets) out.Candidate(static_cast<int32_t>(r), record);
        }
        end.read = static_cast<int32_t>(r - 1);
    }
    return end;
}

// The scan record by record by the plain rule, from the quick index's next
// entry with the key when the plan uses one; a mapped file's bytes at
// probeAt are asked for a few records ahead.
ScanEnd ScanByRule(ReportDataFile& file, const SelectionRule& rule, const SearchPlan& plan, size_t probeAt,
                   ScanProgress& progress, MatchCollector& out) {
    ScanEnd end;
    const int64_t n = file.records;
    const size_t recordBytes = static_cast<size_t>(file.recordLength);
    const PlanEntry* indexed = plan.indexEntry >= 0 ? &plan.entries[static_cast<size_t>(plan.indexEntry)] : nullptr;
    for (int64_t r = 1; r <= n; ++r) {
        if (r % kProgressEvery == 0 && ProgressPoint(r, progress, out)) {
            end.abandoned = true;
            break;
        }
        if (indexed != nullptr) {
            int32_t next = IndexScan(plan.index, static_cast<int32_t>(r), indexed->startKey, indexed->mode,
                                     static_cast<int32_t>(n - r + 1));
            r = next == 0 ? n : next;
        }
        if (file.mapped != nullptr && r + kPrefetchAhead <= n)
            __builtin_prefetch(file.mapped + static_cast<size_t>(r + kPrefetchAhead - 1) * recordBytes + probeAt);
        std::string_view record = RecordView(file, static_cast<int32_t>(r));
        if (record.empty()) break;  // a read failure ends the scan
        ++end.read;
        if (!MeetsRule(rule, record)) continue;
        if (file.mapped == nullptr)
            out.TakeNow(static_cast<int32_t>(r), record.data());
        else
            out.Candidate(static_cast<int32_t>(r), record.data());
    }
    return end;
}

}  // namespace

bool SelectRecords(const std::string& dataFileName, int groups, CriteriaTable& table, Layout& layout,
                   MatchList& matches, std::string& missing, SelectionStats* stats, MatchCopies* copies) {
    missing.clear();
    matches.assign(1, 0);
    std::string base = StripExtension(TrimText(dataFileName));
    ReportDataFile file;
    if (!OpenReportDataFile(file, base + ".DB", layout.RecordLength)) {
        missing = base + ".DB";
        return false;
    }
    const int32_t n = file.records;
    StatusBox();
    PrintAt("Searching" + NumberText(n) + " records in " + base + ".DB for matches.", 2, 3, kBoxAttr);

    SearchPlan plan;
    BuildSearchPlan(dataFileName, groups, table, layout, n, plan);
    const SelectionRule rule = MakeSelectionRule(plan, table, layout, groups);
    const size_t recordBytes = static_cast<size_t>(file.recordLength);
    const size_t probeAt =
        rule.tests.empty()
            ? 0
            : std::min(static_cast<size_t>(std::max(rule.tests[0].field->Position - 1, 0)), recordBytes - 1);
    if (copies != nullptr) PrepareCopies(*copies, file);
    MatchCollector out(file, matches, copies);
    PrintAt("Processing Record Number:", 3, 3, kBoxAttr);
    StatusBoxProgress progress;
    std::vector<WordTest> words;
    const bool fast = file.mapped != nullptr && plan.indexEntry < 0 && CompileWordTests(rule.tests, recordBytes, words);
    const ScanEnd end = fast ? ScanWords(file, words, groups, probeAt, progress, out)
                             : ScanByRule(file, rule, plan, probeAt, progress, out);
    out.Finish(end.abandoned);
    const int32_t found = out.Found();
    StatusBox();
    std::string count = NumberText(found);
    PrintAt(count, 2, 3, kCountAttr);
    PrintAt(" matching records were found.", 2, 3 + static_cast<int>(count.size()), kBoxAttr);
    matches[0] = found;
    CloseReportDataFile(file);
    if (stats != nullptr) {
        stats->recordsRead = end.read;
        stats->abandoned = end.abandoned;
        stats->wordTests = fast;
    }
    return true;
}
