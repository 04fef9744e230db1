// VOSK-1: the report program.  The main program starts it with the name of
// a report definition; it runs the definition (and the ones it chains to),
// shows its closing line and ends.
#include <cstdio>
#include <string>

#include "JOURNAL.h"
#include "ESCPPDF.h"
#include "PROGINFO.h"
#include "RPTRUN.h"
#include "SCREEN.h"

int main(int argc, char** argv) {
    // The command line is the name of a report definition; only a single
    // "--help" or "--version" is read as an option.
    if (AnswerInfoOption(argc, argv, "VOSK-1",
                         "usage: VOSK-1 DEFINITION\n"
                         "Runs the report definition DEFINITION (DEFINITION.RPT when it has no dot)\n"
                         "of the practice in the current folder: a report, a batch job or a browse.\n"))
        return 0;
    // Reports sent to a pdf: port become REPORT-....pdf files.
    RegisterPdfPrinting("REPORT");
    // A save cut off part way (a kill, a power cut) is undone before
    // anything is read.
    const std::string left = UndoLeftWriteGroups();
    if (!left.empty()) {
        std::fprintf(stderr, "VOSK-1: %s\n", left.c_str());
        return 1;
    }
    ConsoleOpen();
    std::string tail;
    for (int i = 1; i < argc; ++i) tail += (i > 1 ? " " : "") + std::string(argv[i]);
    return RunReportProgram(tail);
}
