// VOSK-1: the report program.  The main program starts it with the name of
// a report definition; it runs the definition (and the ones it chains to),
// shows its closing line and ends.
#include <string>

#include "ESCPPDF.h"
#include "RPTRUN.h"
#include "SCREEN.h"

int main(int argc, char** argv) {
    // Reports sent to a pdf: port become REPORT-....pdf files.
    RegisterPdfPrinting("REPORT");
    ConsoleOpen();
    std::string tail;
    for (int i = 1; i < argc; ++i) tail += (i > 1 ? " " : "") + std::string(argv[i]);
    return RunReportProgram(tail);
}
