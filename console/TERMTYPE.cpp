// TERMTYPE (see TERMTYPE.h): the terminal database is asked about TERM and
// given up again, so that the terminal backend starts on a known type.
#include "TERMTYPE.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>

std::string TerminalTypeProblem(int fd) {
    const char* term = std::getenv("TERM");
    const std::string advice =
        " to the type of this terminal (for example TERM=xterm-256color, or the type your terminal "
        "program names in its settings) and start again";
    if (term == nullptr || *term == '\0') return "TERM is not set: set it" + advice;
    const std::string named = std::string("the terminal type TERM=") + term;
    const std::string noCursor = " cannot move the cursor to a place on the screen, which every screen of the "
                                 "program needs";
    int err = 0;
    if (setupterm(term, fd, &err) != OK) {
        // 1: a printing terminal; 0: none of that name, or a generic type
        // too little is known of; -1: no terminal database at all.
        if (err == 1) return named + noCursor + ": set TERM" + advice;
        if (err == 0) return named + " is not known here, or" + noCursor + ": set TERM" + advice;
        return named + " cannot be looked up (no terminal database was found): set TERM" + advice;
    }
    const char* cup = tigetstr(const_cast<char*>("cup"));
    const bool placesCursor = cup != nullptr && cup != reinterpret_cast<char*>(-1) && *cup != '\0';
    del_curterm(cur_term);
    if (!placesCursor) return named + noCursor + ": set TERM" + advice;
    return "";
}
