// The form editor, its help box, choice lists and pressed-button picture.
//
// One call of EditForm:
//   start the page when asked; enter the current field when it changed (or
//   must be entered afresh), skipping protected fields in the direction of
//   travel; get the input (from the open choice list, from the memo editor,
//   or a key and the mouse presses); act on mouse hits; dispatch the key;
//   move the cursor over template punctuation; leave the field (commit it,
//   or put its old text back when the value is refused); change pages.
#include "FORMEDIT.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FIELDVAL.h"
#include "KEYBOARD.h"
#include "MOUSE.h"
#include "QEDITS.h"
#include "QSCALC.h"
#include "SCREEN.h"
#include "TEXTLIB.h"
#include "TIMING.h"
#include "VERTMENU.h"

using namespace FieldTypes;

namespace {

// Template codes: an input position, and a fixed punctuation position that
// the cursor skips and typing never changes.
constexpr int kInput = 19, kPunct = 29;

// Edit classes.
constexpr int kClassText = 0, kClassUpper = 1, kClassDigits = 2, kClassReal = 3,
              kClassMoney = 4, kClassList = 5, kClassName = 6, kClassButton = 7,
              kClassToggle = 14;

constexpr const char* kNoHelp = "No help for this field.";

// The help box.
struct HelpBoxState {
    bool open = false;
    std::string text;
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;  // saved rectangle (box and shadow)
    CellBuffer saved;
    bool blackAndWhite = false;
    bool fieldHelp = false;  // opened by F1 on a field: the next key only closes it
};
HelpBoxState gHelp;

// The editor's working state, one set for the program.
struct EditorState {
    bool probed = false;
    int lastScanLine = 7;      // the cursor's last scan line
    std::string savedText;     // the current field's text when it was entered
    int editClass = kClassText;
    int type = Text;           // the type the current field is edited as
    std::vector<int> pattern;  // template codes, empty when none
    char toggleFirst = ' ', toggleSecond = ' ';
    bool firstKey = false;
    bool presetCentury = false;  // a date's century is the editor's preset, not yet edited
    bool presetText = false;   // the field holds the text the application preset for it
    bool memo = false;         // the current field is in the memo editor
    bool reenter = false;      // commit the current field and enter it afresh
    int lastCursor = 1;
    int firstCol = 1;
    int lastField = 0;         // of the current page
    int leastRow = 0, greatestRow = 0;
    int mouseRowUnit = 8;

    // The memo editor while a memo field is current.
    MemoState memoState;
    std::vector<std::string> memoLines;
    std::string memoKey;       // the key the memo editor read, held for its next call
    int memoAttr = 7;

    // The choice list while one is open on the current field.
    std::vector<std::string> listEntries;
    int listChoice = 1;
    int listWidth = 1;
    int listMaxRow = 0;
    ActionCode listAction = ActionCode::Open;
    int listRow = 1, listCol = 1;
};
EditorState gEd;

ChoiceListTable gChoiceLists;

// The texts the application preset in fields of one form (defaults of a new
// record), by field index.
struct PresetTexts {
    const FieldStrings* form = nullptr;
    std::vector<std::pair<int, std::string>> fields;
};
PresetTexts gPresets;

// ---- Small helpers ---------------------------------------------------------

bool Monochrome() { return PeekByte(0, 1123) == 180; }

void SetCursorShape(const FormState& st) {
    const int last = gEd.lastScanLine;
    if (st.InsertMode != 0)
        Locate(-1, -1, -1, last / 2, last);
    else
        Locate(-1, -1, -1, last - 1, last);
}

bool ValidIndex(const FieldTable& table, const FieldStrings& strings, int i) {
    return i >= 1 && static_cast<size_t>(i) < table.size() &&
           static_cast<size_t>(i) < strings.size();
}

// Memo and button fields are recognised by the type word itself (their Extra
// word holds the box's last row and the button's key); every other field is
// edited as its value type.
int EditType(const FieldInfo& f) {
    if (f.FieldType == Memo || f.FieldType == Button) return f.FieldType;
    int t = ValueType(f);
    return t == Memo || t == Button ? Text : t;
}

bool IsDate(int type) { return type == Date || type == DateDMY; }

bool IsNumeric(int type) {
    return type == Integer || type == Long || type == Single || type == Double ||
           type == Money;
}

std::vector<int> TemplateOf(int type) {
    const int I = kInput, P = kPunct;
    switch (type) {
        case Date: case DateDMY: return {I, I, P, I, I, P, I, I, I, I};
        case Phone: return {P, I, I, I, P, P, I, I, I, P, I, I, I, I};
        case SocialSecurity: return {I, I, I, P, I, I, P, I, I, I, I};
        case Zip: return {I, I, I, I, I, P, I, I, I, I};
        default: return {};
    }
}

int ClassOf(int type) {
    switch (type) {
        case UpperText: return kClassUpper;
        case NameText: return kClassName;
        case DigitText: case Integer: case Long:
        case Date: case DateDMY: case Phone: case SocialSecurity: case Zip:
            return kClassDigits;
        case Single: case Double: return kClassReal;
        case Money: return kClassMoney;
        case Toggle: return kClassToggle;
        case ListChoice: return kClassList;
        case Button: return kClassButton;
        default: return kClassText;
    }
}

bool IsPunct(int pos) {
    return pos >= 1 && static_cast<size_t>(pos) <= gEd.pattern.size() &&
           gEd.pattern[pos - 1] == kPunct;
}

// The end (exclusive, 1-based) of the run of input positions that starts at
// pos: the next punctuation position of the template, or the end of the text.
int RunEnd(const std::string& text, int pos) {
    int end = static_cast<int>(text.size()) + 1;
    for (int p = pos; p < end; ++p)
        if (IsPunct(p)) return p;
    return end;
}

char UpperChar(char c) {
    std::string s(1, c);
    UpperCase(s);
    return s.empty() ? c : s[0];
}

// Writes the field's text from position from on, in the colours on the screen.
void ShowText(const FieldInfo& f, const std::string& text, int from = 1) {
    if (from < 1) from = 1;
    if (static_cast<size_t>(from) > text.size()) return;
    Locate(f.Row, f.FirstCol + from - 1);
    PrintAtCursor(std::string_view(text).substr(static_cast<size_t>(from - 1)), 255);
}

// The key string of a button: the character |Extra|, after a NUL when Extra
// is negative.
std::string ButtonKey(const FieldInfo& f) {
    int code = f.Extra < 0 ? -f.Extra : f.Extra;
    std::string key;
    if (f.Extra < 0) key += '\0';
    key += static_cast<char>(code & 0xFF);
    return key;
}

// Puts a key in front of the keys waiting in the keyboard buffer, so that
// the next read returns it and nothing typed meanwhile is lost.
void PushFront(const std::string& key) {
    if (key.empty()) return;
    std::string keys = key;
    for (int n = 1; n < 15 && PeekKey() != 0; ++n) keys += InKey();
    StuffKeys(keys);
}

// The limit of a numeric or date field as the range message writes it.
std::string LimitText(double value, int type) {
    if (type == Date) return DaysToDate(static_cast<int>(value));
    if (type == DateDMY) return DaysToDateOrdered(static_cast<int>(value));
    return NumberText(value);
}

std::string Arrow() { return std::string(3, '\xC4') + '\x10'; }

// ---- One call ----------------------------------------------------------------

struct Call {
    FieldStrings& strings;
    FieldTable& table;
    FormState& st;
    DisplayConfig& config;
    ActionCode& action;

