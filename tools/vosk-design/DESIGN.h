// vosk-design: the application library compiler and decompiler.  The text
// sources under library/ (screens, forms, report definitions) are read into
// the records below, checked, and written as the binary files the programs
// read: the screen library (.QSL), the form library (.QFL), one field layout
// (.AFF) per data form and per criteria form, criteria-form images (.SCR),
// single form files (.Frm) and report definitions (.RPT).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// ---- Diagnostics -------------------------------------------------------------

struct Diagnostic {
    std::string file;
    int line = 0, col = 0;
    std::string message;
};

struct Diagnostics {
    std::vector<Diagnostic> list;
    void Error(const std::string& file, int line, int col, std::string message) {
        list.push_back({file, line, col, std::move(message)});
    }
    bool Empty() const { return list.empty(); }
};

// ---- Field types ----------------------------------------------------------------

struct TypeInfo {
    const char* name;
    int code;
    int fixedStore;   // the stored length the type needs; -1 any length of at least 1
    int width;        // the display width its template needs; 0 any
    bool numeric;     // has limits (MinValue .. MaxValue)
    double low, high; // the range its stored form can hold
};
// The type of a source name (exact, case included), nullptr when unknown.
const TypeInfo* TypeByName(std::string_view name);
const TypeInfo* TypeByCode(int code);
std::string TypeName(int code);

// ---- Sources ----------------------------------------------------------------------

struct ScreenSource {
    std::string file;
    int line = 0;
    std::string name;
    int top = 1, left = 1, bottom = 25, right = 80;
    int rows = 25;
    int effect = 0;
    std::vector<uint16_t> cells;  // the rectangle row by row, character in the low byte
};

struct FieldSource {
    std::string file;
    int line = 0;
    std::string name;
    int type = 1;
    int row = 0, first = 0, last = 0;
    int store = -1;     // -1: from the type or the width
    int pos = -1;       // expected 1-based position in the record, -1 not given
    std::string picture;
    int decimals = 0;
    bool decimalsGiven = false;
    int protect = 0;
    int extra = 0;
    bool extraGiven = false;
    int asType = 0;     // Indirect: the type it behaves as
    double min = 0, max = 0;
    bool minGiven = false, maxGiven = false;
    std::string currency;
    std::string linkForm, linkField;  // link FORM FIELD
    int linkLine = 0, linkCol = 0;
    int linkNumber = 0;               // resolved layout field number
    bool indexed = false;
    std::string help, formula;        // code page 437
    int computedPos = 0;
};

struct PageSource {
    std::string name;    // the form name this page is stored under
    std::string screen;  // its background screen
    int line = 0, screenLine = 0;
    std::vector<FieldSource> fields;
};

struct FormSource {
    std::string file;
    int line = 0;
    bool data = false;      // edits a data file: a field layout is written
    bool criteria = false;  // a criteria form of the report program (.SCR and .AFF)
    bool frm = false;       // also written alone as NAME.Frm
    int record = -1;        // the record length it must have, -1 not given
    int recordLine = 0;
    std::vector<PageSource> pages;
    int recordLength = 0;   // computed
    const std::string& Name() const { return pages.front().name; }
};

struct ReportSource {
    std::string file;
    std::string name;
    std::vector<std::string> lines;  // code page 437, without line ends
};

struct Sources {
    std::vector<ScreenSource> screens;
    std::vector<FormSource> forms;
    std::vector<ReportSource> reports;
};

// Output file name -> bytes.
using Outputs = std::map<std::string, std::string>;

// ---- Compiler (COMPILER.cpp) --------------------------------------------------------

// Reads one source file by its extension (.screen, .form, .rpt) into sources.
void ReadSourceFile(const std::string& path, const std::string& text, Sources& sources,
                    Diagnostics& diagnostics);
// Checks everything that spans files (names, screens of forms, links) and
// computes the record layouts.
void CheckSources(Sources& sources, Diagnostics& diagnostics);
// The screen library, the form library, the criteria images and the form files.
void WriteLibraries(const Sources& sources, const std::string& libraryName, Outputs& outputs);
// The run-length coded image of a rectangle of cells.
std::string EncodeScreenImage(int top, int left, int bottom, int right,
                              const std::vector<uint16_t>& cells);
// One form (a page) as stored in the form library and in a form file.
std::string EncodeForm(const PageSource& page, bool firstPage, int recordLength);
// A memory-image file: 0xFD, segment, offset, length, the bytes, a last byte.
std::string MemoryImage(const std::string& bytes);
// Compiles a whole source tree; false with diagnostics on error.
bool BuildLibrary(const std::string& sourceDir, const std::string& libraryName, Outputs& outputs,
                  Diagnostics& diagnostics);

// ---- Field layouts (LAYOUT.cpp) ------------------------------------------------------

// The fields a layout lists: for a data form every field after the status
// field (buttons left out), for a criteria form every field.
std::vector<const FieldSource*> LayoutFields(const FormSource& form);
// Resolves the links of every form's fields to layout field numbers.
void ResolveLinks(Sources& sources, Diagnostics& diagnostics);
// The .AFF file of a form.
std::string EncodeLayout(const FormSource& form);

// ---- Report definitions (REPORTS.cpp) ---------------------------------------------------

// Checks a definition's line rules against the layouts known in the build;
// the definition as written (code page 437, CR LF).
void CheckReport(const ReportSource& report, const Sources& sources, Diagnostics& diagnostics);
std::string EncodeReport(const ReportSource& report);

// ---- Decompiler (DECOMPILER.cpp) ------------------------------------------------------

// Readable text of a compiled file, chosen by its extension (or content).
// name: one screen or form only.  False with a message when the file is not
// one of these or is damaged; what could be read is still printed.
bool DumpFile(const std::string& path, const std::string& bytes, const std::string& name,
              std::string& out, std::string& error);

// ---- Text ------------------------------------------------------------------------------

// UTF-8 to code page 437; false (and the column of the first bad character,
// 1-based in characters) when a character has no code page 437 form.
bool ToCp437(std::string_view utf8, std::string& out, int& badColumn);
