// vosk-snapshot: draws a snapshot of the headless console as a PNG picture
// of the text screen (the pictures of the user guide are made this way).
//
//   vosk-snapshot [--snap N] [--crop FIRST-LAST] [--cursor] [--font FILE]
//                 SNAPSHOT-FILE OUTPUT.png
//
// --snap N          the snapshot numbered N in its header (default: the last)
// --crop FIRST-LAST only screen rows FIRST to LAST (1-based, inclusive)
// --cursor          draw the cursor, when the snapshot shows it, as an underline
// --font FILE       the monospaced font for the text (default: DejaVu Sans Mono)
//
// Exit status: 0 written; 1 the font could not be loaded or the picture not
// written; 2 wrong arguments, or a snapshot file that cannot be read, is
// damaged or has no such snapshot (the reason is printed).
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "PROGINFO.h"
#include "SNAPDRAW.h"
#include "SNAPFILE.h"

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

constexpr const char* kUsage =
    "usage: vosk-snapshot [--snap N] [--crop FIRST-LAST] [--cursor] [--font FILE]\n"
    "                     SNAPSHOT-FILE OUTPUT.png\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

bool Number(std::string_view s, int& value) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size() && value >= 1;
}

int Fail(const std::string& what, int status) {
    std::fprintf(stderr, "vosk-snapshot: %s\n", what.c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (AnswerInfoOption(argc, argv, "vosk-snapshot", kUsage)) return 0;
    int wanted = 0;  // 0: the last
    int cropFirst = 0, cropLast = 0;
    DrawOptions options;
    options.fontFile = kDefaultFont;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--snap" && hasValue) {
            if (!Number(argv[++i], wanted)) return Usage();
        } else if (a == "--crop" && hasValue) {
            std::string_view range = argv[++i];
            size_t dash = range.find('-');
            if (dash == std::string_view::npos || !Number(range.substr(0, dash), cropFirst) ||
                !Number(range.substr(dash + 1), cropLast) || cropLast < cropFirst)
                return Usage();
        } else if (a == "--cursor") {
            options.cursor = true;
        } else if (a == "--font" && hasValue) {
            options.fontFile = argv[++i];
        } else if (a.substr(0, 2) == "--" || a.empty()) {
            return Usage();
        } else {
            files.emplace_back(a);
        }
    }
    if (files.size() != 2) return Usage();

    std::ifstream in(files[0], std::ios::binary);
    if (!in) return Fail("cannot read the snapshot file " + files[0], 2);
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) return Fail("cannot read the snapshot file " + files[0], 2);

    std::vector<Snapshot> snapshots;
    std::string error;
    if (!ReadSnapshots(text.str(), snapshots, error))
        return Fail(files[0] + ": damaged snapshot file: " + error, 2);
    if (snapshots.empty()) return Fail(files[0] + " holds no snapshot", 2);
    const Snapshot* chosen = &snapshots.back();
    if (wanted != 0) {
        chosen = nullptr;
        for (const Snapshot& s : snapshots)
            if (s.number == wanted) chosen = &s;
        if (chosen == nullptr)
            return Fail(files[0] + " has no snapshot " + std::to_string(wanted) + " (it holds " +
                            std::to_string(snapshots.size()) + ")",
                        2);
    }
    if (cropFirst != 0) {
        if (cropLast > chosen->rows)
            return Fail("--crop " + std::to_string(cropFirst) + "-" + std::to_string(cropLast) +
                            ": the snapshot has " + std::to_string(chosen->rows) + " rows",
                        2);
        options.firstRow = cropFirst;
        options.lastRow = cropLast;
    }
    if (!WriteSnapshotPng(*chosen, options, files[1], error)) return Fail(error, 1);
    return 0;
}