    FieldInfo& Field(int i) { return table[static_cast<size_t>(i)]; }
    std::string& Text(int i) { return strings[static_cast<size_t>(i)][kValueText]; }
    int FirstOfPage() const { return st.PageStart + 1; }
    void SetCurrent(int i) { st.Current = static_cast<int16_t>(i); }
};

int PageLast(const FieldTable& table, int header) {
    if (header < 0 || static_cast<size_t>(header) >= table.size()) return header;
    int last = header + std::max<int>(0, table[static_cast<size_t>(header)].FieldCount());
    int top = static_cast<int>(table.size()) - 1;
    return std::min(last, top);
}

// Moves Current over protected fields within first..last in direction dir.
// When every field is protected the skip ends after one full round on the
// field it started from.
void SkipWithin(Call& c, int dir, int first, int last) {
    if (first > last) return;
    int cur = std::clamp<int>(c.st.Current, first, last);
    const int start = cur;
    int guard = 0;
    while (c.Field(cur).Protect != 0) {
        cur += dir;
        if (cur > last) cur = first;
        if (cur < first) cur = last;
        if (++guard > last - first + 1) { cur = start; break; }
    }
    c.SetCurrent(cur);
}

// Next page: true when the page changed (EditAction Open, the call ends).
bool NextPage(Call& c) {
    const int candidate = c.st.PageStart + std::max<int>(0, c.Field(c.st.PageStart).FieldCount()) + 1;
    if (candidate < static_cast<int>(c.table.size()) && c.Field(candidate).FieldCount() != 0 &&
        c.Field(candidate).FieldType == Header) {
        c.st.PageStart = static_cast<int16_t>(candidate);
        c.SetCurrent(candidate + 1);
        SkipWithin(c, 1, candidate + 1, PageLast(c.table, candidate));
        c.action = ActionCode::Open;
        return true;
    }
    c.SetCurrent(gEd.lastField);
    c.st.Previous = 0;
    SkipWithin(c, -1, c.FirstOfPage(), gEd.lastField);
    return false;
}

// Previous page: true when the page changed.
bool PreviousPage(Call& c) {
    int found = -1;
    for (int i = c.st.PageStart - 1; i >= 0; --i)
        if (c.Field(i).FieldType == Header) { found = i; break; }
    if (found >= 0) {
        const int last = c.st.PageStart - 1;
        c.SetCurrent(last);
        c.st.PageStart = static_cast<int16_t>(found);
        SkipWithin(c, -1, found + 1, last);
        c.action = ActionCode::Open;
        return true;
    }
    c.SetCurrent(c.FirstOfPage());
    SkipWithin(c, 1, c.FirstOfPage(), gEd.lastField);
    return false;
}

// Pages: a Current outside the page moves to the next or previous page.
bool ChangePages(Call& c) {
    if (c.st.Current > gEd.lastField) return NextPage(c);
    if (c.st.Current <= c.st.PageStart) return PreviousPage(c);
    return false;
}

// Moves Current off protected fields in the direction of travel, crossing
// into the next or previous page.  True when the page changed.  On a page
// where every field is protected the cursor stays where it started.
bool SkipProtected(Call& c) {
    const int start = c.st.Current;
    const int dir = c.st.Current > c.st.Previous ? 1 : -1;
    while (c.Field(c.st.Current).Protect != 0) {
        c.SetCurrent(c.st.Current + dir);
        // Past either end of the page: the page changes, or the skip goes on
        // inside the page from its other end.
        if (c.st.Current > gEd.lastField || c.st.Current <= c.st.PageStart) {
            if (ChangePages(c)) return true;
            break;
        }
    }
    if (c.Field(c.st.Current).Protect != 0) c.SetCurrent(start);
    return false;
}

void OpenMemo(Call& c, int index) {
    FieldInfo& f = c.Field(index);
    gEd.memoAttr = ScreenAttr(f.Row, f.FirstCol);
    const std::string& text = c.Text(index);
    gEd.memoLines.assign(static_cast<size_t>(MemoTableSize(text)) + 1, std::string());
    gEd.memoLines[1] = text;
    gEd.memoState = MemoBoxState(f.Row, f.FirstCol, f.Extra, f.LastCol, gEd.memoAttr,
                                 c.st.InsertMode != 0 ? -1 : 1);
    std::string none;
    ActionCode memoAction = ActionCode::Open;
    Locate(f.Row, f.FirstCol);
    MemoEdit(gEd.memoLines, none, memoAction, gEd.memoState);
    gEd.memo = true;
}

// Redraws the memo box after something drawn over it went away.
void RedrawMemo() {
    std::string none;
    ActionCode memoAction = ActionCode::Redraw;
    MemoEdit(gEd.memoLines, none, memoAction, gEd.memoState);
}

void CloseHelp() {
    if (!gHelp.open) return;
    HelpBox("");
    if (gEd.memo) RedrawMemo();
}

// Entering the current field.  True when the call must end (the
// skip over protected fields moved to another page).
bool EnterField(Call& c) {
    if (c.st.Current > gEd.lastField) c.SetCurrent(gEd.lastField);
    if (c.st.Current <= c.st.PageStart) c.SetCurrent(c.FirstOfPage());
    if (c.Field(c.st.Current).Protect != 0 && SkipProtected(c)) return true;

    const int cur = c.st.Current;
    FieldInfo& f = c.Field(cur);
    c.st.ListOpen = 0;
    gEd.memo = false;
    c.st.Previous = static_cast<int16_t>(cur);
    c.st.Changed = 0;
    gEd.firstCol = f.FirstCol;
    gEd.savedText = c.Text(cur);
    c.st.CursorPos = 1;
    gEd.firstKey = true;
    gEd.type = EditType(f);
    gEd.editClass = ClassOf(gEd.type);
    gEd.pattern = TemplateOf(gEd.type);
    if (gEd.type == Phone) c.st.CursorPos = 2;
    if (gEd.type == Toggle) {
        gEd.toggleFirst = UpperChar(f.Picture[0]);
        gEd.toggleSecond = UpperChar(f.Picture[2]);
    }
    // A date entered without its year's digits has the preset century.
    const std::string& text = c.Text(cur);
    gEd.presetCentury = IsDate(gEd.type) && text.size() >= 10 && text[8] == ' ' && text[9] == ' ';
    gEd.presetText = false;
    if (gPresets.form == &c.strings && !TrimText(text).empty())
        for (const auto& [field, preset] : gPresets.fields)
            if (field == cur && RTrimText(preset.substr(0, text.size())) == RTrimText(text)) gEd.presetText = true;
    gEd.lastCursor = c.st.CursorPos;
    if (gEd.type == Memo) OpenMemo(c, cur);
    gEd.reenter = false;
    return false;
}

// The screen column of the cursor in the current field: the middle of a
// button, the memo editor's cursor in a memo box, else the cursor position.
int CursorColumn(Call& c) {
    const FieldInfo& f = c.Field(c.st.Current);
    if (gEd.editClass == kClassButton) return f.FirstCol + (f.LastCol - f.FirstCol) / 2;
    if (gEd.type == Memo)
        return gEd.memoState.Left + gEd.memoState.Col - gEd.memoState.HScroll;
    return f.FirstCol + c.st.CursorPos - 1;
}

// Down and Up: the field below or above the current one, by rows.
void MoveByRow(Call& c, bool down) {
    const int first = c.FirstOfPage(), last = gEd.lastField;
    const int cur = c.st.Current;
    if (down && cur == last) { c.SetCurrent(last + 1); return; }
    if (!down && cur == first) { c.SetCurrent(cur - 1); return; }
    const int row = c.Field(cur).Row;
    int target = 0;
    bool found = false;
    for (int i = first; i <= last; ++i) {
        const FieldInfo& f = c.Field(i);
        if (f.Protect == -1) continue;
        if (down ? f.Row > row : f.Row < row) {
            if (!found || (down ? f.Row < target : f.Row > target)) target = f.Row;
            found = true;
        }
    }
    if (!found) { c.SetCurrent(down ? last : first); return; }
    const int cursorCol = CursorColumn(c);
    int choice = 0, firstOnRow = 0;
    for (int i = first; i <= last; ++i) {
        const FieldInfo& f = c.Field(i);
        if (f.Protect == -1 || f.Row != target) continue;
        if (firstOnRow == 0) firstOnRow = i;
        if (f.FirstCol <= cursorCol) choice = i;
    }
    c.SetCurrent(choice != 0 ? choice : firstOnRow);
}

// Deletes the character at pos: the rest of its run moves one place left and
// a blank fills the gap before the next punctuation.
void DeleteAt(std::string& text, int pos) {
    if (pos < 1 || static_cast<size_t>(pos) > text.size()) return;
    const int end = RunEnd(text, pos);
    for (int p = pos; p < end - 1; ++p) text[p - 1] = text[p];
    text[end - 2] = ' ';
}

// Inserts ch at pos: the rest of its run moves one place right and its last
// character is lost.
void InsertAt(std::string& text, int pos, char ch) {
    if (pos < 1 || static_cast<size_t>(pos) > text.size()) return;
    const int end = RunEnd(text, pos);
    for (int p = end - 1; p > pos; --p) text[p - 1] = text[p - 2];
    text[pos - 1] = ch;
}

// After an edit at pos of a date text: an edit of the century (positions 7
// and 8) keeps it as the user made it; while the century is still the
// preset, the year's last two digits set it by the date window at once, so
// that the screen shows the year that will be stored.
void FollowCentury(std::string& text, int pos) {
    if (!IsDate(gEd.type) || text.size() < 10) return;
    if (pos == 7 || pos == 8) {
        gEd.presetCentury = false;
        return;
    }
    if (!gEd.presetCentury || (pos != 9 && pos != 10)) return;
    const char tens = text[8], ones = text[9];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return;
    const int year = WindowYear((tens - '0') * 10 + (ones - '0'));
    text[6] = static_cast<char>('0' + year / 1000 % 10);
    text[7] = static_cast<char>('0' + year / 100 % 10);
}

// Filters and transforms a typed character by the edit class; false when the
// class refuses it.
bool FilterKey(Call& c, char& ch) {
    const std::string& text = c.Text(c.st.Current);
    auto in = [&](std::string_view allowed) { return allowed.find(ch) != std::string_view::npos; };
    switch (gEd.editClass) {
        case kClassUpper:
            ch = UpperChar(ch);
            return true;
        case kClassName: {
            const int p = c.st.CursorPos;
            if (p == 1 || (p >= 2 && static_cast<size_t>(p - 1) <= text.size() && text[p - 2] == ' '))
                ch = UpperChar(ch);
            return true;
        }
        case kClassDigits:
            return gEd.pattern.empty() ? in("+- 1234567890") : in(" 1234567890");
        case kClassReal:
            return in(" +-.1234567890EeDd");
        case kClassMoney:
            return in(" $+-,.1234567890");
        case kClassToggle:
            if (ch == ' ') {
                ch = !text.empty() && text[0] == gEd.toggleSecond ? gEd.toggleFirst : gEd.toggleSecond;
                return true;
            }
            ch = UpperChar(ch);
            return ch == gEd.toggleFirst || ch == gEd.toggleSecond;
        default:
            return true;
    }
}

void RecalculateFrom(Call& c, int index) {
    RecalculateFields(c.st, index, c.strings, c.table);
}

// A printable key.  False when the call ends at once.
bool TypeKey(Call& c, int code) {
    char ch = static_cast<char>(code);
    const bool blank = ch == ' ';
    if (gEd.editClass == kClassList) {
        // The key goes on to the list; a field without a list moves on to
        // the next field.  A list without entries takes no key: it shows an
        // empty box that closes at once as by Esc, so the key is spent here
        // (handed on, it would open the list again and again).
        if (!OpenChoiceList(c.strings, c.table, c.st)) return true;
        if (gEd.listEntries.size() > 1) PushFront(std::string(1, ch));
        return false;
    }
    if (gEd.editClass != kClassButton && !FilterKey(c, ch)) return false;
    const int cur = c.st.Current;
    FieldInfo& f = c.Field(cur);
    std::string& text = c.Text(cur);
    // The first key typed into a number, or at the start of a text the
    // application preset, replaces the old text.
    if (gEd.firstKey && (IsNumeric(gEd.type) || (gEd.presetText && c.st.CursorPos == 1))) {
        text.assign(text.size(), ' ');
        c.st.CursorPos = 1;
    }
    if (gEd.editClass == kClassButton) return true;  // returned, never inserted
    const int pos = c.st.CursorPos;
    // The last field of the form is full: nothing more fits.
    if (static_cast<size_t>(pos) > text.size()) {
        Bell();
        return true;
    }
    if (pos >= 1 && static_cast<size_t>(pos) <= text.size()) {
        if (c.st.InsertMode != 0)
            InsertAt(text, pos, ch);
        else
            text[pos - 1] = ch;
        FollowCentury(text, pos);
        ShowText(f, text);
        c.st.Changed = -1;
    }
    if (gEd.editClass == kClassToggle) {
        RecalculateFrom(c, cur);
        if (blank) return true;
    }
    c.st.CursorPos = static_cast<int16_t>(c.st.CursorPos + 1);
    return true;
}

// The first position of the current field that takes a character (after
// the punctuation a template opens with).
int FirstInputPosition() {
    int pos = 1;
    while (IsPunct(pos)) ++pos;
    return pos;
}

// The key dispatch.  False when the call ends at once.
bool Dispatch(Call& c) {
    const int key = c.st.KeyCode;
    const int cls = gEd.editClass;
    const int cur = c.st.Current;
    FieldInfo& f = c.Field(cur);
    std::string& text = c.Text(cur);
    const bool editable = cls != kClassList && cls != kClassButton;

    if (key >= 32 && key <= 254) {
        if (!TypeKey(c, key)) return false;
    } else {
        switch (key) {
            case Keys::Backspace:
                if (!editable) break;
                // At the field's first input position Backspace has nothing
                // to take back: it stays in the field.
                if (c.st.CursorPos <= FirstInputPosition()) break;
                c.st.CursorPos = static_cast<int16_t>(c.st.CursorPos - 1);
                if (c.st.CursorPos >= 1 && static_cast<size_t>(c.st.CursorPos) <= text.size() &&
                    !IsPunct(c.st.CursorPos)) {
                    if (c.st.InsertMode != 0)
                        DeleteAt(text, c.st.CursorPos);
                    else
                        text[c.st.CursorPos - 1] = ' ';
                    FollowCentury(text, c.st.CursorPos);
                    ShowText(f, text, c.st.CursorPos);
                    c.st.Changed = -1;
                }
                break;
            case Keys::Left: c.st.CursorPos = static_cast<int16_t>(c.st.CursorPos - 1); break;
            case Keys::Right:
                if (cls == kClassButton)
                    c.SetCurrent(cur + 1);
                else
                    c.st.CursorPos = static_cast<int16_t>(c.st.CursorPos + 1);
                break;
            case Keys::Home: c.st.CursorPos = 1; break;
            case Keys::End: {
                size_t lastNonBlank = text.find_last_not_of(' ');
                int after = lastNonBlank == std::string::npos ? 1 : static_cast<int>(lastNonBlank) + 2;
                c.st.CursorPos = static_cast<int16_t>(std::min<int>(after, static_cast<int>(text.size())));
                break;
            }
            case Keys::Ins:
                c.st.InsertMode = c.st.InsertMode != 0 ? 0 : -1;
                SetCursorShape(c.st);
                break;
            case Keys::Del:
                if (!editable) break;
                if (c.st.CursorPos >= 1 && static_cast<size_t>(c.st.CursorPos) <= text.size()) {
                    DeleteAt(text, c.st.CursorPos);
                    FollowCentury(text, c.st.CursorPos);
                    ShowText(f, text, c.st.CursorPos);
                    c.st.Changed = -1;
                }
                break;
            case Keys::Up: MoveByRow(c, false); break;
            case Keys::Down: MoveByRow(c, true); break;
            case Keys::Enter:
                if (cls == kClassList) {
                    OpenChoiceList(c.strings, c.table, c.st);
                    c.st.KeyCode = 0;
                } else {
                    c.SetCurrent(cur + 1);
                }
                break;
            case Keys::Tab: c.SetCurrent(cur + 1); break;
            case Keys::ShiftTab: c.SetCurrent(cur - 1); break;
            case Keys::CtrlHome: c.SetCurrent(c.FirstOfPage()); break;
            case Keys::CtrlEnd: c.SetCurrent(gEd.lastField); break;
            case Keys::PgUp: c.SetCurrent(c.st.PageStart); break;
            case Keys::PgDn: c.SetCurrent(gEd.lastField + 1); break;
            case Keys::F1:
                if (!gHelp.open) {
                    const std::string& help = c.strings[static_cast<size_t>(cur)][kHelpText];
                    HelpBox(help.empty() ? std::string(kNoHelp) : help);
                    gHelp.fieldHelp = true;
                }
                break;
            default:
                gEd.reenter = true;
                break;
        }
    }
    gEd.firstKey = false;
    return true;
}

// No field after the current one takes input: none later on its page and
// no page after it.
bool LastFieldOfForm(Call& c) {
    for (int i = c.st.Current + 1; i <= gEd.lastField; ++i)
        if (c.Field(i).Protect == 0 && c.Field(i).FieldType != Header) return false;
    const int next = c.st.PageStart + std::max<int>(0, c.Field(c.st.PageStart).FieldCount()) + 1;
    return !(next < static_cast<int>(c.table.size()) && c.Field(next).FieldCount() != 0 &&
             c.Field(next).FieldType == Header);
}

// The cursor inside a field steps over punctuation; leaving the text at either end
// moves to the next or previous field.
void MoveCursor(Call& c) {
    const std::string& text = c.Text(c.st.Current);
    const int step = c.st.CursorPos - gEd.lastCursor;
    if (step != 0) {
        for (int guard = 0; guard < 64; ++guard) {
            if (c.st.CursorPos > static_cast<int>(text.size())) {
                // After the last field of the form the cursor stays behind
                // its text (typing there is refused), rather than coming
                // round to the field's start.
                if (LastFieldOfForm(c)) {
                    c.st.CursorPos = static_cast<int16_t>(text.size() + 1);
                    break;
                }
                c.SetCurrent(c.st.Current + 1);
                c.st.CursorPos = 1;
                break;
            }
            if (c.st.CursorPos < 1) {
                c.SetCurrent(c.st.Current - 1);
                c.st.CursorPos = 1;
                break;
            }
            if (!IsPunct(c.st.CursorPos)) break;
            c.st.CursorPos = static_cast<int16_t>(c.st.CursorPos + step);
            if (IsDate(gEd.type) && c.st.CursorPos == 7)
                c.st.CursorPos = 9;
        }
    }
    gEd.lastCursor = c.st.CursorPos;
}

// Leaving the field Previous.  False when the value was refused
// (the call ends).
bool LeaveField(Call& c) {
    const int prev = c.st.Previous;
    if (!ValidIndex(c.table, c.strings, prev)) return true;
    FieldInfo& f = c.Field(prev);
    std::string& text = c.Text(prev);
    const bool helpShown = HelpBoxOpen();
    HelpBox("");
    if (f.FieldType == Memo) {
        if (helpShown) RedrawMemo();
        PaintBlock(f.Row, f.FirstCol, std::max<int>(f.Row, f.Extra), f.LastCol, gEd.memoAttr);
        c.st.Changed = gEd.memoState.Edited != 0 ? -1 : 0;
        if (c.st.Changed != 0) text = MemoStoredText(gEd.memoLines);
        c.st.InsertMode = gEd.memoState.InsertFlag == -1 ? -1 : 0;
        gEd.memo = false;
        // The key the memo editor read ahead is read again by the next call.
        PushFront(gEd.memoKey);
        gEd.memoKey.clear();
    }
    if (c.st.Changed != 0) {
        c.st.RecordTouched = -1;
        const std::string typed = RTrimText(text);
        int error = 0;
        StoreField(prev, c.strings, c.table, error);
        if (f.FieldType != Memo) ShowFields(prev, prev, c.strings, c.table);
        if (error != 0) {
            const int type = EditType(f);
            text = gEd.savedText;
            // The buffer follows the text on show again (a refused date has
            // stored its day number as read).
            int ignored = 0;
            StoreField(prev, c.strings, c.table, ignored);
            text = gEd.savedText;
            ShowFields(prev, prev, c.strings, c.table);
            std::string message;
            if (error == -2)
                message = "Invalid Date!  " + Arrow() + "(" + typed + ")";
            else
                message = "Value out of range!  " + Arrow() + "(" + typed + ")" + '\r' +
                          LimitText(f.MinValue, type) + " .. " + LimitText(f.MaxValue, type);
            Locate(f.Row, f.FirstCol);
            HelpBox(message);
            Bell();
            c.st.CursorPos = 1;
            gEd.lastCursor = 1;
            gEd.firstKey = true;
            gEd.reenter = false;
            c.st.Current = c.st.Previous;
            c.st.KeyCode = 0;
            return false;
        }
    }
    RecalculateFrom(c, prev);
    return true;
}

// A left-button press on the form.
void MouseHit(Call& c, std::string& key) {
    const int row = c.st.MouseRow, col = c.st.MouseCol;
    int hit = 0;
    for (int i = c.FirstOfPage(); i <= gEd.lastField; ++i) {
        const FieldInfo& f = c.Field(i);
        if (f.FieldType == Header || f.Protect == -1) continue;
        const int lastRow = f.FieldType == Memo ? f.Extra : f.Row;
        if (row >= f.Row && row <= lastRow && col >= f.FirstCol && col <= f.LastCol) {
            hit = i;
            break;
        }
    }
    if (hit == 0) {
        gEd.reenter = true;
        return;
    }
    // The memo editor has already handled its key; any other key read in
    // the same poll as the press and not used goes to the next call.
    const std::string typed = gEd.memo ? std::string() : key;
    if (hit == c.st.Current) {
        const FieldInfo& f = c.Field(hit);
        if (gEd.editClass == kClassList) {
            key = "\r";
        } else if (gEd.editClass == kClassToggle) {
            key = " ";
        } else if (gEd.editClass != kClassButton) {
            c.st.CursorPos = static_cast<int16_t>(col - f.FirstCol + 1);
            gEd.firstKey = false;
        }
    } else {
        gEd.memo = false;
        c.SetCurrent(hit);
        key.clear();
    }
    if (c.Field(c.st.Current).FieldType == Button) {
        key = ButtonKey(c.Field(c.st.Current));
        ShowPressedButton(c.Field(c.st.Current));
    }
    if (key != typed) PushFront(typed);
}

}  // namespace

