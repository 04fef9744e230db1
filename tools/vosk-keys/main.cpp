// vosk-keys: shows what the console layer reads from the keyboard and the
// mouse, for people whose terminal sends keys the programs do not expect.
// Every key becomes a line with the character codes of its key string
// ("0,61" for F3, "27" for Esc, "65" for A), followed by " alt" when Alt was
// reported held; every mouse event a line "mouse press ROW COL" (release,
// drag, right, right release).  Ctrl+C ends it.
#include <string>
#include <vector>

#include "KEYBOARD.h"
#include "MOUSE.h"
#include "PROGINFO.h"
#include "SCREEN.h"

namespace {

constexpr int kTitleAttr = 0x70;
constexpr int kTextAttr = 0x07;
constexpr int kFirstListRow = 3;

// The list of lines below the title, scrolling up when the screen is full.
int gNextRow = kFirstListRow;

void AddLine(const std::string& line) {
    int last = ScreenRows();
    if (gNextRow > last) {
        ScrollUp(kFirstListRow, 1, last, kScreenCols, 1);
        gNextRow = last;
    }
    std::string text = line.substr(0, kScreenCols);
    text.resize(kScreenCols, ' ');
    PrintAt(text, gNextRow, 1, kTextAttr);
    ++gNextRow;
}

std::string KeyLine(const std::string& key, bool alt) {
    std::string line;
    for (unsigned char c : key) {
        if (!line.empty()) line += ',';
        line += std::to_string(c);
    }
    if (alt) line += " alt";
    return line;
}

std::string MouseLine(const MouseEventInfo& e) {
    const char* what = "press";
    switch (e.kind) {
        case MouseEventInfo::Press: what = "press"; break;
        case MouseEventInfo::Release: what = "release"; break;
        case MouseEventInfo::Drag: what = "drag"; break;
        case MouseEventInfo::Right: what = "right"; break;
        case MouseEventInfo::RightRelease: what = "right release"; break;
    }
    return std::string("mouse ") + what + " " + std::to_string(e.row) + " " + std::to_string(e.col);
}

void DrainMouse() {
    MouseEventInfo e;
    while (NextMouseEvent(e)) AddLine(MouseLine(e));
}

}  // namespace

int main(int argc, char** argv) {
    if (AnswerInfoOption(argc, argv, "vosk-keys",
                         "usage: vosk-keys\n"
                         "Shows the codes of every key and mouse event the terminal sends, as the\n"
                         "VOSK programs read them.  Ctrl+C ends it.\n"))
        return 0;
    ConsoleOpen();
    int mouse = 0;
    MouseReset(mouse);
    Color(7, 0);
    Cls();
    Locate(-1, -1, 0);
    std::string title = " vosk-keys: the codes of every key and mouse event read.  Ctrl+C ends it.";
    title.resize(kScreenCols, ' ');
    PrintAt(title, 1, 1, kTitleAttr);
    PrintAt(mouse != 0 ? " Mouse: reported." : " Mouse: none found.", 2, 1, kTextAttr);
    if (mouse != 0) MouseShow();
    for (;;) {
        // Looking first lets Alt be read while its key still waits.
        if (PeekKey() == 0) {
            DrainMouse();
            continue;
        }
        bool alt = AltKeyDown();
        std::string key = InKey();
        DrainMouse();
        if (key.empty()) continue;
        if (key == "\x03") break;
        AddLine(KeyLine(key, alt));
    }
    if (mouse != 0) MouseHide();
    ConsoleClose();
    return 0;
}
