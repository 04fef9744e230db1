// The criteria form (see CRITFORM.h) and the run loop's stage that shows it.
#include "CRITFORM.h"

#include <algorithm>
#include <cmath>

#include "EDITLINE.h"
#include "FILES.h"
#include "KEYBOARD.h"
#include "RPTRUN.h"
#include "SCREEN.h"
#include "STAGES.h"
#include "TEXTLIB.h"
#include "TIMING.h"
#include "VERTMENU.h"

namespace {

// DrawCriteriaImage refuses an image with more words than this. The message in DamagedImage spells
// out the same number, so change the two together.
constexpr size_t kMaxImageWords = 4808;
const char* const kPrompt =
    "               Press [F2] to read form, [Esc] to abandon report.               ";
// The dashes stand in columns 3 and 6, the gaps between the Date segments of Segments, and
// FormDateToDays cuts a date at the same places. CriteriaForm shortens this text to the width of
// the field.
const char* const kBlankDate = "  -  -19  ";

const std::vector<int> kExits = {Keys::Enter, Keys::Esc, Keys::Tab, Keys::ShiftTab, Keys::F2};

int CurrentYear() {
    int y = 0, m = 0, d = 0;
    Today(y, m, d);
    return y;
}

bool IsNumericType(int t) {
    return t == FieldKind::Integer || t == FieldKind::Single || t == FieldKind::Double || t == FieldKind::Money;
}

// Fields are numbered from 1, as are the types, values, choices and screenTexts of the form. Those
// vectors are therefore made FieldCount + 1 long, and element 0 stays unused.
const LayoutField& Field(const CriteriaFormState& f, int i) { return f.layout.fields[static_cast<size_t>(i)]; }

// The segments (first, last column within the field, from 1) of the
// segmented types.
std::vector<std::pair<int, int>> Segments(int type) {
    // The columns left out hold the punctuation, so a phone number uses 2-4, 7-9 and 11-14 of its
    // 14 columns. An empty list means the type is not segmented; EditCriteriaFields relies on that
    // to choose the editor.
    switch (type) {
        case FieldKind::Date: return {{1, 2}, {4, 5}, {7, 10}};
        case FieldKind::Phone: return {{2, 4}, {7, 9}, {11, 14}};
        case FieldKind::SocialSecurity: return {{1, 3}, {5, 6}, {8, 11}};
        case FieldKind::Zip: return {{1, 5}, {7, 10}};
        default: return {};
    }
}

// Character keys have positive codes, so a negative one is a key such as an arrow. EditToggle and
// EditChoice leave the field on it.
bool Extended(int code) { return code < 0; }

// A two-digit year on the screen becomes four digits.
void WidenYear(const LayoutField& f) {
    std::string year = FieldText(f.Row, f.FirstCol + 6, f.FirstCol + 9);
    std::string t = TrimText(year);
    // Exactly two digits are widened; a four-digit year or any other text stays as typed. With
    // 2025 as the current year, "26" becomes 2026 and "47" becomes 1947.
    if (t.size() != 2 || !std::isdigit(static_cast<unsigned char>(t[0])) || !std::isdigit(static_cast<unsigned char>(t[1])))
        return;
    PrintAt(std::to_string(FullYear(std::stoi(t), CurrentYear())), f.Row, f.FirstCol + 6, 255);
}

// Edits a segmented field; returns the key that left it (a character code
// typed in the last segment's last column counts as Right).
int EditSegments(const LayoutField& f, int type) {
    std::vector<std::pair<int, int>> seg = Segments(type);
    EditLineKeys keys{48, 57, kExits};
    // For these types the accepted range starts one code lower, so "/" can be typed besides the
    // digits.
    if (type != FieldKind::Date) keys.lo = 47;
    // The outer loop starts the field again at its first segment after a rejected date; the inner
    // loop moves between the segments.
    while (true) {
        size_t s = 0;
        int code = 0;
        Locate(f.Row, f.FirstCol + seg[0].first - 1);
        while (true) {
            int first = f.FirstCol + seg[s].first - 1, last = f.FirstCol + seg[s].second - 1;
            std::string keyText;
            bool changed = false;
            EditLine(first, last, keys, keyText, code, changed);
            // Enter, Esc and Tab are positive codes too, so they must be excluded by name before a
            // positive code can be taken as a typed character that filled the segment.
            bool forward = code > 0 && code != Keys::Enter && code != Keys::Esc && code != Keys::Tab;
            if (forward || code == Keys::Right) {
                if (s + 1 < seg.size()) {
                    ++s;
                    Locate(f.Row, f.FirstCol + seg[s].first - 1);
                    continue;
                }
                // Past the last segment the character is reported as Right, which makes
                // EditCriteriaFields go on to the next field. Left in the first segment falls
                // through unchanged and goes to the field before.
                code = Keys::Right;
            } else if (code == Keys::Left && s > 0) {
                --s;
                // Going back puts the cursor on the last column of the earlier segment, so that
                // moving left runs on without a jump.
                Locate(f.Row, f.FirstCol + seg[s].second - 1);
                continue;
            }
            break;
        }
        // Esc skips the date check, so a half-typed date cannot keep the user in the form.
        if (code == Keys::Esc || type != FieldKind::Date) return code;
        int month = static_cast<int>(TextValue(FieldText(f.Row, f.FirstCol, f.FirstCol + 1)));
        int day = static_cast<int>(TextValue(FieldText(f.Row, f.FirstCol + 3, f.FirstCol + 4)));
        // Upper limits alone are tested here: 13-05 rings the bell and starts again at the month.
        // The year is widened on the way out, so the screen holds four digits before
        // ReadFormValues reads it.
        if (month <= 12 && day <= 31) {
            WidenYear(f);
            return code;
        }
        Bell();
    }
}

int EditToggle(const LayoutField& f) {
    // The two allowed letters are the first and third characters of the picture, as in "Y/N"; a
    // shorter picture falls back to Y and N.
    char a = f.Picture.size() > 0 ? f.Picture[0] : 'Y', b = f.Picture.size() > 2 ? f.Picture[2] : 'N';
    while (true) {
        Locate(f.Row, f.FirstCol, 1);
        std::string key = WaitKey();
        int code = KeyCode(key);
        if (code == Keys::Enter || code == Keys::Esc || Extended(code)) return code;
        char c = static_cast<char>(std::toupper(code));
        if (c == ' ') {
            char now = static_cast<char>(ScreenChar(f.Row, f.FirstCol));
            // The blank key flips the letter on the screen. Anything other than the first letter,
            // an empty field included, turns into the first one.
            c = now == a ? b : a;
        }
        if (c == a || c == b) PrintAt(std::string(1, c), f.Row, f.FirstCol, 255);
    }
}

int EditChoice(CriteriaFormState& form, int i, CriteriaTable* table, const DisplayConfig& config) {
    const LayoutField& f = Field(form, i);
    Locate(f.Row, f.FirstCol, 1);
    std::string key = WaitKey();
    int code = KeyCode(key);
    // These keys leave the field without opening the menu; any other key opens it.
    if (code == Keys::Esc || Extended(code)) return code;
    std::vector<std::string> entries = form.choices[static_cast<size_t>(i)];
    // Entry 0 is not a choice: the choices run from 1 to size - 1. With none to offer, Enter is
    // returned so that the form moves on.
    if (entries.size() < 2) return Keys::Enter;
    int width = f.LastCol - f.FirstCol + 1;
    for (size_t k = 1; k < entries.size(); ++k) width = std::max(width, static_cast<int>(RTrimText(entries[k]).size()));
    width = std::min(width, 70);
    int count = static_cast<int>(entries.size()) - 1;
    int row = f.Row;
    // A menu that would run below row 23 starts at row 12 instead. A field in row 18 with 8
    // choices gives 18 + 8 + 1 = 27, so its menu is moved.
    if (row > 12 && row + count + 1 > 23) row = 12;
    // The menu goes two columns right of the field, or further left when it would not fit in 80
    // columns; at the greatest width of 70 it starts no further right than column 7.
    int col = std::min(f.LastCol + 2, 80 - (width + 3));
    CellBuffer saved = SaveScreen();
    int choice = 1, maxRow = 23;
    ActionCode action = ActionCode::Modal;
    std::string keyText;
    Locate(row, std::max(1, col));
    VertMenu(entries, choice, width, maxRow, keyText, action, config, VertMenuForm::Report);
    RestoreScreen(saved);
    // Esc in the menu keeps the earlier choice. It closes just the menu, since the field is still
    // left with Enter below.
    if (keyText != "\x1B" && choice >= 1 && choice <= count) {
        int16_t k = static_cast<int16_t>(choice);
        // The value is the choice number as the two bytes of a 16-bit integer, not its text.
        // ReadFormValues has no branch for this type, so what is stored here stays.
        form.values[static_cast<size_t>(i)] = std::string(reinterpret_cast<const char*>(&k), 2);
        std::string shown = form.choices[static_cast<size_t>(i)][static_cast<size_t>(choice)];
        shown.resize(static_cast<size_t>(f.LastCol - f.FirstCol + 1), ' ');
        PrintAt(shown, f.Row, f.FirstCol, 255);
        if (table != nullptr && static_cast<size_t>(i) < table->rows.size()) {
            CriteriaRow& r = table->rows[static_cast<size_t>(i)];
            r.pattern[1] = "#";
            // Equal bounds make the range match this one choice number.
            r.low[1] = r.high[1] = choice;
        }
    }
    return Keys::Enter;
}

// Asks for the range of a numeric or date field in a box over the form and stores it in the table
// row of the field. The key that closed the box goes back in code and moves the form on as after
// an ordinary edit.
void MatchRangeBox(CriteriaFormState& form, int i, CriteriaTable& table, int& code) {
    const int type = form.types[static_cast<size_t>(i)];
    const int row = CursorRow(), col = CursorCol();
    CellBuffer saved = SaveScreen();
    PrintAt("#", row, col, 248);
    // The box is five rows high and must not cover the field: for row 19 it fills rows 21 to 25,
    // for row 20 it goes above, in rows 14 to 18.
    const int top = row < 20 ? row + 2 : row - 6;
    const std::string inner(50, '\xCD');
    PrintAt("\xC9" + inner + "\xBB", top, 14, 48);
    PrintAt("\xBA  Enter a Match Range.            ie: >8  <20   " + std::string(2, ' ') + "\xBA", top + 1, 14, 48);
    PrintAt("\xBA  > and < also includes fields that are equal   " + std::string(2, ' ') + "\xBA", top + 2, 14, 48);
    PrintAt("\xBA" + std::string(50, ' ') + "\xBA", top + 3, 14, 48);
    PrintAt("\xC8" + inner + "\xBC", top + 4, 14, 48);
    CriteriaRow* r = static_cast<size_t>(i) < table.rows.size() ? &table.rows[static_cast<size_t>(i)] : nullptr;
    // The range entered earlier is offered again for editing, cut or padded to the 48 columns of
    // the entry line (16 to 63).
    std::string shown = r != nullptr ? r->pattern[1] : std::string();
    shown.resize(48, ' ');
    PrintAt(shown.substr(0, 48), top + 3, 16, 112);
    Locate(top + 3, 16, 1);
    EditLineKeys keys{32, 126, kExits};
    std::string keyText;
    bool changed = false;
    EditLine(16, 63, keys, keyText, code, changed);
    // The entry has to be read before RestoreScreen, which wipes the box it was typed in.
    std::string entry = code == Keys::Esc ? std::string() : TrimText(FieldText(top + 3, 16, 63));
    RestoreScreen(saved);
    // The cursor must be back in the field, because EditCriteriaFields uses its column to pick the
    // field above or below.
    Locate(row, col);
    // After Esc, or for a field without a table row, the criteria stay as they were.
    if (code == Keys::Esc || r == nullptr) return;
    bool isDate = type == FieldKind::Date;
    double low = 0, high = 0;
    if (ParseMatchRange(entry, isDate, CurrentYear(), low, high)) {
        r->pattern[1] = entry;
        r->low[1] = low;
        r->high[1] = high;
        // The restored screen no longer has the "#" printed above, so it is printed anew to mark a
        // field that has a range.
        PrintAt("#", row, Field(form, i).FirstCol, 255);
    } else {
        // An empty entry clears the field's range.
        r->pattern[1].clear();
        r->low[1] = isDate || type == FieldKind::Integer ? kWordLow : kNumberLow;
        r->high[1] = isDate || type == FieldKind::Integer ? kWordHigh : kNumberHigh;
        PrintAt(std::string(static_cast<size_t>(Field(form, i).LastCol - Field(form, i).FirstCol + 1), ' '), row,
                Field(form, i).FirstCol, 255);
    }
}

int EditNumber(const LayoutField& f, int type) {
    EditLineKeys keys{type == FieldKind::Integer ? 48 : 46, 57, kExits};
    while (true) {
        std::string keyText;
        int code = 0;
        bool changed = false;
        Locate(f.Row, f.FirstCol, 1);
        EditLine(f.FirstCol, f.LastCol, keys, keyText, code, changed);
        if (code == Keys::Esc) return code;
        std::string number = ReadScreenNumber(f.Row, f.FirstCol, f.LastCol);
        // An empty field is accepted as no value and is not reformatted to 0.
        if (number.empty()) return code;
        double v = TextValue(number);
        // An Integer must stay within 32767 either way; a larger one rings the bell and is edited
        // again.
        if (type == FieldKind::Integer && std::fabs(v) > 32767) {
            Bell();
            continue;
        }
        // ShowNumber returns true when the value does not fit the field, and then the loop edits
        // it again.
        if (!ShowNumber(f, type, v)) return code;
    }
}

// Takes the values from the screen, which holds the typed text until then. A choice keeps the
// value EditChoice gave it.
void ReadFormValues(CriteriaFormState& form, int first, int last, CriteriaTable* table) {
    for (int i = first; i <= last; ++i) {
        const LayoutField& f = Field(form, i);
        const int t = form.types[static_cast<size_t>(i)];
        std::string text = ReadScreenText(f.Row, f.FirstCol, f.LastCol);
        form.screenTexts[static_cast<size_t>(i)] = text;
        std::string& value = form.values[static_cast<size_t>(i)];
        CriteriaRow* r = table != nullptr && static_cast<size_t>(i) < table->rows.size() ? &table->rows[static_cast<size_t>(i)]
                                                                                       : nullptr;
        auto textCriterion = [&](const std::string& v) {
            // Blank text leaves the row as it is, so an untouched field adds no criterion.
            if (r != nullptr && !TrimText(v).empty()) {
                r->pattern[1] = TrimText(v);
                r->low[1] = 1;
            }
        };
        if (t == FieldKind::Text || t == FieldKind::UpperText || t == FieldKind::Toggle || t == FieldKind::DigitText) {
            value = text;
            textCriterion(value);
        } else if (IsNumericType(t)) {
            // With a criteria table the field shows just "#", which ReadScreenNumber drops, so the
            // value comes out empty; the range itself was stored by MatchRangeBox.
            value = ReadScreenNumber(f.Row, f.FirstCol, f.LastCol);
        } else if (t == FieldKind::Date) {
            value = text;
        } else if (t == FieldKind::Phone || t == FieldKind::SocialSecurity || t == FieldKind::Zip) {
            std::string digits;
            // The punctuation is dropped by joining the segments: "(212) 555-0147" gives
            // "2125550147".
            for (const auto& s : Segments(t)) digits += text.substr(static_cast<size_t>(s.first - 1), static_cast<size_t>(s.second - s.first + 1));
            value = digits;
            textCriterion(value);
        }
    }
}

// The field to go to from field i by Up (direction -1) or Down (+1); 0 none.
int FieldOnNextRow(const CriteriaFormState& form, int i, int direction, int cursorCol) {
    const int n = form.layout.FieldCount;
    int row = Field(form, i).Row, target = 0;
    // The first pass finds the nearest row in the given direction that has a field, whatever the
    // order of the fields.
    for (int k = 1; k <= n; ++k) {
        int r = Field(form, k).Row;
        if (direction > 0 ? r > row : r < row)
            if (target == 0 || (direction > 0 ? r < target : r > target)) target = r;
    }
    if (target == 0) return 0;
    int found = 0, firstOnRow = 0;
    for (int k = 1; k <= n; ++k) {
        if (Field(form, k).Row != target) continue;
        if (firstOnRow == 0) firstOnRow = k;
        // The last field that starts at or left of the cursor wins. With fields at columns 10 and
        // 40, a cursor in column 35 goes to the first; a cursor in column 5 does too, through
        // firstOnRow.
        if (Field(form, k).FirstCol <= cursorCol) found = k;
    }
    return found != 0 ? found : firstOnRow;
}

// Edits fields from `current` on until the form is left; returns the key.
int EditCriteriaFields(CriteriaFormState& form, int current, CriteriaTable* table, const DisplayConfig& config) {
    const int first = 1, last = form.layout.FieldCount;
    while (true) {
        const LayoutField& f = Field(form, current);
        const int t = form.types[static_cast<size_t>(current)];
        int code = 0;
        Locate(f.Row, f.FirstCol, 1);
        // With a criteria table, numbers and dates are asked for as ranges; without one they are
        // typed straight into the field as single values.
        if (table != nullptr && (IsNumericType(t) || t == FieldKind::Date)) {
            MatchRangeBox(form, current, *table, code);
        } else if (IsNumericType(t)) {
            code = EditNumber(f, t);
        } else if (!Segments(t).empty()) {
            code = EditSegments(f, t);
        } else if (t == FieldKind::Toggle) {
            code = EditToggle(f);
        } else if (t == FieldKind::ChoiceNumber) {
            code = EditChoice(form, current, table, config);
        } else {
            EditLineKeys keys{32, 126, kExits};
            // Stopping at code 96 shuts out the small letters, which start at 97. The field is
            // also converted after editing, so its text ends up in capitals in any case.
            if (t == FieldKind::UpperText) keys.hi = 96;
            if (t == FieldKind::DigitText) keys = EditLineKeys{42, 57, kExits};
            std::string keyText;
            bool changed = false;
            EditLine(f.FirstCol, f.LastCol, keys, keyText, code, changed);
            if (t == FieldKind::UpperText) {
                std::string text = FieldText(f.Row, f.FirstCol, f.LastCol);
                UpperCase(text);
                PrintAt(text, f.Row, f.FirstCol, 255);
            }
        }
        // Esc returns before ReadFormValues, so the typed texts are not taken over.
        if (code == Keys::Esc) return code;
        int next = 0;
        bool leaves = false;
        if (code == Keys::Enter || code == Keys::Tab) {
            if (current == last) {
                // Leaving the last field reads the whole form, and the loop in CriteriaForm then
                // starts again at field 1.
                ReadFormValues(form, first, last, table);
                return code;
            }
            next = current + 1;
        } else if (code == Keys::Right || code > 0) {
            next = current + 1;
            leaves = current == last;
        } else if (code == Keys::Left || code == Keys::ShiftTab) {
            next = current - 1;
            leaves = current == first;
        } else if (code == Keys::Down || code == Keys::Up) {
            next = FieldOnNextRow(form, current, code == Keys::Down ? 1 : -1, CursorCol());
            leaves = next == 0;
        } else {
            leaves = true;  // F2
        }
        // A typed character that ended the field is reported as Right, so the caller cannot
        // mistake its code for a control key.
        if (code > 0 && code != Keys::Enter && code != Keys::Tab) code = Keys::Right;
        if (leaves) {
            ReadFormValues(form, first, last, table);
            return code;
        }
        current = next;
    }
}

[[noreturn]] void DamagedImage(const std::string& name) {
    Cls();
    Print("The criteria form " + name + " is damaged (more than 4808 words).\r\n");
    Print("Build the library again or restore the file, then run the report again.\r\n");
    EndRun();
}

}  // namespace

