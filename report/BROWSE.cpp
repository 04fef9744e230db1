// The browse table (see BROWSE.h) and the run loop's stage that shows it.
#include "BROWSE.h"

#include <algorithm>

#include "KEYBOARD.h"
#include "RPTRUN.h"
#include "SCREEN.h"
#include "SETTINGS.h"
#include "STAGES.h"
#include "TEXTLIB.h"
#include "TIMING.h"

namespace {

constexpr int kVisibleRows = 21;
// Choice-number columns beyond this many get no list; ColumnText shows the word "Choice" in them
// instead.
constexpr int kChoiceLists = 5;
constexpr int kFrameAttr = 75, kRowAttr = 30;
// Seconds without a key press before BrowseRecords formats two more rows, so that formatting does
// not hold up a user who is scrolling.
constexpr double kIdlePause = 0.05;
// Related columns have no field of their own: a blank column this wide.
constexpr int kRelatedWidth = 8;
const char* const kHelpLine =
    "  Use:   Home  End  PgUp  PgDn  Arrows  Ctrl-Arrows  Shift-Arrows  Esc to quit  ";

constexpr char kBarV = '\xB3', kDoubleV = '\xBA', kLineH = '\xC4';

// Second character of a two-character key string whose first character is zero; Key() drops other
// strings except "4" and "6".
enum Scan { Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81, CtrlLeft = 115,
            CtrlRight = 116 };

// position is 1-based. Characters that would land past the end of line are dropped, so a table
// line keeps its length whatever is written into it.
void Put(std::string& line, int position, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        size_t at = static_cast<size_t>(position - 1) + i;
        if (at < line.size()) line[at] = text[i];
    }
}

// Positions past the end of bytes come back as blanks, so the separators the caller adds stay in
// their places even for a short field.
std::string Digits(std::string_view bytes, size_t from, size_t count) {
    std::string s;
    for (size_t i = from; i < from + count; ++i) s += i < bytes.size() ? bytes[i] : ' ';
    return s;
}

// Gives the cell's text without cutting it to the column: BrowseRow limits it and overwrites what
// runs over. A related column (field 0) is blank.
std::string ColumnText(const BrowseTable& table, const BrowseColumn& c, const LayoutSet& set) {
    if (c.field == 0) return "";
    std::string_view b = FieldBytes(set, c.field);
    switch (c.type) {
        case FieldKind::Integer:
        case FieldKind::Single:
        case FieldKind::Double: {
            std::string number = c.type == FieldKind::Integer ? NumberText(Int16At(b))
                                 : c.type == FieldKind::Single ? NumberTextSingle(SingleAt(b))
                                                               : NumberText(DoubleAt(b));
            // The mask is empty only when the layout gives negative decimals; such numbers take
            // the free format below.
            if (!c.mask.empty()) return FormatNumber(c.mask, number);
            // Free format: the number's own text, right-aligned.
            std::string t = TrimText(number);
            return t.size() >= static_cast<size_t>(c.width) ? t : std::string(static_cast<size_t>(c.width) - t.size(), ' ') + t;
        }
        case FieldKind::Date: {
            int days = Int16At(b);
            // Day numbers of -32764 and below stand for "no date" and show the empty date form.
            return days > -32764 ? DaysToDate(days) : "  -  -19  ";
        }
        case FieldKind::Phone:
            return "(" + Digits(b, 0, 3) + ") " + Digits(b, 3, 3) + "-" + Digits(b, 6, 4);
        case FieldKind::SocialSecurity:
            return Digits(b, 0, 3) + "-" + Digits(b, 3, 2) + "-" + Digits(b, 5, 4);
        case FieldKind::Zip: {
            // The hyphen appears only when the last four places are not all blank, so a five-digit
            // code is shown alone.
            std::string last = Digits(b, 5, 4);
            return Digits(b, 0, 5) + (last == "    " ? "" : "-" + last);
        }
        case FieldKind::ChoiceNumber: {
            if (c.choiceList < 0) return std::string("Choice").substr(0, static_cast<size_t>(c.width));
            const std::vector<std::string>& list = table.choiceLists[static_cast<size_t>(c.choiceList)];
            int k = Int16At(b);
            // Entry 0 of the list is unused, so valid numbers run from 1 to size - 1. An unset or
            // outdated number shows a blank cell rather than reading outside the list.
            if (k < 1 || static_cast<size_t>(k) >= list.size()) return "";
            return list[static_cast<size_t>(k)];
        }
        default:
            return std::string(b);
    }
}

