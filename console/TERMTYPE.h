// Whether the terminal type (TERM) can show the programs' screens, asked
// before the terminal is taken over: the terminal is not touched.
#pragma once
#include <string>

// Why the terminal type cannot be used, or "" when it can: no type at all, a
// type the terminal database does not know, or one that cannot put the
// cursor at a place on the screen (a printing terminal, "dumb").  The
// answer names the TERM value and says what to set.  fd: the terminal.
std::string TerminalTypeProblem(int fd);
