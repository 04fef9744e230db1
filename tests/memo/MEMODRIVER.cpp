// Runs the memo editor stand-alone (Action 0) on the headless console for the
// memo tests: the box is rows 5..8, columns 10..29 on a blue screen; the keys
// come from the key script (VOSK_KEYS) and the editor runs until Esc.
//
//   memo_driver OUT [WRAP]
//
// OUT receives one line per slot up to the last non-empty one, then
// "edited=", "line=", "col=" and "restored=1" when the screen after Esc is
// the screen from before the editor opened.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "QEDITS.h"
#include "SCREEN.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    ConsoleOpen();
    Color(15, 1);
    Cls();
    PrintAt("Notes", 4, 10, 0x1E);
    const CellBuffer before = SaveScreen();
    std::vector<std::string> lines(201);
    MemoState st = MemoBoxState(5, 10, 8, 29, 0x70, -1);
    if (argc > 2) st.WrapWidth = static_cast<int16_t>(std::atoi(argv[2]));
    Locate(5, 10);
    std::string key;
    ActionCode action = ActionCode::Modal;
    MemoEdit(lines, key, action, st);
    std::ofstream out(argv[1]);
    int last = 0;
    for (int i = 1; i < static_cast<int>(lines.size()); ++i)
        if (!lines[i].empty()) last = i;
    for (int i = 1; i <= last; ++i) out << lines[i] << "\n";
    out << "edited=" << st.Edited << "\nline=" << st.Line << "\ncol=" << st.Col << "\n";
    if (SaveScreen() == before) out << "restored=1\n";
    return 0;
}
