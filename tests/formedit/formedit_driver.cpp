// Runs the form editor on the headless console for the form editor tests.
//
//   formedit_driver --log FILE --form FILE.Frm [--form FILE.Frm ...]
//                   [--value N=TEXT ...] [--preset N=TEXT ...]
//                   [--list FIELDS|ITEM|ITEM...] [--insert]
//
// Each --form is loaded as one page after the pages before it.  --value sets
// a field's value text before the first page is started, --preset too and
// marks it as a text the application preset (SetPresetTexts); --list adds a
// choice list (its field numbers, then its items); --insert starts in
// insert mode.  Every page is shown on a plain screen: blue background,
// each field in black on white with its name to its left, buttons drawn as
// a green bar with half-block ends.  The loop calls EditForm until it
// hands back Esc.
//
// The log gets one line per call that returned a key or changed the state:
//   call key=K cur=C prev=P pos=X changed=H touched=T list=L page=S action=A
//        help=0|1 text=<the current field's text>
// and at the end, after "end", one "value N=TEXT" line per field and
// "buffer=HEX" (the record buffer).  Texts are written as UTF-8.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../support/TESTKIT.h"
#include "CP437.h"
#include "FIELDVAL.h"
#include "FORMEDIT.h"
#include "FORMFILE.h"
#include "FORMLIB.h"
#include "MOUSE.h"
#include "SCREEN.h"
#include "SHARED.h"
#include "TEXTLIB.h"

using namespace FieldTypes;

namespace {

using testkit::Hex;

void DrawPage(const FieldTable& table, int header) {
    Color(7, 1);
    Cls();
    int count = table[header].FieldCount();
    for (int i = header + 1; i <= header + count && i < static_cast<int>(table.size()); ++i) {
        const FieldInfo& f = table[i];
        if (f.Row < 1 || f.FirstCol < 1 || f.LastCol < f.FirstCol) continue;
        std::string name = RTrimText(FieldText8(f.FieldName));
        if (f.FirstCol > static_cast<int>(name.size()) + 1)
            PrintAt(name, f.Row, f.FirstCol - static_cast<int>(name.size()) - 1, 0x1E);
        if (f.FieldType == Button) {
            int w = f.LastCol - f.FirstCol + 1;
            std::string face(static_cast<size_t>(w), ' ');
            face[0] = static_cast<char>(221);
            face[static_cast<size_t>(w - 1)] = static_cast<char>(222);
            for (size_t k = 0; k < name.size() && k + 2 < face.size(); ++k) face[k + 1] = name[k];
            PrintAt(face, f.Row, f.FirstCol, 0x2F);
            continue;
        }
        int lastRow = f.FieldType == Memo ? f.Extra : f.Row;
        PaintBlock(f.Row, f.FirstCol, lastRow, f.LastCol, 0x70);
    }
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "formedit_driver: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string logPath;
    std::vector<std::string> forms;
    std::vector<std::pair<int, std::string>> values;
    std::vector<std::pair<int, std::string>> presets;
    bool insert = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--log") {
            logPath = next();
        } else if (a == "--form") {
            forms.push_back(next());
        } else if (a == "--value" || a == "--preset") {
            std::string v = next();
            size_t eq = v.find('=');
            if (eq == std::string::npos) return Fail("bad " + a);
            values.emplace_back(std::atoi(v.substr(0, eq).c_str()), Utf8ToCp437(v.substr(eq + 1)));
            if (a == "--preset") presets.push_back(values.back());
        } else if (a == "--list") {
            std::string v = Utf8ToCp437(next());
            std::vector<std::string> list;
            size_t from = 0;
            for (;;) {
                size_t bar = v.find('|', from);
                list.push_back(v.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
                if (bar == std::string::npos) break;
                from = bar + 1;
            }
            ChoiceLists().push_back(list);
        } else if (a == "--insert") {
            insert = true;
        } else {
            return Fail("unknown argument " + a);
        }
    }
    if (logPath.empty() || forms.empty()) return Fail("need --log and --form");
    FILE* log = std::fopen(logPath.c_str(), "w");
    if (log == nullptr) return Fail("cannot write the log");

    int total = 0;
    for (const std::string& f : forms) {
        int n = FormFileSize(f);
        if (n <= 0) return Fail("cannot read " + f);
        total += n + 1;
    }
    FieldTable table(static_cast<size_t>(total));
    FieldStrings strings(static_cast<size_t>(total));
    int start = 0;
    for (const std::string& f : forms) {
        int n = FormFileSize(f);
        int error = 0;
        LoadFormFile(f, start, table, strings, error);
        if (error != 0) return Fail("cannot load " + f + ": " + std::to_string(error));
        start += n + 1;
    }
    for (const auto& [index, text] : values)
        if (index >= 1 && index < total) strings[index][kValueText] = text;
    SetPresetTexts(strings, presets);

    ConsoleOpen();
    DisplayConfig config;
    int present = 0;
    MouseReset(present);
    config.MousePresent = static_cast<int16_t>(present);
    if (present != 0) MouseShow();

    FormState state;
    state.Current = 1;
    state.InsertMode = insert ? -1 : 0;
    ActionCode action = ActionCode::Open;
    DrawPage(table, 0);
    std::string lastLine;
    for (;;) {
        if (action == ActionCode::Open) DrawPage(table, state.PageStart);
        EditForm(strings, table, state, config, action);
        std::string text;
        if (state.Current >= 1 && state.Current < total)
            text = Cp437ToUtf8(strings[state.Current][kValueText]);
        char head[256];
        std::snprintf(head, sizeof head,
                      "key=%d cur=%d prev=%d pos=%d changed=%d touched=%d list=%d page=%d "
                      "action=%d help=%d text=",
                      state.KeyCode, state.Current, state.Previous, state.CursorPos,
                      state.Changed != 0 ? 1 : 0, state.RecordTouched != 0 ? 1 : 0,
                      state.ListOpen != 0 ? 1 : 0, state.PageStart, static_cast<int>(action),
                      HelpBoxOpen() ? 1 : 0);
        std::string line = std::string(head) + text;
        if (state.KeyCode != 0 || line != lastLine) {
            std::fprintf(log, "call %s\n", line.c_str());
            std::fflush(log);
            lastLine = line;
        }
        if (state.KeyCode == 27) break;
    }
    std::fprintf(log, "end\n");
    for (int i = 1; i < total; ++i)
        if (table[i].FieldType != Header)
            std::fprintf(log, "value %d=%s\n", i, Cp437ToUtf8(strings[i][kValueText]).c_str());
    std::fprintf(log, "buffer=%s\n", Hex(strings[0][kValueText]).c_str());
    std::fclose(log);
    ConsoleClose();
    return 0;
}