// ---- The editor ----------------------------------------------------------------

void EditForm(FieldStrings& strings, FieldTable& table, FormState& state,
              DisplayConfig& config, ActionCode& EditAction) {
    Call c{strings, table, state, config, EditAction};
    state.KeyCode = 0;
    if (!gEd.probed) {
        gEd.lastScanLine = Monochrome() ? 12 : 7;
        gEd.probed = true;
    }
    if (table.empty() || strings.empty()) return;
    if (state.PageStart < 0 || static_cast<size_t>(state.PageStart) >= table.size())
        state.PageStart = 0;

    if (EditAction < ActionCode::Redraw) {
        StartForm(strings, table, state);
        const StartedPage& page = LastStartedPage();
        gEd.lastField = page.LastField;
        gEd.leastRow = page.LeastRow;
        gEd.greatestRow = page.GreatestRow;
        gEd.mouseRowUnit = page.MouseRowUnit > 0 ? page.MouseRowUnit : 8;
        gEd.reenter = false;
        gEd.memo = false;
        state.ListOpen = 0;
        CloseHelp();
    }
    gEd.lastField = std::min(gEd.lastField, static_cast<int>(std::min(table.size(), strings.size())) - 1);
    if (gEd.lastField <= state.PageStart) return;  // a page without fields
    if (EditAction < ActionCode::Poll) {
        // A key the memo editor read ahead before the restart is read again.
        PushFront(gEd.memoKey);
        gEd.memoKey.clear();
        state.Previous = 0;
        EditAction = ActionCode::Poll;
        SetCursorShape(state);
    }

    // Entering the field the cursor has come to.
    if (state.Current != state.Previous || gEd.reenter) {
        if (EnterField(c)) return;
    }
    const int cur = state.Current;
    FieldInfo& field = c.Field(cur);

    // The input: the open choice list, the memo editor or a key and the mouse.
    std::string key;
    std::string held;  // memo: the key the memo editor handled in this call
    bool memoUnhandled = false;
    if (state.ListOpen != 0) {
        if (gEd.listAction == ActionCode::Open) Locate(gEd.listRow, gEd.listCol, 0);
        VertMenu(gEd.listEntries, gEd.listChoice, gEd.listWidth, gEd.listMaxRow, key,
                 gEd.listAction, config);
        state.MouseClicks = 0;
    } else if (gEd.memo) {
        held = gEd.memoKey;
        ActionCode memoAction = ActionCode::Poll;
        MemoEdit(gEd.memoLines, gEd.memoKey, memoAction, gEd.memoState);
        state.MouseClicks = gEd.memoState.Clicks;
        state.MouseRow = gEd.memoState.ClickRow;
        state.MouseCol = gEd.memoState.ClickCol;
        memoUnhandled = gEd.memoState.Unhandled != 0 && KeyCode(held) != Keys::F1 && !held.empty();
        if (memoUnhandled) gEd.reenter = true;
        key = held;
    } else {
        if (field.FieldType == Button)
            Locate(field.Row, field.FirstCol + (field.LastCol - field.FirstCol) / 2, 1);
        else
            Locate(field.Row, field.FirstCol + state.CursorPos - 1, 1);
        key = InKey();
        int status = 0, count = 0, x = 0, y = 0;
        MousePresses(1, status, count, x, y);
        state.MouseClicks = static_cast<int16_t>(count);
        if (count > 0) {
            state.MouseRow = static_cast<int16_t>(y / gEd.mouseRowUnit + 1);
            state.MouseCol = static_cast<int16_t>(x / 8 + 1);
        }
    }

    // A click on the form.
    if (state.MouseClicks != 0) MouseHit(c, key);

    // The key read, as a key code.
    state.KeyCode = static_cast<int16_t>(KeyCode(key));

    // Enter on a button gives the button's key.
    if (state.KeyCode == Keys::Enter && state.Current == state.Previous &&
        gEd.editClass == kClassButton && !gEd.memo && state.ListOpen == 0) {
        state.KeyCode = field.Extra;
        ShowPressedButton(field);
    }

    // The choice list is closed by Enter or Esc.
    if (state.ListOpen != 0 && (state.KeyCode == Keys::Enter || state.KeyCode == Keys::Esc)) {
        ActionCode closing = ActionCode::Close;
        std::string none;
        VertMenu(gEd.listEntries, gEd.listChoice, gEd.listWidth, gEd.listMaxRow, none, closing,
                 config);
        if (state.KeyCode == Keys::Enter) {
            std::string& text = c.Text(cur);
            const size_t width = text.size();
            std::string item = gEd.listChoice >= 1 &&
                                       static_cast<size_t>(gEd.listChoice) < gEd.listEntries.size()
                                   ? gEd.listEntries[static_cast<size_t>(gEd.listChoice)]
                                   : std::string();
            item.resize(width, ' ');
            text = item;
            ShowText(field, text);
            gEd.editClass = kClassText;
            state.Changed = -1;
        } else {
            state.KeyCode = 0;
        }
        state.ListOpen = 0;
        gEd.listEntries.clear();
        Locate(-1, -1, 1);
    }

    // The memo editor's keys.
    if (gEd.memo) {
        const int next = KeyCode(gEd.memoKey);
        const int lines = static_cast<int>(gEd.memoLines.size()) - 1;
        const bool leaves = next == Keys::Tab || next == Keys::ShiftTab || next == Keys::CtrlEnd ||
                            next == Keys::CtrlHome ||
                            (next == Keys::Down && gEd.memoState.Line >= lines) ||
                            (next == Keys::Up && gEd.memoState.Line <= 1);
        if (leaves && !memoUnhandled) {
            // The key that leaves the memo is not given to the memo editor:
            // it is dispatched now.
            gEd.memo = false;
            gEd.reenter = true;
            state.KeyCode = static_cast<int16_t>(next);
            gEd.memoKey.clear();
        } else {
            if (state.KeyCode != 0 && state.KeyCode != Keys::F1) CloseHelp();
            if (state.KeyCode == Keys::F1 && !gHelp.open) {
                const std::string& help = strings[static_cast<size_t>(cur)][kHelpText];
                if (!help.empty()) HelpBox(help);
            }
            if (memoUnhandled) {
                // The field is committed and entered afresh; the key read
                // meanwhile waits for the next call.
                PushFront(gEd.memoKey);
                gEd.memoKey.clear();
            }
        }
    }

    // A field's help box opened by F1 is closed by the next key, which does
    // nothing else (it is not typed into the field).
    if (state.KeyCode != 0 && gHelp.open && gHelp.fieldHelp && !gEd.memo && state.ListOpen == 0 &&
        state.Current == state.Previous) {
        CloseHelp();
        state.KeyCode = 0;
    }

    // The key dispatch.
    if (state.KeyCode != 0 && !gEd.memo && state.ListOpen == 0) {
        if (state.Current != state.Previous) {
            // The mouse moved to another field in this call: its key is only
            // handed back, the field is entered at the next call.
        } else if (!Dispatch(c)) {
            return;
        }
    }

    // The cursor inside the field.
    if (state.Current == state.Previous && !gEd.memo) MoveCursor(c);

    // Leaving the field.
    if (state.Current != state.Previous || gEd.reenter) {
        if (gEd.memo && state.Current != state.Previous) gEd.memo = false;
        if (!LeaveField(c)) return;
    }

    // Moving to another page.
    ChangePages(c);
}