// The state of one table on the screen.
struct Browser {
    const BrowseTable& table;
    const MatchList& matches;
    LayoutSet& set;
    // n is the number of matches and visible the rows in use on the screen, the smaller of n and
    // kVisibleRows.
    int n = 0, visible = 0;
    // first is the match number on the top row and h the 1-based character of the table line at
    // the left screen edge.
    int first = 1, h = 1;
    // Decides how rows is indexed. It is set once before the first row is formatted and must not
    // change afterwards, since rows and formatted are sized for it.
    bool allRows = true;
    std::vector<std::string> rows;    // all rows: rows[i] record i + 1; window: rows[i] record first + i
    std::vector<bool> formatted;
    int pending = 0;                  // rows still to format

    Browser(const BrowseTable& t, const MatchList& m, LayoutSet& s) : table(t), matches(m), set(s) {}

    // The furthest right h may go: the last column then begins at the left screen edge. A table
    // without columns stays at 1.
    int LastStart() const { return table.columns.empty() ? 1 : table.columns.back().start; }

    std::string Format(int position) {
        // Matches are numbered from 1, because element 0 of the list holds their count. A record
        // that cannot be read still takes its row, as an empty one, so row numbers and match
        // numbers stay in step.
        if (!ReadSetRecord(set, matches[static_cast<size_t>(position)])) return table.emptyRow;
        return BrowseRow(table, set);
    }
    // Starts formatting the window from record first on again.
    void NewWindow() {
        // Used in window mode only, where rows has exactly visible slots; pending = visible
        // therefore matches the number of flags cleared here.
        std::fill(formatted.begin(), formatted.end(), false);
        std::fill(rows.begin(), rows.end(), std::string());
        pending = visible;
    }
    // Formats the next two rows that are missing.
    void FormatSome() {
        // Two rows per call keep the wait between two keyboard checks short. The search starts at
        // the top each time, so rows fill from the top down.
        for (int done = 0; done < 2 && pending > 0; ++done) {
            size_t i = 0;
            while (i < formatted.size() && formatted[i]) ++i;
            if (i == formatted.size()) {
                pending = 0;
                break;
            }
            // In window mode slot i belongs to match first + i: with first = 40, slot 2 holds
            // match 42. With all rows kept, slot 2 is match 3.
            rows[i] = Format(allRows ? static_cast<int>(i) + 1 : first + static_cast<int>(i));
            formatted[i] = true;
            --pending;
        }
        // Once each row is held as text, no record is read again and the file can go. In window
        // mode it must stay open, because scrolling reads records.
        if (allRows && pending == 0) CloseReportDataFile(set.file);
    }
    void Redraw() {
        std::vector<std::string> frame = {table.titleLine, table.topBorder};
        Locate(1, 1);
        PrintLinesOnPage(frame, 2, h, 80, kFrameAttr, 0);
        std::vector<std::string> lines;
        for (int i = 0; i < kVisibleRows; ++i) {
            if (i >= visible) {
                // With fewer matches than screen rows, the rest is filled with empty framed rows
                // so the side borders reach the bottom line.
                lines.push_back(table.emptyRow);
                continue;
            }
            size_t at = allRows ? static_cast<size_t>(first - 1 + i) : static_cast<size_t>(i);
            // A row not formatted yet is an empty string here and appears at a later redraw, once
            // FormatSome has reached it.
            lines.push_back(at < rows.size() ? rows[at] : std::string());
        }
        Locate(3, 1);
        PrintLinesOnPage(lines, kVisibleRows, h, 80, kRowAttr, 0);
        std::vector<std::string> bottom = {table.bottomBorder};
        Locate(24, 1);
        PrintLinesOnPage(bottom, 1, h, 80, kFrameAttr, 0);
    }
    // Scrolling by one line shifts rows but not the formatted flags. That is only correct while
    // each flag is set, so Up and Down wait in window mode until nothing is pending.
    bool WindowComplete() const { return allRows || pending == 0; }

