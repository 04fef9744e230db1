// VOSK15, the main program.
#include "VOSKS152.h"

int main(int argc, char** argv) { return Vosk15Main(argc, argv); }
