// vosk-design: the compiled files read back by the programs' own readers,
// the decompiler, the compiler's error messages, and the application
// library that the build compiles.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../support/TESTKIT.h"
#include "DESIGN.h"
#include "FORMFILE.h"
#include "FORMLIB.h"
#include "QSCALC.h"
#include "SCREEN.h"
#include "SCRNLIB.h"

namespace fs = std::filesystem;

namespace {

const std::string kShop = std::string(VOSK_SOURCE_DIR) + "/tests/design/fixtures/shop";


// The path needs a folder part, as each caller here gives one. Binary mode keeps line ends and
// code page 437 bytes exactly as they are in text.
void WriteFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// Reads two bytes, low byte first, as a signed number: 23 00 gives 35 and FF FF gives -1. The
// casts to uint8_t keep a low byte above 7F from spreading its sign into the high byte. Both at
// and at + 1 must lie inside b.
int Word(const std::string& b, size_t at) {
    return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

using testkit::ReadFile;

// Runs a command line, returns its exit status; output and errors into out.
int RunCommand(const std::string& command, std::string& out) {
    int status = -1;
    // The redirection is put at the end of the line, so in "cd X && tool" it is the tool's errors
    // that join the output, not those of cd.
    out = testkit::Shell(command + " 2>&1", &status);
    return status;
}

using testkit::BinDir;

// The folder and the compiled shop are made once and shared by the tests of the suite, so a test
// that changes shop_ or the current directory changes it for those after it.
class Design : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testkit::UseHeadlessConsole();
        ConsoleOpen();
        // mkdtemp writes the chosen name over the six X's, so this must be an array that can be
        // changed and not a pointer to a literal.
        char pattern[] = "/tmp/designXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // kShop is read after this change of directory, so it must not be a relative path.
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        Diagnostics d;
        ASSERT_TRUE(BuildLibrary(kShop, "SHOP", shop_, d)) << (d.list.empty() ? "" : d.list[0].message);
        // BuildLibrary hands back names and bytes in memory. The library readers are given just
        // "SHOP" or "ORDER" without a folder, so the files have to lie in the current directory.
        for (const auto& [name, bytes] : shop_) WriteFile(fs::path(dir_) / name, bytes);
    }
    static inline std::string dir_;
    static inline Outputs shop_;
};

TEST_F(Design, WritesEveryKindOfFile) {
    for (const char* name : {"SHOP.QSL", "SHOP.QFL", "PRODUCT.AFF", "ORDER.AFF", "ORDERS.AFF", "ORDERS.SCR",
                             "ORDER.Frm", "ORDERS1.RPT"})
        EXPECT_TRUE(shop_.count(name)) << name;
    EXPECT_FALSE(shop_.count("SAVEIT.AFF"));  // a dialog, not a data form
    // With the eight names found above, a size of 8 leaves no room for a further file. ORDER2 in
    // particular has no layout of its own: its field goes into ORDER.AFF.
    EXPECT_EQ(shop_.size(), 8u);
}

TEST_F(Design, ScreensAreShownByTheScreenLibrary) {
    Color(7, 0);
    Cls();
    // code starts at 9 so that the 0 expected below can only have been set by the call.
    int mode = 0, code = 9;
    // The name is given in small letters here and in capitals for ORDER2; both must be found.
    ShowLibraryScreen("SHOP", "order", 0, mode, code);
    ASSERT_EQ(code, 0);
    // The low byte carries the effect and the high byte the number of rows, 6404 in all.
    EXPECT_EQ(mode, 4 + 256 * 25);  // effect 4, 25 rows
    EXPECT_EQ(ScreenChar(3, 10), 0xDA);  // ┌
    EXPECT_EQ(ScreenAttr(3, 10), 0x1E);
    // The row's text counts from 0 and the cells from 1, so index 11 is column 12, the cell whose
    // colour is checked next.
    EXPECT_EQ(ScreenRowText(5).substr(11, 7), "Number:");
    EXPECT_EQ(ScreenAttr(5, 12), 0x1F);
    EXPECT_EQ(ScreenAttr(6, 71), 8);  // its shadow
    ShowLibraryScreen("SHOP", "ORDER2", 0, mode, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ScreenAttr(6, 30), 0x71);  // the default colour
}