ChoiceListTable& ChoiceLists() { return gChoiceLists; }

void SetPresetTexts(const FieldStrings& form, std::vector<std::pair<int, std::string>> fields) {
    gPresets.form = &form;
    gPresets.fields = std::move(fields);
}

bool OpenChoiceList(FieldStrings& strings, FieldTable& table, FormState& state) {
    const int cur = state.Current;
    if (!ValidIndex(table, strings, cur)) return false;
    int found = -1;
    for (size_t col = 0; col < gChoiceLists.size() && found < 0; ++col) {
        if (gChoiceLists[col].empty()) continue;
        const std::string& names = gChoiceLists[col][0];
        size_t from = 0;
        while (from <= names.size()) {
            size_t comma = names.find(',', from);
            std::string part = names.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            if (!TrimText(part).empty() && static_cast<int>(TextValue(part)) == cur) {
                found = static_cast<int>(col);
                break;
            }
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
    }
    if (found < 0) {
        state.Current = static_cast<int16_t>(cur + 1);
        return false;
    }
    const FieldInfo& f = table[static_cast<size_t>(cur)];
    const std::vector<std::string>& list = gChoiceLists[static_cast<size_t>(found)];
    gEd.listEntries.assign(1, std::string());
    int width = 1;
    gEd.listChoice = 1;
    const std::string& text = strings[static_cast<size_t>(cur)][kValueText];
    for (size_t r = 1; r < list.size() && !list[r].empty(); ++r) {
        gEd.listEntries.push_back(list[r]);
        width = std::max(width, static_cast<int>(list[r].size()));
        std::string padded = list[r];
        if (static_cast<int>(padded.size()) < f.StoreLength) padded.resize(static_cast<size_t>(f.StoreLength), ' ');
        if (padded == text) gEd.listChoice = static_cast<int>(gEd.listEntries.size()) - 1;
    }
    const int items = static_cast<int>(gEd.listEntries.size()) - 1;
    int col = f.LastCol + 1, row = f.Row;
    if (col > 80 - width - 5) {
        col = 80 - width - 5;
        row = f.Row + 1;
    }
    const int rows = ScreenRows();
    if (row > rows - 4) row = std::min(row, std::max(1, rows - items - 2));
    col = std::max(1, col);
    gEd.listWidth = width;
    gEd.listRow = row;
    gEd.listCol = col;
    gEd.listMaxRow = 0;
    gEd.listAction = ActionCode::Open;
    Locate(row, col, 0);
    state.ListOpen = -1;
    return true;
}

// ---- Help box ----------------------------------------------------------------

bool HelpBoxOpen() { return gHelp.open; }

void SetBlackAndWhite(bool on) { gHelp.blackAndWhite = on; }

void HelpBox(const std::string& text) {
    if (text.empty()) {
        if (!gHelp.open) return;
        RestoreBlock(gHelp.r1, gHelp.c1, gHelp.r2, gHelp.c2, gHelp.saved);
        gHelp.saved.clear();
        gHelp.text.clear();
        gHelp.open = false;
        gHelp.fieldHelp = false;
        return;
    }
    if (gHelp.open) return;

    const bool mono = gHelp.blackAndWhite || Monochrome();
    const int frameAttr = mono ? 0x70 : 0x31;
    const int textAttr = mono ? 0x70 : 0x30;

    // Break the text into at most four lines of at most 64 characters: at a
    // CR, else at the last blank before the limit, else at the limit.
    const size_t width = std::min<size_t>(text.size(), 64);
    std::vector<std::string> lines;
    std::string_view rest(text);
    while (!rest.empty() && lines.size() < 4) {
        size_t cr = rest.find('\r');
        if (cr != std::string_view::npos && cr <= width) {
            lines.emplace_back(rest.substr(0, cr));
            rest.remove_prefix(cr + 1);
            continue;
        }
        if (rest.size() <= width) {
            lines.emplace_back(rest);
            break;
        }
        size_t blank = rest.substr(0, width + 1).find_last_of(' ');
        if (blank != std::string_view::npos && blank > 0) {
            lines.emplace_back(rest.substr(0, blank));
            rest.remove_prefix(blank + 1);
        } else {
            lines.emplace_back(rest.substr(0, width));
            rest.remove_prefix(width);
        }
    }
    if (lines.empty()) lines.emplace_back();
    size_t longest = 0;
    for (const std::string& l : lines) longest = std::max(longest, l.size());

    const int rows = ScreenRows();
    const int count = static_cast<int>(lines.size());
    const int cursorRow = CursorRow();
    int top = cursorRow + 1;
    int bottom = top + count + 1;
    if (bottom >= rows) top = cursorRow + 1 - count - 4;
    if (top < 1) top = 1;
    bottom = top + count + 1;
    const int boxWidth = static_cast<int>(longest) + 2;
    const int left = std::max(1, 40 - boxWidth / 2);
    const int right = std::min(kScreenCols, left + boxWidth - 1);

    gHelp.r1 = top;
    gHelp.c1 = left;
    gHelp.r2 = std::min(rows, bottom + 1);
    gHelp.c2 = std::min(kScreenCols, right + 2);
    SaveBlock(gHelp.r1, gHelp.c1, gHelp.r2, gHelp.c2, gHelp.saved);
    gHelp.open = true;
    gHelp.text = text;

    MouseHide();
    DrawBox(top, left, bottom, right, 1, frameAttr);
    for (int i = 0; i < count; ++i) {
        std::string line = lines[static_cast<size_t>(i)];
        line.resize(longest, ' ');
        PrintAt(line, top + 1 + i, left + 1, textAttr);
    }
    if (right + 1 <= kScreenCols)
        PaintBlock(top + 1, right + 1, bottom, std::min(kScreenCols, right + 2), 8);
    if (bottom + 1 <= rows) PaintBlock(bottom + 1, left + 2, bottom + 1, std::min(kScreenCols, right + 2), 8);
    MouseShow();
}

// ---- Pressed button ------------------------------------------------------------

void ShowPressedButton(const FieldInfo& field) {
    const int row = field.Row, c1 = field.FirstCol, c2 = field.LastCol;
    if (row < 1 || row > ScreenRows() || c1 < 1 || c2 < c1 || c2 > kScreenCols) return;
    CellBuffer saved;
    SaveBlock(row, c1, row, c2, saved);
    CellBuffer pressed = saved;
    for (uint16_t& cell : pressed) {
        const int ch = cell & 0xFF;
        const int attr = cell >> 8;
        int fg = attr & 15, bg = (attr >> 4) & 7;
        int out;
        if (ch == 221) {
            out = (attr & 0xF0) | (fg <= 8 ? 15 : fg);
        } else if (ch == 222) {
            out = (attr & 0xF0) | (fg > 8 ? 8 : fg);
        } else {
            if (fg > 7) fg -= 7;
            out = ((fg * 16) + bg) & 0xFF;
        }
        cell = static_cast<uint16_t>(ch | (out << 8));
    }
    RestoreBlock(row, c1, row, c2, pressed);
    // The screen is shown on a poll (at most about 60 times a second), and
    // the mouse buttons are only read on one: poll while waiting.
    SleepMs(17);
    PeekKey();
    WaitTicks(2);
    for (int guard = 0; guard < 100000; ++guard) {
        PeekKey();
        int x = 0, y = 0, buttons = 0;
        MouseState(x, y, buttons);
        if ((buttons & 7) == 0) break;
        WaitTicks(1);
    }
    RestoreBlock(row, c1, row, c2, saved);
}
