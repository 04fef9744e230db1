// Screen tests of the form editor: small forms built here are written as
// form files, the test driver runs EditForm over them on the headless
// console with a key script, and its log (one line per call), the final
// field texts, the record buffer and the snapshots are checked.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../support/TESTKIT.h"
#include "FORMTYPES.h"
#include "TEXTLIB.h"

namespace fs = std::filesystem;
using namespace FieldTypes;

namespace {

// ---- Forms built in the tests ---------------------------------------------------

struct Field {
    int type = Text;
    std::string name;
    int row = 0, first = 0, last = 0;
    int store = 0;
    std::string picture;
    int decimals = 0;
    int protect = 0;
    int extra = 0;
    double min = 0, max = 0;
    std::string help, formula;

    Field& Protect(int p) { protect = p; return *this; }
    Field& Limits(double lo, double hi) { min = lo; max = hi; return *this; }
    Field& Help(std::string h) { help = std::move(h); return *this; }
    Field& Picture(std::string p) { picture = std::move(p); return *this; }
    Field& Extra(int e) { extra = e; return *this; }
};

int StoreOf(int type, int width) {
    switch (type) {
        case Integer: case Date: case DateDMY: return 2;
        case Single: case Long: case Memo: return 4;
        case Double: case Money: return 8;
        case Phone: return 10;
        case SocialSecurity: case Zip: return 9;
        case Button: return 0;
        default: return width;
    }
}

Field F(int type, std::string name, int row, int col, int width) {
    Field f;
    f.type = type;
    f.name = std::move(name);
    f.row = row;
    f.first = col;
    f.last = col + width - 1;
    f.store = StoreOf(type, width);
    if (type == Integer || type == Date) f.Limits(-32766, 32767);
    return f;
}

void WriteForm(const fs::path& path, const std::vector<Field>& fields) {
    std::string bytes;
    FieldInfo header{};
    header.Position = static_cast<int16_t>(fields.size());
    bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
    bool formulas = false;
    for (const Field& f : fields) {
        FieldInfo info{};
        info.Row = static_cast<int16_t>(f.row);
        info.FirstCol = static_cast<int16_t>(f.first);
        info.LastCol = static_cast<int16_t>(f.last);
        info.StoreLength = static_cast<int16_t>(f.store);
        info.FieldType = static_cast<int16_t>(f.type);
        SetFieldText8(info.Picture, f.picture);
        SetFieldText8(info.FieldName, f.name);
        SetFieldText8(info.Currency, "");
        info.Decimals = static_cast<int16_t>(f.decimals);
        info.Protect = static_cast<int16_t>(f.protect);
        info.Extra = static_cast<int16_t>(f.extra);
        info.MinValue = f.min;
        info.MaxValue = f.max;
        bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
        formulas = formulas || !f.formula.empty();
    }
    bytes += 'H';
    for (const Field& f : fields) bytes += f.help + "\r\n";
    if (formulas) {
        bytes += 'F';
        for (const Field& f : fields) bytes += f.formula + "\r\n";
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

// ---- Running the driver -------------------------------------------------------------

using Call = std::map<std::string, std::string>;

struct Snap {
    int cursorRow = 0, cursorCol = 0;
    std::vector<std::string> rows;   // UTF-8 text
    std::vector<std::string> attrs;  // 160 hex digits per row
    int Attr(int row, int col) const {
        return std::stoi(attrs[row - 1].substr((col - 1) * 2, 2), nullptr, 16);
    }
};

struct Result {
    int status = -1;
    std::vector<Call> calls;
    std::map<int, std::string> values;
    std::string buffer;  // hexadecimal
    std::vector<Snap> snaps;
    std::string log;

    std::vector<int> Keys() const {
        std::vector<int> keys;
        for (const Call& c : calls)
            if (c.at("key") != "0") keys.push_back(std::stoi(c.at("key")));
        return keys;
    }
    // The fields entered, in order: Previous names the field entered at the
    // start of a call (a call enters, reads one key and may already move on).
    std::vector<int> Entered() const {
        std::vector<int> out;
        for (const Call& c : calls) {
            int prev = std::stoi(c.at("prev"));
            if (prev != 0 && (out.empty() || out.back() != prev)) out.push_back(prev);
        }
        return out;
    }
    // The first call after which field `cur` was current with these words.
    const Call* Find(const std::map<std::string, std::string>& want) const {
        for (const Call& c : calls) {
            bool ok = true;
            for (const auto& [k, v] : want) ok = ok && c.count(k) && c.at(k) == v;
            if (ok) return &c;
        }
        return nullptr;
    }
};

using testkit::BinDir;
using testkit::Quote;

using testkit::ReadFile;

std::vector<Snap> ParseSnaps(const std::string& text) {
    std::vector<Snap> snaps;
    for (const testkit::Snap& t : testkit::ParseSnaps(text))
        snaps.push_back({t.cursorRow, t.cursorCol, t.text, t.attrText});
    return snaps;
}

struct Session {
    fs::path dir;
    std::vector<std::string> args;
    std::string now = "1995-06-15T10:00:00";  // the clock the driver runs under

    Session() {
        char tmpl[] = "/tmp/vosk-formedit-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~Session() {
        // FORMEDIT_KEEP=1 keeps the forms, scripts, logs and snapshots.
        if (std::getenv("FORMEDIT_KEEP") != nullptr) {
            std::fprintf(stderr, "kept %s\n", dir.c_str());
            return;
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    Result Go(const std::vector<std::vector<Field>>& pages, const std::string& script) {
        std::string cmd = "cd " + Quote(dir.string()) +
                          " && VOSK_CONSOLE=headless VOSK_KEYS=keys.txt VOSK_SCREEN=snaps.txt"
                          " VOSK_NOW=" + now + " " +
                          Quote(BinDir() + "/formedit_driver") + " --log log.txt";
        for (size_t p = 0; p < pages.size(); ++p) {
            std::string name = "PAGE" + std::to_string(p + 1) + ".Frm";
            WriteForm(dir / name, pages[p]);
            cmd += " --form " + name;
        }
        for (const std::string& a : args) cmd += " " + Quote(a);
        std::ofstream(dir / "keys.txt") << script;
        // A form editor that loops instead of waiting for keys is killed
        // after a while, so that such a fault fails the test.
        int raw = std::system(("timeout -s KILL 20 sh -c " + Quote(cmd) + " >out.txt 2>&1").c_str());
        Result r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        if (r.status == 128 + SIGKILL) {
            r.log = "killed after 20 s";
            return r;
        }
        r.log = ReadFile(dir / "log.txt");
        std::istringstream in(r.log);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("call ", 0) == 0) {
                Call c;
                size_t t = line.find(" text=");
                c["text"] = t == std::string::npos ? "" : line.substr(t + 6);
                std::istringstream words(line.substr(5, t - 5));
                std::string w;
                while (words >> w) {
                    size_t eq = w.find('=');
                    c[w.substr(0, eq)] = w.substr(eq + 1);
                }
                r.calls.push_back(c);
            } else if (line.rfind("value ", 0) == 0) {
                size_t eq = line.find('=');
                r.values[std::stoi(line.substr(6, eq - 6))] = line.substr(eq + 1);
            } else if (line.rfind("buffer=", 0) == 0) {
                r.buffer = line.substr(7);
            }
        }
        r.snaps = ParseSnaps(ReadFile(dir / "snaps.txt"));
        return r;
    }
};

Result RunForm(const std::vector<Field>& fields, const std::string& script,
               std::vector<std::string> args = {}) {
    Session run;
    run.args = std::move(args);
    return run.Go({fields}, script);
}

std::string HexWord(int v) {
    char s[8];
    std::snprintf(s, sizeof s, "%02X%02X", v & 0xFF, (v >> 8) & 0xFF);
    return s;
}

// Column (1-based, counted in characters) where needle starts in a UTF-8 row.
int ColumnOf(const std::string& row, const std::string& needle) {
    size_t at = row.find(needle);
    if (at == std::string::npos) return 0;
    int col = 1;
    for (size_t i = 0; i < at; ++i)
        if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++col;
    return col;
}

bool ScreenHas(const Snap& s, const std::string& text) {
    for (const std::string& row : s.rows)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

const std::string kArrow = "\u2500\u2500\u2500\u25BA";  // three 196 and a 16

// ---- Templates and the cursor ----------------------------------------------------------

TEST(FormEdit, DateDigitsSkipDashesAndCentury) {
    Result r = RunForm({F(Date, "DUE", 3, 20, 10), F(Text, "NOTE", 5, 20, 10)},
                       "123195{Snap}{Esc}");
    ASSERT_EQ(r.status, 0) << r.log;
    // The cursor after each digit: the dashes and the preset "19" are skipped,
    // and the last digit moves on to the next field.
    std::vector<std::string> positions;
    for (const Call& c : r.calls)
        if (c.at("key") != "0" && c.at("key") != "27") positions.push_back(c.at("cur") + ":" + c.at("pos"));
    EXPECT_EQ(positions, (std::vector<std::string>{"1:2", "1:4", "1:5", "1:9", "1:10", "2:1"}));
    EXPECT_EQ(r.values[1], "12-31-1995");
    EXPECT_EQ(r.buffer.substr(0, 4), HexWord(DateToDays("12-31-1995")));
    ASSERT_FALSE(r.snaps.empty());
    EXPECT_EQ(ColumnOf(r.snaps[0].rows[2], "12-31-1995"), 20);
    EXPECT_EQ(r.snaps[0].cursorRow, 5);
}

// In 2026 an empty date shows the preset century "20"; the year's last two
// digits typed after it set the century by the date window, and a century
// the user went back and typed is kept.
TEST(FormEdit, TwoDigitYearsTypedTodayGetTheirCentury) {
    struct Case {
        int type;
        const char* keys;
        const char* shown;
        const char* asMonthDayYear;  // the date stored
    } cases[] = {
        {Date, "123195", "12-31-1995", "12-31-1995"},
        {Date, "123126", "12-31-2026", "12-31-2026"},
        {Date, "123146", "12-31-2046", "12-31-2046"},
        {Date, "123147", "12-31-1947", "12-31-1947"},
        {Date, "1231{Left}{Left}1926", "12-31-1926", "12-31-1926"},
        // The century typed first, then the year: kept as typed.
        {Date, "1231{Left}{Left}19{Left}{Left}{Left}{Left}{Right}{Right}26", "12-31-1926",
         "12-31-1926"},
        {DateDMY, "311295", "31-12-1995", "12-31-1995"},
        {DateDMY, "311226", "31-12-2026", "12-31-2026"},
        {DateDMY, "3112{Left}{Left}1926", "31-12-1926", "12-31-1926"},
    };
    for (const Case& c : cases) {
        Field date = F(c.type, "DUE", 3, 20, 10);
        date.Limits(-32766, 32767);
        Session run;
        run.now = "2026-12-20T10:00:00";
        Result r = run.Go({{date, F(Text, "NOTE", 5, 20, 10)}}, std::string("{Snap}") + c.keys + "{Snap}{Esc}");
        ASSERT_EQ(r.status, 0) << c.keys << "\n" << r.log;
        EXPECT_EQ(r.values[1], c.shown) << c.keys;
        EXPECT_EQ(r.buffer.substr(0, 4), HexWord(DateToDays(c.asMonthDayYear))) << c.keys;
        ASSERT_EQ(r.snaps.size(), 2u) << c.keys;
        EXPECT_EQ(ColumnOf(r.snaps[0].rows[2], "  -  -20  "), 20) << c.keys;
        EXPECT_EQ(ColumnOf(r.snaps[1].rows[2], c.shown), 20) << c.keys;
    }
}

TEST(FormEdit, PhoneStartsOnSecondPositionAndHomeStepsOut) {
    Result r = RunForm({F(Text, "NAME", 3, 20, 10), F(Phone, "PHONE", 5, 20, 14)},
                       "{Tab}{Snap}{Home}{Snap}{Esc}");
    ASSERT_EQ(r.status, 0) << r.log;
    ASSERT_NE(r.Find({{"cur", "2"}, {"prev", "2"}}), nullptr);
    EXPECT_EQ(r.Find({{"cur", "2"}, {"prev", "2"}})->at("pos"), "2");
    ASSERT_GE(r.snaps.size(), 2u);
    EXPECT_EQ(r.snaps[0].cursorRow, 5);
    EXPECT_EQ(r.snaps[0].cursorCol, 21);
    // Home goes onto the "(" and, stepping over it, out to the field before.
    EXPECT_EQ(r.Entered(), (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(r.snaps[1].cursorRow, 3);
    EXPECT_EQ(r.snaps[1].cursorCol, 20);
    EXPECT_EQ(r.values[2], "(   )    -    ");
}

TEST(FormEdit, NumberIsReplacedByTypingButEditedInPlaceAfterAnArrow) {
    struct Case {
        const char* keys;
        int stored;
    } cases[] = {
        {"7{Esc}", 7},            // the first key clears the shown 1,234
        {"{End}5{Esc}", 1235},    // after a cursor key the digit overwrites in place
        {"{Right}{Right}9{Esc}", 19234},
    };
    for (const Case& c : cases) {
        Field amount = F(Integer, "AMOUNT", 3, 20, 6);
        Result r = RunForm({amount}, c.keys, {"--value", "1=1234"});
        ASSERT_EQ(r.status, 0) << c.keys << "\n" << r.log;
        EXPECT_EQ(r.buffer, HexWord(c.stored)) << c.keys;
    }
    // The value shows as the form writes numbers, with its separator.
    Result shown = RunForm({F(Integer, "AMOUNT", 3, 20, 6)}, "{Snap}{Esc}", {"--value", "1=1234"});
    ASSERT_FALSE(shown.snaps.empty());
    EXPECT_EQ(ColumnOf(shown.snaps[0].rows[2], " 1,234"), 20);
}

TEST(FormEdit, InsertModeInDateKeepsTheDash) {
    Result r = RunForm({F(Date, "DUE", 3, 20, 10), F(Text, "NOTE", 5, 20, 10)},
                       "{Ins}5{Snap}{Esc}{Snap}{Esc}", {"--value", "1=12-31-1995"});
    ASSERT_EQ(r.status, 0) << r.log;
    const Call* typed = r.Find({{"key", "53"}});
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->at("text"), "51-31-1995");  // 1 moved to position 2, 2 lost
    EXPECT_EQ(typed->at("pos"), "2");
    // Month 51 is no date: the first Esc is refused with the date message and
    // the old text comes back; the second Esc is handed back.
    ASSERT_GE(r.snaps.size(), 2u);
    EXPECT_TRUE(ScreenHas(r.snaps[1], "Invalid Date!  " + kArrow + "(51-31-1995)"));
    EXPECT_EQ(ColumnOf(r.snaps[1].rows[2], "12-31-1995"), 20);
    std::vector<int> keys = r.Keys();
    EXPECT_EQ(keys, (std::vector<int>{-82, 53, 27}));
    EXPECT_EQ(r.values[1], "12-31-1995");
    EXPECT_EQ(r.buffer.substr(0, 4), HexWord(DateToDays("12-31-1995")));
}

TEST(FormEdit, TabOnTheLastFieldEntersItAfresh) {
    Result r = RunForm({F(Text, "A", 3, 20, 10), F(Text, "B", 5, 20, 10)},
                       "{Tab}ab{Tab}{Snap}{Esc}");
    ASSERT_EQ(r.status, 0) << r.log;
    ASSERT_NE(r.Find({{"key", "9"}, {"cur", "2"}, {"prev", "0"}}), nullptr) << r.log;
    EXPECT_EQ(r.Entered(), (std::vector<int>{1, 2}));
    EXPECT_EQ(r.calls.back().at("pos"), "1");
    EXPECT_EQ(r.snaps[0].cursorRow, 5);
    EXPECT_EQ(r.snaps[0].cursorCol, 20);
    EXPECT_EQ(r.values[2], "ab        ");
}

TEST(FormEdit, EndingKeyRefusedUntilValueInRange) {
    struct Case {
        const char* key;
        int code;
    } cases[] = {{"{Esc}", 27}, {"{F10}", -68}};
    for (const Case& c : cases) {
        Field count = F(Integer, "COUNT", 3, 20, 5);
        count.Limits(0, 100);
        std::string script = std::string("150") + c.key + "{Snap}50" + c.key;
        if (c.code != 27) script += "{Esc}";
        Result r = RunForm({count, F(Text, "NOTE", 5, 20, 10)}, script);
        ASSERT_EQ(r.status, 0) << c.key << "\n" << r.log;
        std::vector<int> expected{49, 53, 48, 53, 48, c.code};
        if (c.code != 27) expected.push_back(27);
        EXPECT_EQ(r.Keys(), expected) << c.key;
        ASSERT_FALSE(r.snaps.empty());
        EXPECT_TRUE(ScreenHas(r.snaps[0], "Value out of range!  " + kArrow + "(150)")) << c.key;
        EXPECT_TRUE(ScreenHas(r.snaps[0], " 0 ..  100")) << c.key;
        // The refused value is not kept: the field shows its old (empty) text.
        EXPECT_EQ(r.snaps[0].rows[2].substr(19, 5), "     ");
        EXPECT_EQ(r.buffer.substr(0, 4), HexWord(50)) << c.key;
    }
}

// ---- The mouse -------------------------------------------------------------------------

TEST(FormEdit, ClicksOnProtectedFields) {
    std::vector<Field> form{F(Text, "A", 3, 20, 10), F(Text, "B", 5, 20, 10).Protect(-1),
                            F(Text, "C", 7, 20, 10).Protect(1), F(Text, "D", 9, 20, 10)};
    // A click on B (Protect -1) is a click outside every field: A is committed
    // and entered afresh.  A click on C (Protect 1) moves on to D after it,
    // and from D back to A before it (B is skipped as well).
    Result r = RunForm(form, "x{Click 5 22}{Click 7 22}{Click 7 22}{Esc}");
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(r.Entered(), (std::vector<int>{1, 4, 1}));
    const Call* afresh = r.Find({{"cur", "1"}, {"prev", "1"}, {"touched", "1"}, {"changed", "0"}});
    ASSERT_NE(afresh, nullptr) << r.log;
    EXPECT_EQ(afresh->at("pos"), "1");
    EXPECT_EQ(r.values[1], "x         ");
}

TEST(FormEdit, PageOfProtectedFieldsDoesNotHang) {
    std::vector<Field> form{F(Text, "A", 3, 20, 10).Protect(1), F(Text, "B", 5, 20, 10).Protect(1)};
    Result r = RunForm(form, "{Tab}{ShiftTab}{Down}{Esc}");
    ASSERT_EQ(r.status, 0) << r.log;
    // Each skip goes once round the page and stays on the field it was sent
    // to; every key is handed back.
    EXPECT_EQ(r.Keys(), (std::vector<int>{9, -15, -80, 27}));
    EXPECT_EQ(r.Entered(), (std::vector<int>{1, 2, 1, 2}));
}

TEST(FormEdit, ClickInsideTheCurrentFieldMovesTheCursor) {
    Result r = RunForm({F(Text, "A", 3, 20, 10), F(Text, "B", 5, 20, 10)},
                       "{Click 3 25}z{Click 5 21}y{Esc}", {"--value", "1=abcdefghij"});
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(r.values[1], "abcdezghij");
    EXPECT_EQ(r.values[2], "y         ");
}

TEST(FormEdit, ButtonReturnsItsKey) {
    Field save = F(Button, "SAVE", 5, 20, 8);
    save.Extra(-61);  // F3
    Result r = RunForm({F(Text, "A", 3, 20, 10), save, F(Text, "B", 7, 20, 10)},
                       "ab{Click 5 23}x{Enter}{Esc}");
    ASSERT_EQ(r.status, 0) << r.log;
    // The click hands back F3 after A was committed; a printable key on the
    // button is handed back without being typed; Enter gives F3 again.
    EXPECT_EQ(r.Keys(), (std::vector<int>{97, 98, -61, 120, -61, 27}));
    const Call* click = r.Find({{"key", "-61"}});
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->at("cur"), "2");
    EXPECT_EQ(click->at("prev"), "1");
    EXPECT_EQ(click->at("touched"), "1");
    EXPECT_EQ(r.Entered(), (std::vector<int>{1, 2}));
    EXPECT_EQ(r.values[1], "ab        ");
    EXPECT_EQ(r.values[2], "");
}

// ---- Field types -----------------------------------------------------------------------

TEST(FormEdit, ToggleBlankFlipsAndLetterMovesOn) {
    Field yes = F(Toggle, "OK", 3, 20, 1);
    yes.Picture("Y/N");
    Result r = RunForm({yes, F(Text, "NOTE", 5, 20, 10)}, " x y{Esc}", {"--value", "1=N"});
    ASSERT_EQ(r.status, 0) << r.log;
    std::vector<std::string> seen;
    for (const Call& c : r.calls)
        if (c.at("key") != "0") seen.push_back(c.at("key") + ":" + c.at("cur") + ":" + c.at("pos") + ":" + c.at("text"));
    // Blank flips N to Y and stays; x is refused (handed back, nothing
    // changes); blank flips back; y gives Y and moves on.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], "32:1:1:Y");
    EXPECT_EQ(seen[1], "120:1:1:Y");
    EXPECT_EQ(seen[2], "32:1:1:N");
    EXPECT_EQ(seen[3].substr(0, 6), "121:2:");
    EXPECT_EQ(r.values[1], "Y");
    EXPECT_EQ(r.buffer.substr(0, 2), "59");
}

TEST(FormEdit, HelpBoxOnF1) {
    std::vector<Field> form{F(Text, "A", 3, 20, 10),
                            F(Text, "B", 5, 20, 10).Help("Type the name as it is written.")};
    Result r = RunForm(form, "{F1}{Snap}x{Snap}{F1}{F1}{Snap}{Tab}{F1}{Snap}{Esc}{Esc}");
    ASSERT_EQ(r.status, 0) << r.log;
    ASSERT_GE(r.snaps.size(), 4u);
    const Snap& none = r.snaps[0];
    // Below the cursor row, centred on column 40: a box of 25 columns.
    EXPECT_EQ(ColumnOf(none.rows[4], "No help for this field."), 29);
    EXPECT_EQ(ColumnOf(none.rows[3], "\u250C"), 28);
    EXPECT_EQ(none.Attr(5, 29), 0x30);
    EXPECT_EQ(none.Attr(4, 28), 0x31);
    EXPECT_EQ(none.Attr(5, 53), 0x08);  // shadow right of the box
    EXPECT_EQ(none.Attr(7, 30), 0x08);  // and below it
    // The next key only closes the box: it is not typed into the field.
    EXPECT_FALSE(ScreenHas(r.snaps[1], "No help"));
    EXPECT_EQ(r.snaps[1].rows[2].substr(19, 10), std::string(10, ' '));
    // F1 opens it again and F1 closes it.
    EXPECT_FALSE(ScreenHas(r.snaps[2], "No help"));
    // The next field's help is its own.
    EXPECT_TRUE(ScreenHas(r.snaps[3], "Type the name as it is written."));
    EXPECT_EQ(r.values[1], std::string(10, ' '));
}

// The editor's rough edges, each with the key script that used to show it.
// A (10 columns) and B (16 columns, the form's last field) are text fields.
TEST(FormEdit, RoughEdges) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string script;
        std::string a, b;  // the texts at the end
        int bells;
    } cases[] = {
        {"typing past the end of the last field is refused with the bell", {},
         "{Tab}Plumbing contractor{Esc}", "", "Plumbing contrac", 3},
        {"a full field that is not the last moves on to the next", {}, "Springfield{Esc}", "Springfiel", "d", 0},
        {"a preset text is replaced by the first character typed", {"--preset", "1=Springfield"},
         "Chatham{Esc}", "Chatham", "", 0},
        {"a cursor move first keeps the preset text for editing", {"--preset", "1=Spring"}, "{End}s{Esc}",
         "Springs", "", 0},
        {"a text typed by the user is typed over", {"--value", "1=Springfield"}, "Chat{Esc}", "Chatngfiel", "", 0},
        {"Backspace at the start of a field stays in it", {"--value", "1=Springfield"}, "{Tab}{Bksp}{Bksp}x{Esc}",
         "Springfiel", "x", 0},
        {"the key that closes the help box is not typed", {}, "{F1}xy{Esc}", "y", "", 0},
    };
    for (const Case& c : cases) {
        Session run;
        run.args = c.args;
        std::vector<Field> form{F(Text, "A", 3, 20, 10), F(Text, "B", 5, 20, 16)};
        Result r = run.Go({form}, c.script);
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.log;
        EXPECT_EQ(testkit::RTrim(r.values[1]), c.a) << c.what;
        EXPECT_EQ(testkit::RTrim(r.values[2]), c.b) << c.what;
        const std::string snaps = ReadFile(run.dir / "snaps.txt");
        int bells = 0;
        for (size_t at = 0; (at = snaps.find("--- bell", at)) != std::string::npos; ++at) ++bells;
        EXPECT_EQ(bells, c.bells) << c.what;
    }
}

TEST(FormEdit, UpAndDownByRows) {
    std::vector<Field> form{F(Text, "A", 3, 20, 10), F(Text, "B", 3, 40, 10),
                            F(Text, "C", 5, 20, 10), F(Text, "D", 5, 40, 10),
                            F(Text, "E", 7, 30, 10)};
    Result r = RunForm(form, "{Tab}{Down}{Down}{Up}{Up}{Up}{Esc}");
    ASSERT_EQ(r.status, 0) << r.log;
    // B (column 40) down to D below it, down to E (the only field on row 7),
    // up from E (column 30) to C, the last on row 5 not right of it, up to
    // A; Up on the first field of the only page stays there.
    EXPECT_EQ(r.Entered(), (std::vector<int>{1, 2, 4, 5, 3, 1}));
}

TEST(FormEdit, TwoPagesWithPgDnPgUpTabAndShiftTab) {
    std::vector<Field> page1{F(Text, "A", 3, 20, 10), F(Text, "B", 5, 20, 10)};
    std::vector<Field> page2{F(Text, "C", 3, 20, 10), F(Text, "D", 5, 20, 10)};
    Session run;
    Result r = run.Go({page1, page2}, "{PgDn}{Snap}c{PgUp}{Tab}{Tab}{ShiftTab}{ShiftTab}{Esc}");
    ASSERT_EQ(r.status, 0) << r.log;
    // Fields 1, 2 on the page with header 0, fields 4, 5 on the page with
    // header 3.
    EXPECT_EQ(r.Entered(), (std::vector<int>{1, 4, 2, 4, 5, 4, 2}));
    // Each page change hands EditAction 1 back with the new page.
    ASSERT_NE(r.Find({{"key", "-81"}, {"action", "1"}, {"page", "3"}, {"cur", "4"}}), nullptr);
    ASSERT_NE(r.Find({{"key", "-73"}, {"action", "1"}, {"page", "0"}, {"cur", "2"}}), nullptr);
    ASSERT_NE(r.Find({{"key", "-15"}, {"action", "1"}, {"page", "0"}, {"cur", "2"}}), nullptr);
    EXPECT_EQ(r.calls.back().at("page"), "0");
    EXPECT_EQ(r.values[4], "c         ");
    // The second page's fields follow the first page's in the record.
    EXPECT_EQ(r.buffer.substr(40, 2), "63");
    ASSERT_FALSE(r.snaps.empty());
    EXPECT_EQ(r.snaps[0].cursorRow, 3);
    EXPECT_EQ(ColumnOf(r.snaps[0].rows[2], "C "), 18);
}

TEST(FormEdit, MemoEditedAndLeftIsCommittedWithBreaks) {
    struct Case {
        const char* leave;
        int next;  // the field current at the end
    } cases[] = {{"{Tab}", 2}, {"{Esc}", 1}};
    for (const Case& c : cases) {
        Field notes = F(Memo, "NOTES", 3, 20, 30);
        notes.Extra(6);
        std::string script = std::string("{Down}Second{Snap}") + c.leave;
        if (c.next == 2) script += "{Esc}";
        Result r = RunForm({notes, F(Text, "NEXT", 8, 20, 10)}, script,
                           {"--value", "1=First line\u00B6"});
        ASSERT_EQ(r.status, 0) << c.leave << "\n" << r.log;
        // Each line followed by the break character (shown as a pilcrow).
        EXPECT_EQ(r.values[1], "First line\u00B6Second\u00B6") << c.leave;
        EXPECT_EQ(r.values[2], "          ") << c.leave;
        EXPECT_NE(r.Find({{"touched", "1"}}), nullptr) << c.leave;
        EXPECT_EQ(r.calls.back().at("cur"), std::to_string(c.next));
        ASSERT_FALSE(r.snaps.empty());
        EXPECT_EQ(ColumnOf(r.snaps[0].rows[2], "First line"), 20);
        EXPECT_EQ(ColumnOf(r.snaps[0].rows[3], "Second"), 20);
    }
}

TEST(FormEdit, ChoiceListFillsTheField) {
    std::vector<Field> form{F(Text, "A", 3, 20, 10), F(ListChoice, "COLOUR", 5, 20, 8),
                            F(Text, "B", 7, 20, 10)};
    std::vector<std::string> list{"--list", "2|Red|Green|Blue"};
    Result r = RunForm(form, "{Tab}G{Snap}{Enter}{Esc}", list);
    ASSERT_EQ(r.status, 0) << r.log;
    ASSERT_FALSE(r.snaps.empty());
    const Snap& open = r.snaps[0];
    // The list opens beside the field with the typed letter's entry chosen.
    EXPECT_EQ(ColumnOf(open.rows[4], "\u2554"), 28);
    EXPECT_EQ(ColumnOf(open.rows[6], "Green"), 30);
    EXPECT_EQ(open.Attr(7, 30), 31);
    EXPECT_EQ(r.values[2], "Green   ");
    EXPECT_EQ(r.Entered(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(r.buffer.substr(20, 16), "477265656E202020");

    // Esc closes the list and changes nothing; it is not handed back.
    Result esc = RunForm(form, "{Tab}G{Esc}{Snap}{Esc}", list);
    ASSERT_EQ(esc.status, 0) << esc.log;
    EXPECT_EQ(esc.values[2], "        ");
    EXPECT_EQ(esc.Entered(), (std::vector<int>{1, 2}));
    ASSERT_FALSE(esc.snaps.empty());
    EXPECT_FALSE(ScreenHas(esc.snaps[0], "Green"));
}

// A choice list without entries shows an empty box that closes at once as
// by Esc: the key that opened it is spent, the field keeps its text and the
// form goes on waiting for keys.
TEST(FormEdit, EmptyChoiceListClosesAtOnce) {
    std::vector<Field> form{F(Text, "A", 3, 20, 10), F(ListChoice, "STATUS", 5, 20, 8),
                            F(Text, "B", 7, 20, 10)};
    for (const char* opener : {"G", " ", "{Enter}"}) {
        std::vector<std::string> args{"--list", "2", "--value", "2=OLD"};
        Result r = RunForm(form, std::string("{Tab}") + opener + "{Snap}{Tab}{Esc}", args);
        ASSERT_EQ(r.status, 0) << opener << "\n" << r.log;
        EXPECT_EQ(r.values[2], "OLD     ") << opener;
        EXPECT_EQ(r.Entered(), (std::vector<int>{1, 2, 3})) << opener;
        ASSERT_FALSE(r.snaps.empty()) << opener;
        EXPECT_FALSE(ScreenHas(r.snaps[0], "\u2554")) << opener;
    }
}

}  // namespace
