// PROGINFO: the "--help" and "--version" answer every program and tool of
// VOSK gives.  A command line of exactly one argument "--help" prints the
// program's usage to standard output; exactly one "--version" prints
// "NAME 1.5" (the release of the whole system, set once in the build).  Any
// other command line is the program's own business, so "VOSK15 /B --help"
// or a report named "--help" among other words are left alone.
#pragma once

#include <string_view>

// The release of VOSK, as in "VOSK15 1.5".
std::string_view VoskVersion();

// When argv is exactly {program, "--help"} or {program, "--version"},
// prints the answer to standard output and returns true (the caller then
// ends with status 0); otherwise prints nothing and returns false.  usage
// is printed as given and should end with a newline.
bool AnswerInfoOption(int argc, char** argv, std::string_view name, std::string_view usage);
