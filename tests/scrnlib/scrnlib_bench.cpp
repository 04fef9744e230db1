// Runs every transition effect once over a full-screen picture and prints
// how long each took beside the time its pauses add up to (1.25 ms a unit,
// 55 ms a clock tick).  Nothing is asserted: the figures are for a person.
// Under the terminal backend the effects are seen as they run; under
// VOSK_CONSOLE=headless the console times are virtual.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "SCREEN.h"
#include "SCRNDISP.h"
#include "SCRNLIB.h"
#include "TIMING.h"

namespace {

void PutWord(std::string& b, int v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// A library of one 25-row picture per effect 2..11, each in its own colours.
std::string BenchLibrary() {
    std::vector<std::string> images;
    for (int effect = 2; effect <= 11; ++effect) {
        std::string img{1, 1, 25, 80};
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c) {
                img.push_back(static_cast<char>(r == 12 && c >= 36 && c < 36 + 8 ? "EFFECT  "[c - 36]
                                                                                 : 0xB0 + (effect % 3)));
                img.push_back(static_cast<char>(0x10 * (effect % 7 + 1) + 15));
            }
        images.push_back(img);
    }
    std::string words;
    int n = static_cast<int>(images.size());
    PutWord(words, n);
    PutWord(words, 26);
    words.resize(14, '\0');
    int index = 7 * (n + 1);
    for (int k = 0; k < n; ++k) {
        PutWord(words, index);
        PutWord(words, static_cast<int>(images[k].size()));
        words.push_back(static_cast<char>(k + 2));
        words.push_back(25);
        std::string name = "E" + std::to_string(k + 2);
        name.resize(8, '\0');
        words += name;
        index += static_cast<int>(images[k].size()) / 2;
    }
    for (const std::string& img : images) words += img;
    std::string file{'\xFD', 0, 0, 0, 0};
    PutWord(file, static_cast<int>(words.size()));
    return file + words;
}

}  // namespace

int main() {
    char dir[] = "/tmp/fxbenchXXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
    std::ofstream("BENCH.QSL", std::ios::binary) << BenchLibrary();
    ConsoleOpen();
    struct Row {
        int effect;
        double wallMs;
        long consoleMs;
        double pauseMs;
    };
    std::vector<Row> rows;
    for (int effect = 2; effect <= 11; ++effect) {
        auto t0 = std::chrono::steady_clock::now();
        int64_t c0 = MonotonicMs();
        int mode = 0, code = 0;
        ShowLibraryScreen("BENCH", "E" + std::to_string(effect), 0, mode, code);
        int64_t c1 = MonotonicMs();
        auto t1 = std::chrono::steady_clock::now();
        EffectPauses p = LastEffectPauses();
        rows.push_back({effect, std::chrono::duration<double, std::milli>(t1 - t0).count(),
                        static_cast<long>(c1 - c0), p.units * 1.25 + p.ticks * 54.9});
        SleepMs(400);
    }
    ConsoleClose();
    std::printf("effect  wall ms  console ms  pauses ms\n");
    for (const Row& r : rows)
        std::printf("%6d %8.1f %11ld %10.1f\n", r.effect, r.wallMs, r.consoleMs, r.pauseMs);
    std::remove("BENCH.QSL");
    rmdir(dir);
    return 0;
}
