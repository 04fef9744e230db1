// vosk-design: builds the application library from its text sources, prints
// compiled library files as text, and shows a library screen.
//
//   vosk-design build [--name LIB] SRC-DIR OUT-DIR
//   vosk-design dump FILE [NAME]
//   vosk-design show LIBRARY NAME [COLOURMODE [SHOWMODE]]
//   vosk-design index PRACTICE-DIR   (the quick indexes of the report program)
//
// show also takes NAME+NAME+... to draw several screens over one another,
// as the programs build their screens.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "DESIGN.h"
#include "LIBFOLDER.h"
#include "KEYBOARD.h"
#include "PROGINFO.h"
#include "SCREEN.h"
#include "SCRNLIB.h"

namespace fs = std::filesystem;

namespace {

// Picks a command from the first argument and passes the whole argument vector on, so each handler
// defined here counts its own operands from argv[2] and returns the exit status: 0 for success, 1
// for a failed job, 2 for a wrong command line. A build gathers its outputs in memory and writes
// them after the whole library has been built without error. Showing a screen takes over the
// console, which has to be closed again before a message goes to standard error.
constexpr const char* kUsage =
    "usage: vosk-design build [--name LIB] SRC-DIR OUT-DIR\n"
    "       vosk-design dump FILE [NAME]\n"
    "       vosk-design show LIBRARY NAME [COLOURMODE [SHOWMODE]]\n"
    "       vosk-design try LIBRARY FORM\n"
    "       vosk-design index PRACTICE-DIR\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Writes every output, each through a temporary file renamed into place.
bool WriteOutputs(const Outputs& outputs, const std::string& dir) {
    std::error_code ec;
    // The result is not looked at here: a folder that could not be made shows when the first file
    // in it cannot be opened.
    fs::create_directories(dir, ec);
    for (const auto& [name, bytes] : outputs) {
        fs::path target = fs::path(dir) / name;
        fs::path temp = target;
        // Appends to the full name (X.QSL becomes X.QSL.tmp) and stays in the same folder, so the
        // rename never crosses file systems.
        temp += ".tmp";
        {
            // The stream has a block of its own so that it is closed before the rename.
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                std::fprintf(stderr, "vosk-design: cannot write %s\n", temp.c_str());
                return false;
            }
        }
        fs::rename(temp, target, ec);
        if (ec) {
            std::fprintf(stderr, "vosk-design: cannot write %s: %s\n", target.c_str(), ec.message().c_str());
            return false;
        }
    }
    return true;
}

int Build(int argc, char** argv) {
    std::string name = "VOSK15";
    int i = 2;
    // With "build --name LIB SRC OUT" argc is 6 and i moves from 2 to 4, which leaves the two
    // operands wanted below. A last "--name" without a value is counted as an operand.
    if (i + 1 < argc && std::string(argv[i]) == "--name") {
        name = argv[i + 1];
        i += 2;
    }
    if (argc - i != 2) return Usage();
    Outputs outputs;
    Diagnostics diagnostics;
    if (!BuildLibrary(argv[i], name, outputs, diagnostics)) {
        for (const Diagnostic& d : diagnostics.list)
            std::fprintf(stderr, "%s:%d:%d: error: %s\n", d.file.c_str(), d.line, d.col, d.message.c_str());
        std::fprintf(stderr, "vosk-design: %zu error(s); nothing written\n", diagnostics.list.size());
        return 1;
    }
    return WriteOutputs(outputs, argv[i + 1]) ? 0 : 1;
}

int Dump(int argc, char** argv) {
    if (argc != 3 && argc != 4) return Usage();
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vosk-design: cannot read %s\n", argv[2]);
        return 1;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string out, error;
    bool ok = DumpFile(argv[2], bytes.str(), argc == 4 ? argv[3] : "", out, error);
    // Printed before the result is tested, so text produced ahead of an error is still seen.
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (!ok) {
        std::fprintf(stderr, "vosk-design: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return 0;
}

int Show(int argc, char** argv) {
    if (argc < 4 || argc > 6) return Usage();
    int colour = argc > 4 ? std::atoi(argv[4]) : 0;
    int mode = argc > 5 ? std::atoi(argv[5]) : 0;
    int code = 0;
    // This opens the console and changes the current folder, so the argument count is checked
    // before it and ConsoleClose must follow on every path.
    const std::string library = EnterLibraryFolder(argv[2]);
    Color(7, 0);
    Cls();
    Locate(-1, -1, 0);
    std::string names = argv[3];
    std::string failed;
    // "A+B" gives A, then B, and ends with from at 4, past the size of 3. The first screen that
    // fails stops the loop, and its name stays in failed for the message.
    for (size_t from = 0; code == 0 && from <= names.size();) {
        size_t plus = names.find('+', from);
        if (plus == std::string::npos) plus = names.size();
        failed = names.substr(from, plus - from);
        // A fresh copy for each screen, so that one call cannot change the mode of the next.
        int m = mode;
        ShowLibraryScreen(library, failed, colour, m, code);
        from = plus + 1;
    }
    if (code == 0) {
        WaitKey();
    }
    ConsoleClose();
    // Indexed by code + 1, because codes start at -1: code 1 picks the third text.
    static const char* kWhy[] = {"the library is missing or damaged", "", "no screen of that name",
                                 "the screen needs more rows than the display has"};
    if (code != 0) {
        std::fprintf(stderr, "vosk-design: %s: %s\n", failed.c_str(), kWhy[code + 1]);
        return 1;
    }
    return 0;
}

}  // namespace

// Declared outside the unnamed namespace; inside it these would be different functions, local to
// this source.
int TryForm(int argc, char** argv);  // try.cpp: vosk-design try LIBRARY FORM
int BuildQuickIndexes(int argc, char** argv);  // INDEX.cpp: vosk-design index DIR

int main(int argc, char** argv) {
    if (AnswerInfoOption(argc, argv, "vosk-design", kUsage)) return 0;
    if (argc < 2) return Usage();
    std::string command = argv[1];
    if (command == "build") return Build(argc, argv);
    if (command == "dump") return Dump(argc, argv);
    if (command == "show") return Show(argc, argv);
    if (command == "try") return TryForm(argc, argv);
    if (command == "index") return BuildQuickIndexes(argc, argv);
    return Usage();
}