    void Key(const std::string& key) {
        // The largest useful value of first, which puts the last match on the bottom row: 100
        // matches and 21 rows give 80.
        const int last = n - visible + 1;
        // With Shift held, the left and right arrows of the numeric keypad arrive as the digits 4
        // and 6; they jump to the left edge and to the last column.
        if (key == "4") h = 1;
        if (key == "6") h = LastStart();
        if (key.size() != 2 || key[0] != '\0') return;
        int oldFirst = first;
        switch (static_cast<unsigned char>(key[1])) {
            case Home:
                // Home goes to the first match; pressed again there, it also returns to the left
                // edge. End works the same way towards the last match and the last column.
                if (first == 1) h = 1;
                first = 1;
                break;
            case End:
                if (first + visible - 1 >= n) h = LastStart();
                first = last;
                break;
            case PgUp:
                if (allRows || first > 1) first = std::max(1, first - visible);
                break;
            case PgDn:
                if (allRows) {
                    first += visible;
                    // Stops at the last full screen. With 50 matches and 21 rows, paging goes 1,
                    // 22, then 43, which is pulled back to 30.
                    if (first + visible - 1 > n) first = last;
                } else if (first + visible <= n) {
                    first += visible;
                    if (first + visible >= n) first = last;
                }
                break;
            case Up:
                if (allRows) {
                    first = std::max(1, first - 1);
                } else if (WindowComplete() && first > 1) {
                    --first;
                    // Only the new top row is read; the others move down and the bottom one is
                    // dropped, which keeps rows at its size. The return skips NewWindow, which
                    // would discard them all.
                    rows.insert(rows.begin(), Format(first));
                    rows.pop_back();
                    return;
                }
                break;
            case Down:
                if (allRows) {
                    ++first;
                    if (first + visible > n) first = last;
                } else if (WindowComplete() && first + visible <= n) {
                    ++first;
                    rows.erase(rows.begin());
                    // first has already been raised, so first + visible - 1 is the match that just
                    // came into view at the bottom.
                    rows.push_back(Format(first + visible - 1));
                    return;
                }
                break;
            case Left: h = std::max(1, h - 1); break;
            case Right: h = std::min(h + 1, LastStart()); break;
            case CtrlLeft: {
                int to = 1;
                // Columns are in ascending order of start, so the last hit is the nearest one to
                // the left. With starts 1, 14 and 30 and h = 20 this gives 14.
                for (const BrowseColumn& c : table.columns)
                    if (c.start < h) to = c.start;
                h = to;
                break;
            }
            case CtrlRight:
                for (const BrowseColumn& c : table.columns)
                    if (c.start > h) {
                        h = c.start;
                        break;
                    }
                break;
            default: break;
        }
        // Reached by jumps such as Home or PgDn, after which no kept row can be relied on. Moving
        // sideways leaves first alone and needs no reading, since rows hold whole table lines.
        if (!allRows && first != oldFirst) NewWindow();
    }
};

[[noreturn]] void ChoicesFileMissing(const std::string& name) {
    Print("I can't find the choices file: " + name + "\r\n");
    Print("Press any key to bail out and try again ");
    WaitKey();
    EndRunWithoutClosingLine();
}

}  // namespace

