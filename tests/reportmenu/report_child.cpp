// Stands in for the report program in the report-menu tests: notes the
// report it was asked for in REPORTS.RUN (one line per run, in the current
// folder), writes it on row 2 so a snapshot shows it over the screen it was
// handed, and ends at the next key of the shared headless script.
#include <cstdio>
#include <string>

#include "KEYBOARD.h"
#include "SCREEN.h"

int main(int argc, char** argv) {
    std::string args;
    for (int i = 1; i < argc; ++i) args += std::string(i > 1 ? "|" : "") + argv[i];
    if (FILE* f = std::fopen("REPORTS.RUN", "a")) {
        std::fprintf(f, "%s\n", args.c_str());
        std::fclose(f);
    }
    ConsoleOpen();
    PrintAt("report program: " + args, 2, 3, 7);
    while (InKey().empty()) {
    }
    ConsoleClose();
    return 0;
}