int FullYear(int twoDigits, int currentYear) {
    int top = currentYear + 20;
    // The year chosen is the one with these last two digits in the 100 years ending 20 years
    // ahead. For 2025 that is 1946 to 2045: 45 gives 2045 and 46 gives 1946. The added 100 keeps
    // the remainder from going negative.
    return top - (((top - twoDigits) % 100) + 100) % 100;
}

int FormDateToDays(const std::string& text, int currentYear) {
    auto part = [&](size_t from, size_t count) {
        // The parts are cut at fixed places, as in "03-15-2024"; text too short for a part leaves
        // it empty instead of making substr throw.
        return from < text.size() ? TrimText(text.substr(from, count)) : std::string();
    };
    std::string m = part(0, 2), d = part(3, 2), y = part(6, 4);
    // A date with a missing part gives this fixed number and does not reach DateToDays.
    if (m.empty() || d.empty() || y.empty()) return -32765;
    int year = static_cast<int>(TextValue(y));
    if (y.size() <= 2) year = FullYear(year, currentYear);
    char buf[16];
    // The remainders hold each part to its number of digits, so the text fits the buffer whatever
    // was typed.
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", static_cast<int>(TextValue(m)) % 100,
                  static_cast<int>(TextValue(d)) % 100, year % 10000);
    return DateToDays(buf);
}