TEST_F(Design, FormsLoadAsPagesOfOneRecord) {
    // Slot 0 describes the form and its fields count from 1. ORDER takes slots 0 to 9, and ORDER2,
    // loaded from slot 10, has its one field in slot 11, so 12 slots are just enough.
    FieldTable table(12);
    FieldStrings strings(12);
    int code = 9;
    ASSERT_EQ(LibraryFormSize("SHOP", "ORDER"), 9);
    LoadLibraryForm("SHOP", "ORDER", 0, table, strings, code);
    ASSERT_EQ(code, 0);
    LoadLibraryForm("SHOP", "ORDER2", 10, table, strings, code);
    ASSERT_EQ(code, 0);
    // ORDER alone has 33 bytes, as the separate form file shows below. The second page's field at
    // position 34 takes two bytes, and loading that page raises the length in slot 0 to 35.
    EXPECT_EQ(table[0].RecordLength(), 35);
    EXPECT_EQ(LastFieldIndex(table), 11);
    EXPECT_EQ(table[11].Position, 34);
    EXPECT_EQ(FieldText8(table[2].FieldName), "NUMBER  ");
    EXPECT_EQ(table[2].MinValue, 1);
    EXPECT_EQ(table[6].Decimals, 2);
    EXPECT_EQ(FieldText8(table[6].Currency), "$       ");
    EXPECT_EQ(table[8].Extra, 13);  // the memo box's last row
    EXPECT_EQ(table[9].Extra, 2);   // Indirect as UpperText
    EXPECT_EQ(strings[5][kHelpText], "How many were ordered.");
    // The source says QTY * PRICE; in the loaded form the names have become references to the
    // slots those fields occupy, 5 and 6.
    EXPECT_EQ(strings[7][kFormulaText], FieldSlot(5) + " * " + FieldSlot(6));
    EXPECT_EQ(strings[11][kHelpText], "When the goods go out.");

    FieldTable buttons(4);
    FieldStrings texts(4);
    LoadLibraryForm("SHOP", "SAVEIT", 0, buttons, texts, code);
    ASSERT_EQ(code, 0);
    // For a button, Extra holds the code of its key: the letter Y here, and 27, Escape, for the
    // third.
    EXPECT_EQ(buttons[1].Extra, 'Y');
    EXPECT_EQ(buttons[3].Extra, 27);
    EXPECT_EQ(buttons[3].Protect, -1);

    // The same form read from its own file, ORDER.Frm, and not from the library. No second page is
    // loaded after it, so the record length stays 33.
    FieldTable alone(10);
    FieldStrings alongside(10);
    EXPECT_EQ(FormFileSize("ORDER"), 9);
    LoadFormFile("ORDER", 0, alone, alongside, code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(alone[0].RecordLength(), 33);
    EXPECT_EQ(alongside[2][kHelpText], "The order's number.");
}

TEST_F(Design, LayoutsListTheFieldsAfterTheStatusByte) {
    std::string aff = shop_["ORDER.AFF"];
    ASSERT_EQ(static_cast<uint8_t>(aff[0]), 0xFD);
    // Takes off the 7 header bytes, the first of them FD, so that the offsets below count from the
    // start of the image.
    std::string image = aff.substr(7);
    EXPECT_EQ(Word(image, 0), 9);   // fields 2 .. 10 of the form, both pages
    EXPECT_EQ(Word(image, 2), 35);  // the record length
    // Entries are 40 bytes long and entry 0 holds the count and the record length, so nine fields
    // need ten entries.
    ASSERT_GE(image.size(), 40u * 10);
    // Field k starts at 40 * k, which skips entry 0. The linked form's name of field 3, for
    // example, is at 120 + 12 = 132.
    auto field = [&](int k, size_t offset) { return Word(image, 40 * static_cast<size_t>(k) + offset); };
    auto text = [&](int k, size_t offset) { return image.substr(40 * static_cast<size_t>(k) + offset, 8); };
    EXPECT_EQ(text(1, 24), "NUMBER  ");
    EXPECT_EQ(field(1, 22), 1);          // indexed
    EXPECT_EQ(field(1, 8), 2);
    EXPECT_EQ(field(3, 10), 13);         // PRODUCT, a choice number
    EXPECT_EQ(text(3, 12), "PRODUCT ");  // the linked form
    EXPECT_EQ(field(3, 20), 2);          // its field NAME
    EXPECT_EQ(field(8, 10), 11);         // CODE, Indirect
    EXPECT_EQ(field(8, 20), 1);          // as PRODUCT's CODE
    EXPECT_EQ(text(9, 24), "DELIVER ");  // the second page follows
    EXPECT_EQ(field(9, 2), 7);
    EXPECT_EQ(field(9, 34), 0);          // LinkSet is the reader's

    std::string criteria = shop_["ORDERS.AFF"].substr(7);
    // ORDERS has no status byte to leave out, so its first field, PRODUCT, is already entry 1.
    EXPECT_EQ(Word(criteria, 0), 2);  // a criteria form lists all its fields
    EXPECT_EQ(criteria.substr(40 + 24, 8), "PRODUCT ");

    std::string scr = shop_["ORDERS.SCR"];
    // The cells of 24 rows of 80 take one word each, and one word before them gives the starting
    // row, 1921 words together. The 8 bytes taken off are the 7 of the header and one more.
    EXPECT_EQ((scr.size() - 8) / 2, 1u + 24 * 80);
    EXPECT_EQ(Word(scr, 7), 0);  // from row 1
    // The cells start at byte 9, after the header and the row word. Row 3, column 21 is cell 2 *
    // 80 + 20 = 180, at two bytes a cell, so its character is at 9 + 360 = 369.
    EXPECT_EQ(scr.substr(9 + 2 * (2 * 80 + 20), 1), "O");  // "Orders to list" at row 3, column 21
}

TEST_F(Design, ReportDefinitionsAreCopiedInCodePage437) {
    std::string rpt = shop_["ORDERS1.RPT"];
    EXPECT_EQ(rpt.substr(0, 16), "File: ORDER.DB\r\n");
    // In UTF-8 the sign ≡ takes three bytes. Ten F0 bytes in a row show that each became a single
    // code page 437 byte.
    EXPECT_NE(rpt.find(std::string(10, '\xF0')), std::string::npos);
    EXPECT_EQ(rpt.find('\n', 0), 15u);
    EXPECT_EQ(rpt.substr(rpt.size() - 2), "\r\n");
}

TEST_F(Design, DecompiledScreensCompileToTheSameImage) {
    for (const char* name : {"ORDER", "ORDER2", "SAVEIT", "ORDERS"}) {
        std::string text, error;
        ASSERT_TRUE(DumpFile("SHOP.QSL", shop_["SHOP.QSL"], name, text, error)) << error;
        Sources again;
        Diagnostics d;
        ReadSourceFile("again.screen", text, again, d);
        // The message looks at d.list[0], which is fine because it is only evaluated when the
        // assertion fails and the list therefore has an entry.
        ASSERT_TRUE(d.Empty()) << name << ": " << d.list[0].message << " at line " << d.list[0].line << "\n" << text;
        ASSERT_EQ(again.screens.size(), 1u);
        const ScreenSource& s = again.screens[0];
        Sources original;
        ReadSourceFile(kShop + "/orders.screen", ReadFile(kShop + "/orders.screen"), original, d);
        for (const ScreenSource& o : original.screens)
            if (o.name == name) {
                EXPECT_EQ(EncodeScreenImage(s.top, s.left, s.bottom, s.right, s.cells),
                          EncodeScreenImage(o.top, o.left, o.bottom, o.right, o.cells)) << name;
                EXPECT_EQ(s.effect, o.effect);
            }
    }
}

TEST_F(Design, DumpShowsFormsWithPositionsAndTexts) {
    std::string text, error;
    ASSERT_TRUE(DumpFile("SHOP.QFL", shop_["SHOP.QFL"], "ORDER", text, error)) << error;
    // The dump of one form gives its page alone, 33 bytes; the layout file further down covers
    // both pages and says 35.
    EXPECT_NE(text.find("record length 33"), std::string::npos) << text;
    // Read as row 9, columns 46 to 58, 8 bytes stored from position 10 of the record.
    EXPECT_NE(text.find("field PRICE Money 9 46-58 store 8 pos 10 decimals 2"), std::string::npos) << text;
    EXPECT_NE(text.find("    formula QTY * PRICE\n"), std::string::npos);
    EXPECT_NE(text.find("    help How many were ordered.\n"), std::string::npos);
    EXPECT_NE(text.find("link PRODUCT 2"), std::string::npos);
    // Emptied so that the next search cannot be answered by the text of the dump before.
    text.clear();
    ASSERT_TRUE(DumpFile("ORDER.AFF", shop_["ORDER.AFF"], "", text, error));
    EXPECT_NE(text.find("9 fields, record length 35"), std::string::npos) << text;
    // A damaged file is reported, never read past its end.
    std::string cut = shop_["SHOP.QSL"].substr(0, 40);
    text.clear();
    EXPECT_FALSE(DumpFile("SHOP.QSL", cut, "", text, error));
    EXPECT_NE(error.find("past the end"), std::string::npos) << error;
}

// Each kind of bad source gives its message at its place.
TEST_F(Design, CompilerErrors) {
    // S covers rows 5 to 7 and columns 10 to 19, frame included. The cases are built on these
    // edges: row 8 is below the screen and columns 15-20 run one past it.
    const std::string screen =
        "screen S\n  window 5 10 7 19\n  default 1F\n  picture\n  |┌────────┐|\n  |│        │|\n  |└────────┘|\nend\n";
    auto form = [](const std::string& fields) { return "form F\n  screen S\n" + fields + "end\n"; };
    struct Case {
        const char* what;
        std::string file;  // name of the second source
        std::string text;
        std::string expected;  // "LINE:COL: message" after the file name
    } cases[] = {
        {"unknown type", "f.form", form("  field A Strange 6 11-12\n"), "3:11: error: unknown field type 'Strange'"},
        {"field off its screen", "f.form", form("  field A Text 8 11-12\n"),
         "3:1: error: field A (row 8, columns 11-12) lies off its screen S"},
        {"field past the right edge", "f.form", form("  field A Text 6 15-20\n"), "3:1: error: field A (row 6, columns 15-20) lies off"},
        {"overlap in the record", "f.form", form("  field A Text 6 11-14\n  field B Text 6 16-17 pos 3\n"),
         "4:1: error: field B at position 3 overlaps field A in the record (bytes 1-4)"},
        {"stored length and type", "f.form", form("  field N Integer 6 11-16 store 4\n"),
         "3:1: error: stored length 4 of field N does not match type Integer (needs 2)"},
        {"name over 8 characters", "f.form", form("  field LONGNAME9 Text 6 11-12\n"),
         "3:9: error: field name 'LONGNAME9' is longer than 8 characters"},
        {"form name over 8", "f.form", "form FORMNAME9\n  screen S\n  field A Text 6 11\nend\n",
         "1:6: error: name 'FORMNAME9' is longer than 8 characters"},
        {"date width", "f.form", form("  field D Date 6 11-18\n"), "3:1: error: field D of type Date must be 10 columns wide, not 8"},
        {"screen overlap", "f.form", form("  field A Text 6 11-14\n  field B Text 6 14-15\n"),
         "4:1: error: field B overlaps field A on the screen"},
        {"missing screen", "f.form", "form F\n  screen NOPE\n  field A Text 6 11\nend\n", "2:1: error: no screen NOPE for form F"},
        {"unknown option", "f.form", form("  field A Text 6 11 colour 5\n"), "3:21: error: unknown field option 'colour'"},
        {"picture row width", "s.screen", "screen T\n  window 1 1 1 4\n  default 07\n  picture\n  |abc|\nend\n",
         "5:4: error: row is 3 cells wide, the window is 4"},
        {"undefined colour", "s.screen",
         "screen T\n  window 1 1 1 2\n  colour a 07\n  picture\n  |ab|\n  colours\n  |ax|\nend\n",
         "7:3: error: colour 'x' is not defined"},
        {"character outside code page 437", "s.screen", "screen T\n  window 1 1 1 2\n  default 07\n  picture\n  |a€|\nend\n",
         "5:5: error: character has no code page 437 form"},
        {"report key indented", "r.rpt", "File: F.DB\n Type: Scrn:\nFields: A\n.Enddef\n.Data\n≡\n",
         "2:1: error: key 'Type:' must begin in column 1"},
        {"report placeholders", "r.rpt", "File: F.DB\nType: Scrn:\nFields: A\n        B\n.Enddef\n.Data\n≡≡ ≡\n≡\n",
         "5:1: error: the .Data section has 3 placeholder(s) for 2 column(s)"},
        {"report incomplete", "r.rpt", "File: F.DB\nFields: A\n.Enddef\n", "1:1: error: incomplete definition: missing the report type"},
        {"report field not in layout", "r.rpt", "File: F.DB\nType: Scrn:\nFields: NOSUCH\n.Enddef\n.Data\n≡\n",
         "3:1: error: data file F.DB has no field NOSUCH"},
    };
    for (const Case& c : cases) {
        fs::path src = fs::path(dir_) / "bad";
        // Clears away the source of the case before, whose errors would otherwise be reported
        // again. The two files written next have names that no case uses, so the case's own file
        // is added and replaces neither.
        fs::remove_all(src);
        WriteFile(src / "s0.screen", screen);
        // Gives the report cases a data form to refer to, with a field A. It is called F2 because
        // the form cases define a form F of their own.
        WriteFile(src / "d.form", "form F2\n  screen S\n  data\n  field STATUS Text 6 11 store 1\n  field A Text 6 12-13\nend\n");
        std::string text = c.text;
        // The loop ends because the new name, F2.DB, does not itself contain F.DB.
        if (c.file == "r.rpt") {
            // Reports name the data form F2 (as F.DB would be unknown).
            for (size_t at; (at = text.find("F.DB")) != std::string::npos;) text.replace(at, 4, "F2.DB");
        }
        WriteFile(src / c.file, text);
        Outputs out;
        Diagnostics d;
        EXPECT_FALSE(BuildLibrary(src.string(), "BAD", out, d)) << c.what;
        std::string all;
        // Puts the messages into the form FILE:LINE:COL: error: TEXT, with the file name alone
        // since the folder is a temporary one.
        for (const Diagnostic& e : d.list)
            all += fs::path(e.file).filename().string() + ":" + std::to_string(e.line) + ":" + std::to_string(e.col) +
                   ": error: " + e.message + "\n";
        std::string expected = c.file + ":" + c.expected;
        // The expected message must follow the renaming done in the source, or the report cases
        // that quote the data file would not match.
        for (size_t at; (at = expected.find("F.DB")) != std::string::npos;) expected.replace(at, 4, "F2.DB");
        // A search and not a comparison: a bad source may bring further errors, and some expected
        // texts give only the beginning of the message.
        EXPECT_NE(all.find(expected), std::string::npos) << c.what << "\n" << all;
    }
}

TEST_F(Design, BuildWritesNothingOnError) {
    fs::path src = fs::path(dir_) / "broken", out = fs::path(dir_) / "broken-out";
    WriteFile(src / "a.screen", "screen A\n  window 1 1 1 2\n  default 07\n  picture\n  |ab|\nend\n");
    WriteFile(src / "b.form", "form B\n  screen A\n  field X Nonsense 1 1\nend\n");
    std::string output;
    EXPECT_EQ(RunCommand(BinDir() + "/vosk-design build " + src.string() + " " + out.string(), output), 1);
    EXPECT_NE(output.find("b.form:3:11: error: unknown field type 'Nonsense'"), std::string::npos) << output;
    // The sound a.screen is not written either; even the output folder must not have been made.
    EXPECT_FALSE(fs::exists(out));
    // Fixed, the same command writes the library.
    WriteFile(src / "b.form", "form B\n  screen A\n  field X Text 1 1\nend\n");
    EXPECT_EQ(RunCommand(BinDir() + "/vosk-design build --name LIB " + src.string() + " " + out.string(), output), 0) << output;
    EXPECT_TRUE(fs::exists(out / "LIB.QSL"));
    EXPECT_TRUE(fs::exists(out / "LIB.QFL"));
}

// The application library that the build compiles from library/.
TEST_F(Design, ApplicationLibraryHoldsTheFirstScreens) {
    // Kept in a named string because libDir points into it; a pointer into a temporary would be
    // dead by the next line.
    std::string libDirText = testkit::LibDir();
    const char* libDir = libDirText.c_str();
    std::string lib = std::string(libDir) + "/VOSK15.QSL";
    ASSERT_TRUE(fs::exists(lib)) << lib;
    std::string output;
    ASSERT_EQ(RunCommand(BinDir() + "/vosk-design dump " + lib, output), 0) << output;
    for (const char* name : {"OPENING", "COPYRIGH", "COMP"}) EXPECT_NE(output.find(name), std::string::npos) << output;

    // The main screen as the program builds it, on the headless console.
    WriteFile(fs::path(dir_) / "keys", "{Snap}x");
    std::string snap = (fs::path(dir_) / "snap").string();
    ASSERT_EQ(RunCommand("VOSK_CONSOLE=headless VOSK_KEYS=" + dir_ + "/keys VOSK_SCREEN=" + snap + " " + BinDir() +
                      "/vosk-design show " + std::string(libDir) + "/VOSK15 OPENING+COPYRIGH+COMP",
                  output),
              0)
        << output;
    // A snapshot is a header line, 25 rows of text, then 25 rows of colours with two hex digits
    // for each cell.
    std::istringstream in(ReadFile(snap));
    std::string header, line;
    std::getline(in, header);
    ASSERT_EQ(header.rfind("--- snap 1 rows 25", 0), 0u) << header;
    std::vector<std::string> text, attrs;
    for (int r = 0; r < 25 && std::getline(in, line); ++r) text.push_back(line);
    for (int r = 0; r < 25 && std::getline(in, line); ++r) attrs.push_back(line);
    // The colour rows are read only after the text rows, so 25 of them also prove that all 25 text
    // rows came, and the indexing below stays in range.
    ASSERT_EQ(attrs.size(), 25u);
    // Rows and columns count from 1. attr(24, 5) takes two digits at index 8 of attrs[23], and
    // "4E" becomes 0x4E.
    auto attr = [&](int row, int col) { return std::stoi(attrs[static_cast<size_t>(row - 1)].substr(2 * static_cast<size_t>(col - 1), 2), nullptr, 16); };
    EXPECT_NE(text[7].find("Practice Management for Tax Preparation and Bookkeeping"), std::string::npos);
    EXPECT_NE(text[19].find("Copyright"), std::string::npos);
    EXPECT_NE(text[8].find("Company"), std::string::npos);
    EXPECT_EQ(text[0], std::string(80, ' '));  // the menu bar's row
    // The clock's cells: blank, yellow on red.
    for (int c = 5; c <= 14; ++c) EXPECT_EQ(attr(24, c), 0x4E) << c;
    for (int c = 69; c <= 76; ++c) EXPECT_EQ(attr(24, c), 0x4E) << c;
    EXPECT_EQ(text[23].substr(4, 10), std::string(10, ' '));
    // Counted from the end of the row: 12 back from 80 columns is column 69. This holds even if
    // characters further left take more than one byte.
    EXPECT_EQ(text[23].substr(text[23].size() - 12, 8), std::string(8, ' '));
    // The company lines go white on blue inside the panel.
    for (int r : {10, 12, 14, 16})
        for (int c = 22; c <= 57; ++c) EXPECT_EQ(attr(r, c), 0x1F) << r << "," << c;
}

// The programs name their library by a short name in the practice folder;
// the tool takes a library by a path of any length.
TEST_F(Design, ShowTakesALibraryFarDownTheTree) {
    std::string libDir = testkit::LibDir();
    fs::path deep = fs::path(dir_) / std::string(40, 'd') / std::string(40, 'e');
    fs::create_directories(deep);
    fs::copy_file(fs::path(libDir) / "VOSK15.QSL", deep / "VOSK15.QSL");
    // Makes sure the path really is a long one, however short the temporary folder's name is.
    ASSERT_GT((deep / "VOSK15").string().size(), 64u);
    WriteFile(fs::path(dir_) / "keys", "{Snap}x");
    std::string output;
    // The snapshot file is named relative to where the tool was started.
    ASSERT_EQ(RunCommand("cd " + dir_ + " && VOSK_CONSOLE=headless VOSK_KEYS=keys VOSK_SCREEN=snap " +
                             BinDir() + "/vosk-design show " + (deep / "VOSK15").string() + " OPENING",
                         output),
              0)
        << output;
    EXPECT_NE(ReadFile((fs::path(dir_) / "snap").string()).find("Practice Management"), std::string::npos);
}

}  // namespace

