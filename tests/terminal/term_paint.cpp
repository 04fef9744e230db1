// A small program on the console layer for the terminal tests: draws box
// lines, colours and a few code page 437 characters, then reacts to keys:
//   x  types the next letter into a field (one cell and the cursor move)
//   m  moves a menu selection one item down
//   b  makes the cursor a block (first scan line 0)
//   p  shows the mouse pointer on the P at row 15, column 40
//   r  runs a child program that prints a line (the terminal is handed over)
//   w  works busily, looking at the keyboard without waiting as a report does
//      between records, until an e comes; then shows the keys it was given
//   c  crashes (SIGSEGV), a aborts, q ends normally
#include <sys/mman.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "KEYBOARD.h"
#include "MOUSE.h"
#include "PROCESS.h"
#include "SCREEN.h"

namespace {

const char* const kItems[] = {"Clients", "Employees", "Returns", "Time sheets", "Invoices"};
constexpr int kMenuRow = 12, kMenuCol = 5, kItemWidth = 20;
constexpr int kItemAttr = 0x30, kBarAttr = 0x4F;

void DrawItem(int i, int attr) {
    std::string text = std::string(" ") + kItems[i];
    text.resize(kItemWidth, ' ');
    PrintAt(text, kMenuRow + i, kMenuCol, attr);
}

}  // namespace

int main() {
    ConsoleOpen();
    Color(7, 0);
    Cls();
    PrintAt("PAINT READY", 1, 1, 0x07);
    DrawBox(3, 5, 8, 40, 1, 0x1F);
    DrawBox(3, 45, 8, 75, 2, 0x1F);
    PaintBlock(4, 6, 7, 39, 0x1F);
    PrintAt("Bright white on blue", 5, 10, 0x1F);
    // e acute, shades, full block, smiley, pi
    PrintAt(std::string("\x82 \xB0\xB1\xB2\xDB \x01 \xE3"), 10, 5, 0x07);
    PrintAt("Blinking", 10, 30, 0x8E);
    for (int i = 0; i < 5; ++i) DrawItem(i, i == 0 ? kBarAttr : kItemAttr);
    int selected = 0;
    PrintAt("Name: ", 20, 4, 0x07);
    PrintAt(std::string(20, ' '), 20, 10, 0x70);
    int fieldCol = 10;
    Locate(20, fieldCol, 1, 6, 7);
    for (;;) {
        std::string key = InKey();
        if (key.empty()) continue;
        if (key == "q") break;
        if (key == "x" && fieldCol < 30) {
            PrintAt(std::string(1, static_cast<char>('A' + (fieldCol - 10))), 20, fieldCol, 0x70);
            ++fieldCol;
            Locate(20, fieldCol);
        } else if (key == "p") {
            PrintAt("P", 15, 40, 0x07);
            int present = 0;
            MouseReset(present);
            MouseTextCursor(-2, 4);
            MouseMoveTo((40 - 1) * 8, (15 - 1) * 8);
            MouseShow();
        } else if (key == "b") {
            Locate(-1, -1, -1, 0, 7);
        } else if (key == "m") {
            DrawItem(selected, kItemAttr);
            selected = (selected + 1) % 5;
            DrawItem(selected, kBarAttr);
        } else if (key == "r") {
            RunProgram({"/bin/sh", "-c", "echo CHILD RAN; sleep 0.3"});
        } else if (key == "c") {
            // A real fault: a write to a page that may not be written.
            void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            *static_cast<volatile int*>(page) = 1;
        } else if (key == "w") {
            PrintAt("BUSY", 1, 20, 0x07);
            std::string given;
            for (long polls = 1;; ++polls) {
                std::string k = InKeyBusy();
                if (polls % 1000 == 0) PrintAt(std::to_string(polls / 1000) + "K LOOKS ", 1, 30, 0x07);
                if (k.empty()) continue;
                if (k == "e") break;
                given += k;
            }
            PrintAt("GOT " + given + ".", 1, 20, 0x07);
        } else if (key == "a") {
            std::abort();
        }
    }
    ConsoleClose();
    return 0;
}
