// The form loaders over form libraries and form files made here byte by byte.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "FILES.h"
#include "FORMFILE.h"
#include "FORMLIB.h"
#include "QSCALC.h"

namespace {

// One field as a test describes it: name, type code and bytes stored in the record. Row and
// columns have defaults, since the tests here check neither, so most field lists give just the
// first three values.
struct FieldDef {
    const char* name;
    int type;
    int store;
    int row = 5, first = 10, last = 19;
};

// Copies the struct's bytes as they lie in memory, so the form files made here share the in-memory
// layout of FieldInfo. The offsets expected further down count 64 bytes for each such record.
std::string Record(const FieldInfo& f) { return std::string(reinterpret_cast<const char*>(&f), sizeof f); }

// One form: header, field records (stored positions deliberately wrong, the
// loader computes them), then the given sections ("H" + lines ...).
std::string Form(const std::vector<FieldDef>& fields, const std::vector<std::string>& sections = {}) {
    FieldInfo header;
    // In a header record, Position holds the number of fields on the page and not a place in the
    // record.
    header.Position = static_cast<int16_t>(fields.size());
    std::string bytes = Record(header);
    for (const FieldDef& s : fields) {
        FieldInfo f;
        // The same wrong value in each field record: a loader that trusted the file would fail the
        // checks on 1, 2, 4 and 12.
        f.Position = 999;
        f.Row = static_cast<int16_t>(s.row);
        f.FirstCol = static_cast<int16_t>(s.first);
        f.LastCol = static_cast<int16_t>(s.last);
        f.StoreLength = static_cast<int16_t>(s.store);
        f.FieldType = static_cast<int16_t>(s.type);
        SetFieldText8(f.FieldName, s.name);
        bytes += Record(f);
    }
    for (const std::string& s : sections) bytes += s;
    return bytes;
}

// Appends the value as four bytes, lowest first: 153 becomes 99 00 00 00 in hex.
void PutLong(std::string& b, int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Builds a library: a directory of 12-byte entries (8 name characters, then a 4-byte position),
// followed by the forms' bytes in the same order. Directory and bodies grow side by side, so each
// position is known before its form is appended.
std::string FormLibrary(const std::vector<std::pair<std::string, std::string>>& forms) {
    std::string dir, body;
    // Positions count from 1, hence the extra 1: with two forms the directory takes 24 bytes and
    // the first form starts at 25.
    int32_t pos = static_cast<int32_t>(12 * forms.size()) + 1;
    for (const auto& [name, form] : forms) {
        std::string key = name;
        // Cuts a longer name to 8 characters as well as padding a shorter one, which keeps every
        // entry 12 bytes long.
        key.resize(8, ' ');
        dir += key;
        PutLong(dir, pos);
        pos += static_cast<int32_t>(form.size());
        body += form;
    }
    return dir + body;
}

void Write(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so a test can load the file on
    // its next line. Truncation matters where a test writes the same name again.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

const std::vector<FieldDef> kOrder = {{"STATUS", 1, 1}, {"QTY", 3, 2}, {"PRICE", 10, 8}, {"TOTAL", 10, 8}};
// The first field's text follows the section letter on the same line, and each further line
// belongs to the next field. STATUS thus has an empty help text and "How many." goes to QTY.
const std::string kOrderHelp = "H\r\nHow many.\r\nPrice of one.\r\nComputed.\r\n";
// Three empty texts come first, for STATUS, QTY and PRICE, so that the formula lands on the fourth
// field, TOTAL.
const std::string kOrderFormulas = "F\r\n\r\n\r\nQTY * PRICE\r\n";

// Gives each test a fresh table and text list. The files, however, share one temporary directory
// for the whole suite, so tests use different file names.
class FormLoading : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/formlibXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The tests name their files without a path, so the working directory must change before
        // the first of them runs.
        ASSERT_EQ(chdir(pattern), 0);
    }
    // Makes room for n fields plus the header at index 0, and wipes what an earlier load left.
    // Values a test plants by hand must therefore be set after this call.
    void Size(int n) {
        table.assign(static_cast<size_t>(n) + 1, FieldInfo{});
        strings.assign(static_cast<size_t>(n) + 1, {});
    }
    FieldTable table;
    FieldStrings strings;
};

TEST_F(FormLoading, FirstAndLastFormsLoadTheirSectionsCompletely) {
    // LAST carries its sections in the opposite order to ORDER and ends at the end of the file,
    // while ORDER ends where MIDDLE begins. Both must give the same texts.
    Write("SHOP.QFL", FormLibrary({{"ORDER", Form(kOrder, {kOrderHelp, kOrderFormulas})},
                                   {"MIDDLE", Form({{"X", 1, 3}}, {"Hmiddle\r\n"})},
                                   {"LAST", Form(kOrder, {kOrderFormulas, kOrderHelp})}}));
    for (const char* name : {"ORDER", "LAST"}) {
        EXPECT_EQ(LibraryFormSize("SHOP.QSL", name), 4);
        Size(4);
        // No case expects 9, so a loader that forgot to set the code would be noticed.
        int code = 9;
        LoadLibraryForm("SHOP.QSL", name, 0, table, strings, code);
        ASSERT_EQ(code, 0) << name;
        EXPECT_EQ(table[0].FieldCount(), 4);
        EXPECT_EQ(table[0].RecordLength(), 1 + 2 + 8 + 8);
        // Places in the record count from 1, each being the one before plus its stored length: 1,
        // 1+1=2, 2+2=4, 4+8=12. Entry 0 only fills the header's index.
        int positions[] = {0, 1, 2, 4, 12};
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(table[k].Position, positions[k]) << name << k;
        EXPECT_EQ(strings[2][kHelpText], "How many.");
        EXPECT_EQ(strings[4][kHelpText], "Computed.");
        EXPECT_EQ(strings[1][kFormulaText], "");
        // Field names in a formula are replaced by slots numbered by table index: QTY is 2 and
        // PRICE is 3.
        EXPECT_EQ(strings[4][kFormulaText], FieldSlot(2) + " * " + FieldSlot(3)) << name;
    }
}

TEST_F(FormLoading, LookupIsExactOnTheFirstEightCharacters) {
    Write("NAMES.QFL", FormLibrary({{"CLIENT", Form({{"A", 1, 1}})}, {"LONGFORM", Form({{"A", 1, 1}, {"B", 1, 1}})}}));
    struct Case {
        const char* library;
        const char* form;
        int code;
    } cases[] = {
        {"NAMES", "CLIENT", 0},        // ".QFL" added
        {"NAMES.QSL", "CLIENT", 0},    // extension replaced
        {"NAMES.X.Y", "CLIENT", 0},    // everything after the first "."
        {"NAMES", "client", 1},        // case counts
        {"NAMES", "CLIENT ", 0},       // padded with blanks anyway
        {"NAMES", "LONGFORMS", 0},     // first 8 characters
        {"NAMES", "LONG", 1},
        {"NOLIB", "CLIENT", -1},
    };
    for (const Case& c : cases) {
        // Starts at neither -1 nor a value from an earlier case, so the check for -1 proves that a
        // failed lookup resets the handle.
        int handle = 7, code = 9;
        int32_t start = 0, end = 0;
        FindLibraryForm(c.library, c.form, handle, start, end, code);
        EXPECT_EQ(code, c.code) << c.library << " " << c.form;
        if (code == 0) {
            EXPECT_GE(handle, 5);
            // A successful lookup leaves the library open, and closing it is up to the caller.
            FileClose(handle);
        } else {
            EXPECT_EQ(handle, -1);
        }
    }
    int handle = -1, code = 9;
    int32_t start = 0, end = 0;
    // Start and end both count from 1 and the end is included: 153 to 344 is 192 bytes, the header
    // and two fields of LONGFORM.
    FindLibraryForm("NAMES", "LONGFORM", handle, start, end, code);
    ASSERT_EQ(code, 0);
    FileClose(handle);
    EXPECT_EQ(start, 25 + 2 * 64);  // after two 12-byte entries and CLIENT
    EXPECT_EQ(end, 24 + 2 * 64 + 3 * 64);  // the last form: the file length
}

TEST_F(FormLoading, SameFormTwiceReadsTheDirectoryOnce) {
    std::string lib = FormLibrary({{"ONE", Form({{"A", 1, 1}})}, {"TWO", Form({{"B", 1, 2}, {"C", 1, 3}})}});
    Write("MEMO.QFL", lib);
    Size(2);
    int code = 9;
    LoadLibraryForm("MEMO", "TWO", 0, table, strings, code);
    ASSERT_EQ(code, 0);
    // Destroy the directory's names: only the remembered lookup can still
    // find the form.
    std::string damaged = lib;
    // Only the names at offsets 0 and 12 are overwritten. The positions behind them and the file's
    // length stay as they were, so a remembered position still leads to the form.
    std::memset(damaged.data(), 'Z', 8);
    std::memset(damaged.data() + 12, 'Z', 8);
    Write("MEMO.QFL", damaged);
    // Clears the first load's result, so the record length of 5 (2 + 3) must come from the second
    // load.
    Size(2);
    LoadLibraryForm("MEMO", "TWO", 0, table, strings, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(table[0].RecordLength(), 5);
    LoadLibraryForm("MEMO", "ONE", 0, table, strings, code);
    EXPECT_EQ(code, 1);  // another form: the directory is read again
    LoadLibraryForm("MEMO", "TWO", 0, table, strings, code);
    EXPECT_EQ(code, 0);  // still remembered: the failed lookup did not replace it
}

TEST_F(FormLoading, FormWithoutSectionsHasEmptyTexts) {
    Write("BARE.QFL", FormLibrary({{"BARE", Form(kOrder)}}));
    Size(4);
    // Planted after Size, which would wipe them: the loader itself has to empty the texts when a
    // form has no sections.
    strings[2][kHelpText] = "left over";
    strings[4][kFormulaText] = "left over";
    int code = 9;
    LoadLibraryForm("BARE", "BARE", 0, table, strings, code);
    ASSERT_EQ(code, 0);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(strings[k][kHelpText], "");
        EXPECT_EQ(strings[k][kFormulaText], "");
    }
}

TEST_F(FormLoading, SecondPageContinuesTheRecord) {
    Write("PAGES.QFL", FormLibrary({{"PAGE1", Form(kOrder, {kOrderHelp})},
                                    {"PAGE2", Form({{"NOTE", 1, 30}, {"DUE", 6, 2}}, {"F\r\nTOTAL\r\n"})}}));
    // Indexes 0 to 4 hold the first page, 5 the second page's header, 6 and 7 its fields, and 8 to
    // 10 are spare. The zero record at 8 is what ends the chain of pages.
    Size(4 + 1 + 2 + 3);  // spare records after the pages stay zero
    int code = 9;
    LoadLibraryForm("PAGES", "PAGE1", 0, table, strings, code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(LastFieldIndex(table), 4);
    LoadLibraryForm("PAGES", "PAGE2", 5, table, strings, code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(table[5].FieldType, 0);
    EXPECT_EQ(table[5].FieldCount(), 2);
    EXPECT_EQ(table[6].Position, 20);  // right after TOTAL (12 + 8)
    EXPECT_EQ(table[7].Position, 50);
    // The first header keeps the length of the whole record, 19 + 30 + 2, while its field count
    // still covers its own page only.
    EXPECT_EQ(table[0].RecordLength(), 51);
    EXPECT_EQ(table[0].FieldCount(), 4);
    EXPECT_EQ(LastFieldIndex(table), 7);
    // A formula of the second page can name a field of the first.
    EXPECT_EQ(strings[7][kFormulaText], FieldSlot(4));
    EXPECT_EQ(strings[2][kHelpText], "How many.");
}

TEST_F(FormLoading, LastFieldIndexFollowsHeaders) {
    FieldTable t(8);
    t[0].Position = 2;  // page of 2 fields, then a page of 3
    // A field of the first page: its non-zero Position must not be taken for a page header. The
    // next header is at 0 + 2 + 1 = 3, and its 3 fields end at 6.
    t[1].Position = 1;
    t[3].Position = 3;
    EXPECT_EQ(LastFieldIndex(t), 6);
    t[3].Position = 0;  // no second page
    EXPECT_EQ(LastFieldIndex(t), 2);
    t[0].Position = 20;  // a count past the table stops at its end
    EXPECT_EQ(LastFieldIndex(t), 7);
    EXPECT_EQ(LastFieldIndex(FieldTable{}), 0);
}

TEST_F(FormLoading, FormFile) {
    // The last line ends with Ctrl-Z and no line end.
    Write("ALONE.Frm", Form(kOrder, {kOrderHelp, "F\r\n\r\n\r\nQTY * PRICE\x1a"}));
    EXPECT_EQ(FormFileSize("ALONE"), 4);
    EXPECT_EQ(FormFileSize("alone.frm"), 4);  // names match without regard to case
    // A missing file gives size 0 here, whereas LoadFormFile reports it with code -1.
    EXPECT_EQ(FormFileSize("NOSUCH"), 0);
    Size(4);
    int code = 9;
    LoadFormFile("ALONE", 0, table, strings, code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(DosError(), 0);
    EXPECT_EQ(table[0].RecordLength(), 19);
    EXPECT_EQ(strings[3][kHelpText], "Price of one.");
    EXPECT_EQ(strings[4][kFormulaText], FieldSlot(2) + " * " + FieldSlot(3));
    LoadFormFile("NOSUCH", 0, table, strings, code);
    EXPECT_EQ(code, -1);
}

TEST_F(FormLoading, LongLinesKeep193CharactersAndShortSectionsKeepWhatWasRead) {
    std::string longHelp(250, 'x');
    // The long text shares its line with the section letter, so it belongs to field 1. The 57
    // characters past 193 are dropped and do not spill into field 2. The section stops after three
    // lines, which leaves field 4 empty.
    Write("LONG.Frm", Form(kOrder, {"H" + longHelp + "\r\nsecond\r\nthird"}));
    Size(4);
    int code = 9;
    LoadFormFile("LONG", 0, table, strings, code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(strings[1][kHelpText], std::string(193, 'x'));
    EXPECT_EQ(strings[2][kHelpText], "second");
    EXPECT_EQ(strings[3][kHelpText], "third");
    EXPECT_EQ(strings[4][kHelpText], "");
}

// A load that fails must change nothing, so the form has to be checked in full before the first
// record or text is stored. Code 1 means the form is not in the directory, 2 damaged data and 3 a
// table with too few records.
TEST_F(FormLoading, DamagedFormsAndSmallTablesLeaveTablesUntouched) {
    std::string negative = Form({{"A", 1, 1}});
    // The first two bytes are the header's field count, and FF FF reads as -1.
    negative[0] = '\xFF';
    negative[1] = '\xFF';
    std::string cut = Form(kOrder);
    // The form is 5 * 64 = 320 bytes, so the last field record keeps 54 of its 64.
    cut.resize(cut.size() - 10);
    std::string badLength = Form({{"A", 1, -4}});
    // Each length fits 16 bits on its own, but their sum, 60000, does not fit a signed 16-bit
    // record length.
    std::string huge = Form({{"A", 1, 30000}, {"B", 1, 30000}});
    std::string noDir = "F       \x01\x00\x00\x00";  // the first position, 1, leaves no room
    std::string pastEnd = FormLibrary({{"F", Form({{"A", 1, 1}})}});
    // The position's second byte turns 13 (0D hex) into 700D hex, 28685, in a file of 140 bytes.
    pastEnd[9] = 0x70;  // the form's position far beyond the file
    struct Case {
        const char* what;
        std::string library;
        int tableSize;
        int code;
        bool formFile;  // the form's bytes are damaged alone too
    } cases[] = {
        {"negative field count", FormLibrary({{"F", negative}}), 4, 2, true},
        {"field records cut off", FormLibrary({{"F", cut}}), 4, 2, true},
        {"negative stored length", FormLibrary({{"F", badLength}}), 4, 2, true},
        {"record longer than 32767", FormLibrary({{"F", huge}}), 4, 2, true},
        {"table too small", FormLibrary({{"F", Form(kOrder)}}), 3, 3, true},
        {"first position leaves no directory", noDir, 4, 2, false},
        {"position past the end", pastEnd, 4, 2, false},
        {"empty library: no forms", "", 4, 1, false},
        {"library shorter than an entry", "ABCDEFGH\x0d", 4, 2, false},
    };
    for (const Case& c : cases) {
        Write("BAD.QFL", c.library);
        Size(c.tableSize);
        // Marks a record and a text that a load would overwrite, to show below that neither was
        // touched.
        table[1].Row = 77;
        strings[1][kHelpText] = "kept";
        int code = 9;
        LoadLibraryForm("BAD", "F", 0, table, strings, code);
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(table[1].Row, 77) << c.what;
        EXPECT_EQ(strings[1][kHelpText], "kept") << c.what;
        // The same bytes alone in a form file.
        if (c.formFile) {
            // These libraries hold a single form, so dropping the one 12-byte directory entry
            // leaves exactly the form's bytes.
            Write("BAD.Frm", c.library.substr(12));
            LoadFormFile("BAD", 0, table, strings, code);
            EXPECT_EQ(code, c.code) << c.what << " (form file)";
            EXPECT_EQ(table[1].Row, 77) << c.what;
        }
    }
}

}  // namespace