// Both bounds belong to the range. False means an empty entry, with low and high untouched, and
// MatchRangeBox then clears the range.
bool ParseMatchRange(const std::string& entry, bool isDate, int currentYear, double& low, double& high) {
    std::string e = TrimText(entry);
    if (e.empty()) return false;
    size_t g = e.find('>'), l = e.find('<');
    auto value = [&](size_t from, size_t to) {
        std::string t = TrimText(e.substr(from, to == std::string::npos ? std::string::npos : to - from));
        return isDate ? static_cast<double>(FormDateToDays(t, currentYear)) : TextValue(t);
    };
    const double openLow = isDate ? kWordLow : kNumberLow, openHigh = isDate ? kWordHigh : kNumberHigh;
    if (g != std::string::npos && l != std::string::npos) {
        // Each bound ends where the other sign begins, so the signs may come in either order: ">8
        // <20" and "<20 >8" both give 8 to 20.
        low = value(g + 1, l > g ? l : std::string::npos);
        high = value(l + 1, g > l ? g : std::string::npos);
    } else if (g != std::string::npos) {
        low = value(g + 1, std::string::npos);
        high = openHigh;
    } else if (l != std::string::npos) {
        low = openLow;
        high = value(l + 1, std::string::npos);
    } else {
        // An entry without a sign asks for one exact value: "12" gives 12 to 12.
        low = high = value(0, std::string::npos);
    }
    return true;
}