BrowseTable BuildBrowseTable(const Layout& layout, const std::vector<int>& columnList) {
    BrowseTable t;
    // Related columns at the end of the list are dropped altogether; those between data columns
    // stay as blank columns.
    size_t used = columnList.size();
    while (used > 0 && columnList[used - 1] == 0) --used;
    int start = 1;
    std::vector<std::string> titles;
    for (size_t i = 0; i < used; ++i) {
        BrowseColumn c;
        c.field = columnList[i] >= 1 && columnList[i] <= layout.FieldCount ? columnList[i] : 0;
        std::string name;
        if (c.field == 0) {
            c.width = kRelatedWidth;
        } else {
            const LayoutField& f = layout.fields[static_cast<size_t>(c.field)];
            // At least one character, even when the layout's columns are reversed, because the
            // width sizes strings further down.
            c.width = std::max(1, f.LastCol - f.FirstCol + 1);
            std::string missing;
            c.type = f.FieldType == FieldKind::Money ? FieldKind::Double
                     : f.FieldType == FieldKind::Indirect ? IndirectType(f, missing)
                                                          : f.FieldType;
            // An Indirect field can lead to a Money field, so the conversion is needed again after
            // the link is resolved.
            if (c.type == FieldKind::Money) c.type = FieldKind::Double;
            c.decimals = f.Decimals;
            if (c.type == FieldKind::Integer || c.type == FieldKind::Single || c.type == FieldKind::Double) {
                // Place of the decimal point in the mask: width 8 with 2 decimals gives 6 and the
                // mask "#####.##". If the decimals leave no room for a point, the mask stays all
                // digits.
                int point = c.width - c.decimals;
                if (c.decimals >= 0) {
                    c.mask.assign(static_cast<size_t>(c.width), '#');
                    if (c.decimals != 0 && point >= 1 && point <= c.width) c.mask[static_cast<size_t>(point - 1)] = '.';
                }
            }
            if (c.type == FieldKind::ChoiceNumber && t.choiceForms.size() < kChoiceLists) {
                c.choiceList = static_cast<int>(t.choiceForms.size());
                // For a choice-number field, Picture holds the base name of the choices file;
                // LoadBrowseChoices adds the extensions.
                t.choiceForms.push_back(RTrimText(f.Picture));
            }
            name = RTrimText(f.FieldName);
        }
        c.start = start;
        // The three extra characters are a blank on each side and the bar. A first column of width
        // 10 has its text at 3 to 12 and a bar at 14, and the next column starts on that bar.
        start += c.width + 3;
        t.columns.push_back(c);
        std::string title(static_cast<size_t>(c.width) + 2, ' ');
        // Centres the name over the column and its two blanks: a 4-letter name over width 10
        // begins at place 5 of 12. A longer name is cut.
        if (static_cast<int>(name.size()) < c.width + 2)
            Put(title, (c.width - static_cast<int>(name.size()) + 2) / 2 + 1, name);
        else
            title = name.substr(0, static_cast<size_t>(c.width) + 2);
        titles.push_back(title);
    }
    // start now points at the bar after the last column, which is the right edge of the frame.
    // Without columns it is 1, so the border strings below are never empty.
    t.width = start;
    const int x = t.width;
    t.titleLine.assign(static_cast<size_t>(x), ' ');
    t.topBorder.assign(static_cast<size_t>(x), kLineH);
    t.bottomBorder.assign(static_cast<size_t>(x), kLineH);
    t.emptyRow.assign(static_cast<size_t>(x), ' ');
    t.topBorder[0] = '\xD6';
    t.bottomBorder[0] = '\xD3';
    t.emptyRow[0] = kDoubleV;
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const BrowseColumn& c = t.columns[i];
        Put(t.titleLine, c.start + 1, titles[i]);
        Put(t.topBorder, c.start + c.width + 3, "\xC2");
        Put(t.bottomBorder, c.start + c.width + 3, "\xC1");
        Put(t.emptyRow, c.start + c.width + 3, std::string(1, kBarV));
    }
    // Must follow the loop, which put an ordinary junction at this same place for the last column.
    t.topBorder[static_cast<size_t>(x - 1)] = '\xB7';
    t.bottomBorder[static_cast<size_t>(x - 1)] = '\xBD';
    t.emptyRow[static_cast<size_t>(x - 1)] = kDoubleV;
    return t;
}

bool LoadBrowseChoices(BrowseTable& table, const Layout& layout, const std::string& dataFileName,
                       std::string& missing) {
    std::string dir = DirectoryPart(TrimText(dataFileName));
    // Sized before loading, so that a column's choiceList is a valid index from here on.
    table.choiceLists.assign(table.choiceForms.size(), {});
    for (const BrowseColumn& c : table.columns) {
        if (c.choiceList < 0) continue;
        const std::string base = dir + table.choiceForms[static_cast<size_t>(c.choiceList)];
        LayoutSet choices;
        if (!ReadLayoutFile(base + ".AFF", choices.layout)) {
            missing = base + ".AFF";
            return false;
        }
        if (!OpenRecordFile(base + ".DB", choices)) {
            missing = base + ".DB";
            return false;
        }
        std::vector<std::string> list =
            LoadChoiceList(choices, layout.fields[static_cast<size_t>(c.field)].LinkField);
        // Closed before the next column's file is opened, so the loop holds one choices file open
        // at a time.
        CloseReportDataFile(choices.file);
        for (std::string& s : list) s = s.substr(0, std::min(s.size(), static_cast<size_t>(c.width)));
        table.choiceLists[static_cast<size_t>(c.choiceList)] = std::move(list);
    }
    return true;
}

