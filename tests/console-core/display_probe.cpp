// Reports what the display offers on the terminal it runs on: the monitor
// type, the display type byte, and the rows the screen has after asking for
// each text mode.  Writes one line to the file named by its argument.
#include <fstream>
#include <string>

#include "SCREEN.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    ConsoleOpen();
    std::string line = "monitor " + std::to_string(DetectMonitor()) + " byte " +
                       std::to_string(PeekByte(0, 1123)) + " rows";
    for (int wanted : {43, 50, 25}) {
        SetRows(wanted);
        int mode = 0, page = 0, pageBytes = 0, rows = 0, cols = 0;
        GetVideoState(mode, page, pageBytes, rows, cols);
        line += " " + std::to_string(rows) + "/" + std::to_string(ScreenRows());
    }
    ConsoleClose();
    std::ofstream(argv[1]) << line << "\n";
    return 0;
}
