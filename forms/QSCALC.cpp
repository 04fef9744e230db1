// Calculated fields: translating field names of a formula into numbered
// slots, and recomputing the fields whose formulas mention a committed field.
#include "QSCALC.h"

#include <string>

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

// Index of the last field record of the last page loaded: from header 0,
// follow header -> header + FieldCount + 1 while that index is inside the
// table and its word 0 is non-zero.
int LastFieldOf(const FieldTable& table) {
    if (table.empty()) return 0;
    size_t header = 0;
    for (;;) {
        int count = table[header].FieldCount();
        if (count <= 0) break;
        size_t next = header + static_cast<size_t>(count) + 1;
        if (next >= table.size() || table[next].Position == 0) break;
        header = next;
    }
    int last = static_cast<int>(header) + table[header].FieldCount();
    int top = static_cast<int>(table.size()) - 1;
    return last > top ? top : last;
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
    int last = LastFieldOf(table);
    for (int k = 1; k <= last; ++k) {
        std::string name = FieldText8(table[k].FieldName);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
        if (name.empty()) continue;
        std::string slot = FieldSlot(k);
        // Each search goes on after the slot just written, so that a name
        // that also occurs inside a slot ("F", a digit) cannot loop forever.
        size_t from = 0;
        for (;;) {
            size_t at = FindWordFrom(formula, name, from);
            if (at == std::string::npos) break;
            formula.replace(at, name.size(), slot);
            from = at + slot.size();
        }
    }
}