std::string BrowseRow(const BrowseTable& table, const LayoutSet& set) {
    const int x = table.width;
    std::string line(static_cast<size_t>(x), ' ');
    line[0] = kDoubleV;
    line[static_cast<size_t>(x - 1)] = kDoubleV;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const BrowseColumn& c = table.columns[i];
        std::string text = ColumnText(table, c, set);
        // A long text runs on until the next column overwrites it; the
        // frame's right edge stays.
        size_t room = static_cast<size_t>(x - 1 - (c.start + 1));
        // Text begins one blank after the bar, and room counts the places from there up to the
        // character before the right edge.
        Put(line, c.start + 2, text.substr(0, std::min(text.size(), room)));
        // Overwrites what ran past the column's width. After the last column there is no
        // separator, as the frame's edge stands there.
        if (i + 1 < table.columns.size()) Put(line, c.start + c.width + 2, std::string(" ") + kBarV);
    }
    return line;
}

void BrowseRecords(const std::string& dataFileName, const std::vector<int>& columnList, const MatchList& matches,
                   const Layout& layout) {
    BrowseTable table = BuildBrowseTable(layout, columnList);
    std::string missing;
    // Done before the data file is opened and the screen cleared, so the message appears on the
    // old screen.
    if (!LoadBrowseChoices(table, layout, dataFileName, missing)) ChoicesFileMissing(missing);

    LayoutSet set;
    set.layout = layout;
    std::string file = DataFileNameOf(dataFileName);
    if (!OpenRecordFile(file, set)) ShowFileNotFound(file);
    Cls();
    Browser b(table, matches, set);
    b.n = matches[0];
    b.visible = std::min(kVisibleRows, b.n);
    // Estimates width + 6 bytes per row and keeps 2000 in reserve: 1000 matches of width 80 need
    // more than 88000 free. Otherwise only the visible rows get slots.
    b.allRows = FreeStringSpace() - 2000 > static_cast<long>(b.n) * (table.width + 6);
    size_t slots = static_cast<size_t>(b.allRows ? b.n : b.visible);
    b.rows.assign(slots, std::string());
    b.formatted.assign(slots, false);
    b.pending = static_cast<int>(slots);
    PrintAt(kHelpLine, 25, 1, kFrameAttr);
    Locate(25, 1, 0);

    // Shows the frame and the first two rows at once; the loop below supplies the rest while no
    // key is pressed.
    b.FormatSome();
    b.Redraw();
    double lastRedraw = TimerSeconds();
    while (true) {
        std::string key = InKey();
        // The keyboard was idle long enough since the last redraw (a key
        // that ends the pause comes after the two rows of it).
        double now = TimerSeconds();
        // Otherwise the difference would be negative and the remaining rows would not be formatted
        // until the clock caught up.
        if (now < lastRedraw) lastRedraw = now;  // the clock passed midnight
        if (b.pending > 0 && now - lastRedraw > kIdlePause) {
            b.FormatSome();
            b.Redraw();
            lastRedraw = TimerSeconds();
        }
        if (key.empty()) continue;
        if (key == "\x1B") break;
        b.Key(key);
        b.Redraw();
        lastRedraw = TimerSeconds();
    }
    // Needed for window mode and for leaving before all rows were formatted; in both cases the
    // file is still open.
    CloseReportDataFile(set.file);
}

void BrowseStage(RunState&, JobPass& pass) {
    Layout layout;
    if (!ReadLayout(pass.def->DataFileName, layout)) ShowFileNotFound(LayoutFileName(pass.def->DataFileName));
    // The data columns of the field entries, as the column set-up found
    // them (0 for a related column).
    std::vector<int> columnList;
    for (const ReportColumn& c : pass.columns.columns) columnList.push_back(c.field);
    BrowseRecords(pass.def->DataFileName, columnList, pass.matches, layout);
}