namespace {

// A cell that may stand beside the side of a frame: a blank or a frame's own
// line (a side, a joint, a bar along it).
bool BesideTheFrame(int code) {
    // Codes of code page 437. They include corners because one box may be drawn right inside
    // another: in such a row the cell beside the outer side BA can be the corner DA.
    switch (code) {
        case ' ': case 0xB3: case 0xBA: case 0xC4: case 0xCD: case 0xC7: case 0xB6: case 0xC3:
        case 0xB4: case 0xC9: case 0xBB: case 0xC8: case 0xBC: case 0xDA: case 0xBF: case 0xC0:
        case 0xD9: case 0xD5: case 0xB8: case 0xD4: case 0xBE: case 0xD6: case 0xB7: case 0xD3: case 0xBD:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Every screen of the application library keeps a blank between its frame's
// sides and what is written inside: no label or hint touches the frame.
TEST_F(Design, NoTextOfAnApplicationScreenTouchesItsFrame) {
    const std::string lib = testkit::LibDir() + "/VOSK15";
    std::string output;
    ASSERT_EQ(RunCommand(BinDir() + "/vosk-design dump " + lib + ".QSL", output), 0) << output;
    std::vector<std::string> names;
    std::istringstream list(output);
    for (std::string line; std::getline(list, line);) {
        std::istringstream words(line);
        std::string number, name;
        // Screens are listed as a number and then a name; lines that do not begin with a digit,
        // such as headings, are passed over.
        if (words >> number >> name && !number.empty() && std::isdigit(static_cast<unsigned char>(number[0])))
            names.push_back(name);
    }
    // Without a lower limit, a list that was read wrongly and came out empty would let the test
    // pass with no screen looked at.
    ASSERT_GT(names.size(), 40u) << output;
    for (const std::string& name : names) {
        Color(7, 0);
        // A screen need not cover all rows, and a frame left from the one before would be taken
        // for its own.
        Cls();
        int mode = 0, code = 0;
        ShowLibraryScreen(lib, name, 0, mode, code);
        ASSERT_EQ(code, 0) << name;
        for (int r = 1; r <= 25; ++r) {
            int left = 0, right = 0;
            for (int c = 1; c <= 80; ++c)
                if (ScreenChar(r, c) == 0xBA || ScreenChar(r, c) == 0xB3) {
                    if (left == 0) left = c;
                    right = c;
                }
            // Rows without a side, or with a single upright line, have no inside. Otherwise left
            // is less than right, so left + 1 and right - 1 stay on the screen; with sides at 10
            // and 70, cells 11 and 69 are checked. Lines between the outermost two are not looked
            // at.
            if (left == 0 || left == right) continue;
            EXPECT_TRUE(BesideTheFrame(ScreenChar(r, left + 1))) << name << " row " << r << ": " << ScreenRowText(r);
            EXPECT_TRUE(BesideTheFrame(ScreenChar(r, right - 1))) << name << " row " << r << ": " << ScreenRowText(r);
        }
    }
}