std::string ReadScreenText(int row, int first, int last) {
    std::string text;
    for (int c = first; c <= last; ++c) {
        int ch = ScreenChar(row, c);
        // Each column yields one character, so positions in the text match columns of the field,
        // as the segment cutting in ReadFormValues needs. The replacements keep control codes,
        // double quotes and semicolons out of the text.
        if (ch < 32) ch = ' ';
        if (ch == '"') ch = '\'';
        if (ch == ';') ch = '|';
        text += static_cast<char>(ch);
    }
    return text;
}

std::string ReadScreenNumber(int row, int first, int last) {
    std::string out;
    for (char c : ReadScreenText(row, first, last)) {
        // An opening parenthesis counts as a minus sign, while commas, blanks and the closing one
        // are dropped: "(1,234.50)" becomes "-1234.50". E and D stay for exponents.
        if (c == '(') c = '-';
        if (std::string_view("0123456789+-.EeDd").find(c) != std::string_view::npos) out += c;
    }
    return out;
}

bool ShowNumber(const LayoutField& f, int type, double value) {
    int width = f.LastCol - f.FirstCol + 1;
    // Money gives up the last column of its field, and uses 2 decimals when the layout gives a
    // negative count.
    int usable = type == FieldKind::Money ? width - 1 : width;
    int decimals = type == FieldKind::Money ? (f.Decimals >= 0 ? f.Decimals : 2) : std::max(0, f.Decimals);
    if (type == FieldKind::Integer) decimals = 0;
    std::string text;
    // The decimals need room for the point and at least one whole digit; otherwise the number is
    // shown without them. A Money field 10 wide with 2 decimals has 9 usable places and the mask
    // "######.##".
    if (decimals > 0 && usable > decimals + 1) {
        std::string mask(static_cast<size_t>(usable), '#');
        mask[static_cast<size_t>(usable - decimals - 1)] = '.';
        text = FormatNumber(mask, NumberText(value));
    } else {
        text = FormatNumber(std::string(static_cast<size_t>(std::max(1, usable)), '#'), NumberText(value));
    }
    // A "%" in the formatted text marks an overflow. The field is then left as typed and true
    // sends EditNumber round again.
    if (text.find('%') != std::string::npos || static_cast<int>(text.size()) > usable) {
        Bell();
        return true;
    }
    // Padding to the full width wipes what is left of the longer text typed before.
    text.resize(static_cast<size_t>(width), ' ');
    PrintAt(text, f.Row, f.FirstCol, 255);
    return false;
}

