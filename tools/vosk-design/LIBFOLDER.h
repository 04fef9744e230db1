// The programs name their library files as short names in the practice
// folder.  The design tool may be given a library anywhere, by a path of any
// length, so before it reads one it starts the console (whose snapshot and
// script files are opened by then) and moves into the library's folder.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <string>

#include "SCREEN.h"

// Returns the library's name within its folder, which becomes the current
// one; the path itself when the folder cannot be entered.
inline std::string EnterLibraryFolder(const std::string& path) {
    ConsoleOpen();
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return path;
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    if (chdir(folder.c_str()) != 0) {
        std::perror(folder.c_str());
        return path;
    }
    return path.substr(slash + 1);
}
