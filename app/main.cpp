// VOSK15, the main program.
#include "ESCPPDF.h"
#include "VOSKS152.h"

int main(int argc, char** argv) {
    // Invoices sent to a pdf: printer port become INV-....pdf files.
    RegisterPdfPrinting("INV");
    return Vosk15Main(argc, argv);
}