bool DrawCriteriaImage(const std::string& image) {
    // An image too short to hold a word counts as 0 words: nothing is drawn and the result is
    // still true.
    size_t words = image.size() >= 8 ? (image.size() - 8) / 2 : 0;
    if (words > kMaxImageWords) return false;
    if (words >= 1) {
        int offset = static_cast<uint8_t>(image[7]) | (static_cast<uint8_t>(image[8]) << 8);
        // The first word is a byte offset into a screen of 160 bytes a row, so 480 gives row 4.
        // The remainder is ignored, and drawing starts in column 1.
        int row = offset / 160 + 1;
        // The offset word is not a cell, hence the - 1; an incomplete last row is dropped, which
        // also keeps the reads below inside the image.
        size_t rows = (words - 1) / 80;
        for (size_t r = 0; r < rows && row + static_cast<int>(r) <= ScreenRows(); ++r)
            for (int c = 0; c < 80; ++c) {
                size_t at = 9 + 2 * (r * 80 + static_cast<size_t>(c));
                // A cell is two bytes, the character and then its colour attribute.
                PrintAt(std::string(1, image[at]), row + static_cast<int>(r), c + 1, static_cast<uint8_t>(image[at + 1]));
            }
    }
    return true;
}

int CriteriaForm(const std::string& formName, CriteriaFormState& form, CriteriaTable* table,
                 const DisplayConfig& config) {
    const std::string name = TrimText(formName);
    if (FileExists(name + ".Scr") == 0) ShowFileNotFound(name + ".SCR");
    std::string image;
    if (!ReadWholeFile(name + ".Scr", image)) ShowFileNotFound(name + ".SCR");
    if (!DrawCriteriaImage(image)) DamagedImage(name + ".SCR");
    PrintAt(kPrompt, ScreenRows(), 1, 30);

    if (!ReadLayoutFile(name + ".AFF", form.layout)) ShowFileNotFound(name + ".AFF");
    const int n = form.layout.FieldCount;
    form.types.assign(static_cast<size_t>(n) + 1, 0);
    form.choices.assign(static_cast<size_t>(n) + 1, {});
    // Values handed in by the caller are kept when their count fits this layout; otherwise they
    // start empty.
    if (form.values.size() != static_cast<size_t>(n) + 1) form.values.assign(static_cast<size_t>(n) + 1, "");
    form.screenTexts.assign(static_cast<size_t>(n) + 1, "");
    for (int i = 1; i <= n; ++i) {
        const LayoutField& f = Field(form, i);
        int t = f.FieldType;
        std::string missing;
        if (t == FieldKind::Indirect) {
            // An Indirect field is edited by the type it points to. The type found goes into
            // form.types, which the editors use instead of FieldType.
            t = IndirectType(f, missing);
            if (!missing.empty()) ShowFileNotFound(missing);
        }
        form.types[static_cast<size_t>(i)] = t;
        if (t == FieldKind::ChoiceNumber) {
            LayoutSet set;
            // For a choice field the picture holds the base name of another form, whose records
            // supply the menu. They are read once here, and the data file is closed again at once.
            std::string base = RTrimText(f.Picture);
            if (!ReadLayoutFile(base + ".AFF", set.layout)) ShowFileNotFound(base + ".AFF");
            if (!OpenRecordFile(base + ".DB", set)) ShowFileNotFound(base + ".DB");
            form.choices[static_cast<size_t>(i)] = LoadChoiceList(set, f.LinkField);
            CloseReportDataFile(set.file);
        }
        int width = f.LastCol - f.FirstCol + 1;
        PrintAt(t == FieldKind::Date ? std::string(kBlankDate).substr(0, static_cast<size_t>(std::max(0, width)))
                                     : std::string(static_cast<size_t>(std::max(0, width)), ' '),
                f.Row, f.FirstCol, 255);
    }
    // The lists are in memory by now, so no file stays open while the form waits for the user.
    CloseAllFiles();
    if (n == 0) {
        // A form without fields: only F2 or Esc.
        while (true) {
            int code = KeyCode(WaitKey());
            if (code == Keys::Esc || code == Keys::F2) return code;
        }
    }
    while (true) {
        int code = EditCriteriaFields(form, 1, table, config);
        // Only Esc and F2 end the form. Any other way out, such as Enter in the last field or Up
        // in the top row, begins again at field 1 with the entries still on the screen.
        if (code == Keys::Esc || code == Keys::F2) return code;
    }
}

bool CriteriaFormStage(RunState& run, JobPass& pass) {
    const std::string name = TrimText(pass.def->FormName);
    // Jobs in a row that use the same form share one filling-in of it. After Esc the form is shown
    // again, even under the same name.
    if (name == run.lastForm && !run.lastFormAbandoned) return true;
    static CriteriaFormState form;
    form = CriteriaFormState{};
    // The criteria table is passed on in criteria mode alone; the null pointer makes the form take
    // single values instead of ranges.
    int code = CriteriaForm(name, form, pass.criteriaMode ? &pass.criteria : nullptr, run.config);
    run.lastForm = name;
    run.lastFormAbandoned = code == Keys::Esc;
    // An abandoned form returns before the copies below, so run.form keeps what it held.
    if (code == Keys::Esc) return false;
    run.form.layout = form.layout;
    run.form.values = form.values;
    run.formScreenTexts = form.screenTexts;
    // The selection's progress box comes on the screen the job started with.
    Color(15, 4);
    Cls();
    return true;
}
