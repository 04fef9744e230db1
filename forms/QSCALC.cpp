// Calculated fields: translating field names of a formula into numbered
// slots, and recomputing the fields whose formulas mention a committed field.
#include "QSCALC.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "EVALUATE.h"
#include "FIELDVAL.h"
#include "FORMLIB.h"
#include "TEXTLIB.h"

namespace {

// Characters that end a word: control characters, blank, ! " # $ % & ' ( ) *
// + , - . / and < = >.  Everything else, ^ and \ among them, is part of a word.
bool IsBoundary(unsigned char c) { return c <= 47 || (c >= 60 && c <= 62); }

// FindWord starting at the 0-based offset from; returns a 0-based offset or
// npos.
size_t FindWordFrom(std::string_view text, std::string_view name, size_t from) {
    if (name.empty()) return std::string_view::npos;
    size_t at = text.find(name, from);
    while (at != std::string_view::npos) {
        bool before = at == 0 || IsBoundary(static_cast<unsigned char>(text[at - 1]));
        size_t end = at + name.size();
        bool after = end >= text.size() || IsBoundary(static_cast<unsigned char>(text[end]));
        if (before && after) return at;
        at = text.find(name, at + 1);
    }
    return std::string_view::npos;
}

// Recomputation follows dependents to at most this depth, and does at most
// this many recomputations for one committed field, so that formulas that
// depend on each other in a circle (or a dense web) end.
constexpr int kMaxDepth = 16;
constexpr int kMaxRecalculations = 2000;
int gDepth = 0;
int gRecalculations = 0;

struct DepthGuard {
    DepthGuard() { ++gDepth; }
    ~DepthGuard() { --gDepth; }
};

bool IsNumericResult(int type) {
    using namespace FieldTypes;
    return type == Integer || type == Single || type == Double || type == Date ||
           type == Money || type == Long || type == DateDMY;
}

std::string Fit(std::string_view text, size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

// The nearest character before position p (or from position p on, when
// forward) that is not a blank, 0 when there is none.
char NearestNonBlank(const std::string& text, size_t p, bool forward) {
    if (forward) {
        for (size_t i = p; i < text.size(); ++i)
            if (text[i] != ' ') return text[i];
    } else {
        for (size_t i = p; i > 0; --i)
            if (text[i - 1] != ' ') return text[i - 1];
    }
    return 0;
}

// Stores a numeric result by the field's type; results the stored type
// cannot hold become 0, as results outside the field's limits do.
void StoreResult(double v, const FieldInfo& field, std::string& buffer) {
    using namespace FieldTypes;
    auto write = [&](const void* bytes, size_t n) {
        const char* src = static_cast<const char*>(bytes);
        for (size_t k = 0; k < n; ++k) {
            long idx = static_cast<long>(field.Position) - 1 + static_cast<long>(k);
            if (idx >= 0 && static_cast<size_t>(idx) < buffer.size()) buffer[idx] = src[k];
        }
    };
    switch (ValueType(field)) {
        case Integer: case Date: case DateDMY: {
            double r = std::floor(v);
            int16_t n = r >= -32768.0 && r <= 32767.0 ? static_cast<int16_t>(r) : 0;
            write(&n, 2);
            break;
        }
        case Long: {
            double r = std::nearbyint(v);
            int32_t n = r >= -2147483648.0 && r <= 2147483647.0 ? static_cast<int32_t>(r) : 0;
            write(&n, 4);
            break;
        }
        case Single: {
            float f = std::fabs(v) <= FLT_MAX ? static_cast<float>(v) : 0.0f;
            write(&f, 4);
            break;
        }
        case Double: case Money:
            write(&v, 8);
            break;
        default:
            break;
    }
}

}  // namespace

int FindWord(std::string_view text, std::string_view name) {
    size_t at = FindWordFrom(text, name, 0);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string FieldSlot(int index) {
    std::string slot = "F" + (index < 0 ? std::to_string(index) : " " + std::to_string(index));
    slot.resize(kSlotWidth, ' ');
    return slot;
}

void TranslateFormula(std::string& formula, const FieldTable& table) {
    const int last = LastFieldIndex(table);
    std::vector<std::pair<int, std::string>> names;
    for (int k = 1; k <= last; ++k) {
        if (table[k].FieldType == FieldTypes::Header) continue;
        std::string name = FieldText8(table[k].FieldName);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
        if (!name.empty()) names.emplace_back(k, name);
    }
    if (names.empty()) return;
    // One pass from the left: at each word start the first field (in field
    // order) whose name is there as a whole word is replaced by its slot.
    // Slots already written are stepped over, so a name that also occurs
    // inside a slot ("F", a digit) is never found there.
    std::string out;
    size_t p = 0;
    while (p < formula.size()) {
        bool replaced = false;
        if (p == 0 || IsBoundary(static_cast<unsigned char>(formula[p - 1]))) {
            for (const auto& [k, name] : names) {
                if (FindWordFrom(formula, name, p) == p) {
                    out += FieldSlot(k);
                    p += name.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += formula[p++];
    }
    formula = out;
}

void RecalculateFields(FormState& state, int index, FieldStrings& strings, FieldTable& table) {
    if (strings.empty() || table.empty()) return;
    if (gDepth == 0) gRecalculations = 0;
    if (gDepth >= kMaxDepth) return;
    DepthGuard guard;

    const std::string mark = "F " + std::to_string(index) + " ";
    int last = LastFieldIndex(table);
    if (last > static_cast<int>(strings.size()) - 1) last = static_cast<int>(strings.size()) - 1;
    for (int w = 1; w <= last; ++w) {
        const FieldInfo& field = table[w];
        if (field.FieldType == FieldTypes::Header) continue;
        if (strings[w][kFormulaText].find(mark) == std::string::npos) continue;
        if (++gRecalculations > kMaxRecalculations) return;

        std::string b = strings[w][kFormulaText];
        const bool numeric = IsNumericResult(ValueType(field));
        const std::string& buffer = strings[0][kValueText];
        std::string joined;
        int joinedFields = 0;
        for (size_t p = b.find("F "); p != std::string::npos; p = b.find("F ", p)) {
            size_t q = p + 2;
            int n = 0;
            while (q < b.size() && b[q] >= '0' && b[q] <= '9' && n < 100000) n = n * 10 + (b[q++] - '0');
            if (q == p + 2 || n < 1 || n > last) {
                p += 2;
                continue;
            }
            const size_t slotEnd = std::min(p + kSlotWidth, b.size());
            const size_t width = slotEnd - p;
            const FieldInfo& source = table[n];
            if (numeric) {
                const int st = ValueType(source);
                std::string value;
                if (IsNumericResult(st)) {
                    bool blank = false;
                    double v = StoredNumber(source, buffer, blank);
                    if (blank) v = 0;
                    value = st == FieldTypes::Single ? NumberTextSingle(static_cast<float>(v))
                                                    : NumberText(v);
                } else {
                    value = strings[n][kValueText];
                    char before = NearestNonBlank(b, p, false);
                    char after = NearestNonBlank(b, slotEnd, true);
                    auto compares = [](char c) { return c == '=' || c == '>' || c == '<'; };
                    if (compares(before) || compares(after)) {
                        // Compared as a text: without the field's padding, and
                        // short enough for both quotes to fit in the slot.
                        std::string plain = RTrimText(value);
                        if (plain.size() + 2 > width) plain.resize(width >= 2 ? width - 2 : 0);
                        value = "\"" + plain + "\"";
                    }
                }
                b.replace(p, width, Fit(value, width));
            } else {
                joined += RTrimText(strings[n][kValueText]);
                ++joinedFields;
                size_t q1 = b.find('"', slotEnd);
                size_t q2 = q1 == std::string::npos ? q1 : b.find('"', q1 + 1);
                if (q2 != std::string::npos) joined += b.substr(q1 + 1, q2 - q1 - 1);
                b.replace(p, width, std::string(width, ' '));
            }
            p = slotEnd;
        }

        if (!joined.empty()) {
            if (IsBlank(strings[w][kValueText]) || joinedFields > 1) {
                strings[w][kValueText] = Fit(joined, static_cast<size_t>(DisplayWidth(field)));
                int error = 0;
                StoreField(w, strings, table, error);
            }
        } else {
            double v = 0;
            EvaluateFormula(b, v);
            if (v < field.MinValue || v > field.MaxValue) v = 0;
            StoreResult(v, field, strings[0][kValueText]);
            LoadFields(w, w, strings, table);
        }

        const int pageStart = state.PageStart;
        if (pageStart >= 0 && static_cast<size_t>(pageStart) < table.size() && w > pageStart &&
            w <= pageStart + table[pageStart].FieldCount())
            ShowFields(w, w, strings, table);

        RecalculateFields(state, w, strings, table);
    }
}
