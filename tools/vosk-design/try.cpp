// vosk-design try LIBRARY FORM[+FORM...]
//
// Lets a designer try a form before any program uses it: shows the library
// screen named like the form from LIBRARY.QSL, loads the form from
// LIBRARY.QFL and runs the form editor on it until Esc is handed back.
// Several forms joined with "+" are loaded one after another as the pages of
// one record, each shown on its own screen.  Afterwards the terminal is put
// back and standard output gets the record buffer as hexadecimal on one
// line, then each field's value text as "N: text" (N its index in the field
// table), one per line, in UTF-8.
#include <cstdio>
#include <string>
#include <vector>

#include "CP437.h"
#include "FIELDVAL.h"
#include "FORMEDIT.h"
#include "LIBFOLDER.h"
#include "FORMLIB.h"
#include "MOUSE.h"
#include "SCREEN.h"
#include "SCRNLIB.h"
#include "SHARED.h"

using namespace FieldTypes;

namespace {

std::vector<std::string> SplitPages(const std::string& text) {
    std::vector<std::string> pages;
    size_t from = 0;
    for (;;) {
        size_t plus = text.find('+', from);
        pages.push_back(text.substr(from, plus == std::string::npos ? std::string::npos : plus - from));
        if (plus == std::string::npos) break;
        from = plus + 1;
    }
    return pages;
}

// The background of a page: its library screen, or a plain screen when the
// library has none of that name (noted for the end).
void ShowPage(const std::string& library, const std::string& name, int colourMode,
              std::vector<std::string>& missing) {
    Color(7, 0);
    Cls();
    int mode = 0, code = 0;
    ShowLibraryScreen(library, name, colourMode, mode, code);
    if (code != 0) {
        for (const std::string& m : missing)
            if (m == name) return;
        missing.push_back(name);
    }
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : bytes) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

}  // namespace

int TryForm(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: vosk-design try LIBRARY FORM[+FORM...]\n");
        return 2;
    }
    const std::string library = EnterLibraryFolder(argv[2]);
    const std::vector<std::string> pages = SplitPages(argv[3]);

    // Dimension the tables for every page, then load the pages in turn.
    std::vector<int> headers;
    int total = 0;
    for (const std::string& page : pages) {
        int n = LibraryFormSize(library, page);
        if (n <= 0) {
            std::fprintf(stderr, "vosk-design: no form %s in the form library of %s\n",
                         page.c_str(), library.c_str());
            return 1;
        }
        headers.push_back(total);
        total += n + 1;
    }
    FieldTable table(static_cast<size_t>(total));
    FieldStrings strings(static_cast<size_t>(total));
    for (size_t p = 0; p < pages.size(); ++p) {
        int error = 0;
        LoadLibraryForm(library, pages[p], headers[p], table, strings, error);
        if (error != 0) {
            std::fprintf(stderr, "vosk-design: form %s cannot be loaded (error %d)\n",
                         pages[p].c_str(), error);
            return 1;
        }
    }

    ConsoleOpen();
    DisplayConfig config;
    config.MonitorType = static_cast<int16_t>(DetectMonitor());
    int present = 0;
    MouseReset(present);
    config.MousePresent = static_cast<int16_t>(present);
    if (present != 0) MouseShow();
    const int colourMode = PeekByte(0, 1123) == 180 ? 3 : 0;

    std::vector<std::string> missing;
    FormState state;
    state.Current = 1;
    ActionCode action = ActionCode::Open;
    for (;;) {
        if (action == ActionCode::Open) {
            size_t p = 0;
            while (p + 1 < headers.size() && headers[p + 1] <= state.PageStart) ++p;
            ShowPage(library, pages[p], colourMode, missing);
        }
        EditForm(strings, table, state, config, action);
        if (state.KeyCode == Keys::Esc) break;
    }
    MouseHide();
    ConsoleClose();

    for (const std::string& m : missing)
        std::fprintf(stderr, "vosk-design: no screen %s in the screen library; a plain screen was used\n",
                     m.c_str());
    std::printf("%s\n", Hex(strings[0][kValueText]).c_str());
    for (int i = 1; i < total; ++i)
        if (table[static_cast<size_t>(i)].FieldType != Header)
            std::printf("%d: %s\n", i, Cp437ToUtf8(strings[static_cast<size_t>(i)][kValueText]).c_str());
    std::fflush(stdout);
    return 0;
}
