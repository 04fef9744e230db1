// VOSK15, the main program.
#include "ESCPPDF.h"
#include "PROGINFO.h"
#include "VOSKS152.h"

int main(int argc, char** argv) {
    if (AnswerInfoOption(argc, argv, "VOSK15",
                         "usage: VOSK15 [/B]\n"
                         "Starts the practice-management program in the practice folder that is the\n"
                         "current folder.  /B (anywhere on the command line, in any case) uses the\n"
                         "black-and-white colours.\n"))
        return 0;
    // Invoices sent to a pdf: printer port become INV-....pdf files.
    RegisterPdfPrinting("INV");
    return Vosk15Main(argc, argv);
}
