// monkey-keys fill: writes a script that fills an empty practice with a few
// clients with notes and invoice terms, for the random runs to work on.
// monkey-keys SEED COUNT [COMMAND [SNAPEVERY]]: writes a key script of COUNT
// random events to standard output, the same script for the same seed on
// every machine (its own generator, no library distribution).  Events:
// printable characters, every special key, F1-F10, Ctrl and Alt with
// letters and digits, characters by code, clicks, right clicks and drags at
// random cells, and now and then a wait.  With COMMAND (1 or more) the
// script first gets past the opening picture and starts that command of
// the main menu (see kCommands); with SNAPEVERY a {Snap} follows every
// SNAPEVERY events, so that a run's snapshots count the events it took.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// xorshift64*: small, fast and fixed.
struct Random {
    uint64_t s;
    explicit Random(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {
        if (s == 0) s = 1;
    }
    uint64_t Next() {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 0x2545F4914F6CDD1Dull;
    }
    int Below(int n) { return static_cast<int>((Next() >> 33) % static_cast<uint64_t>(n)); }
};

const char* const kSpecial[] = {"Enter", "Esc", "Tab", "ShiftTab", "Bksp", "Up", "Down", "Left", "Right",
                                "Home", "End", "PgUp", "PgDn", "Ins", "Del", "F1", "F2", "F3", "F4", "F5",
                                "F6", "F7", "F8", "F9", "F10", "CtrlLeft", "CtrlRight", "CtrlHome",
                                "CtrlEnd", "CtrlPgUp", "CtrlPgDn"};

// The main-menu commands, as menu (Rights from the bar) and item (Downs + 1).
// Quit is left out: the random keys find it often enough by themselves.
struct Item {
    int menu, item;
};
const Item kCommands[] = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {3, 1}, {3, 2},
                          {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {5, 1}, {5, 2}, {5, 3}, {5, 4}};
constexpr int kCommandCount = sizeof kCommands / sizeof kCommands[0];

std::string Event(Random& r) {
    int kind = r.Below(100);
    if (kind < 45) {  // a printable character
        char c = static_cast<char>(32 + r.Below(95));
        if (c == '{') return "{{";
        if (c == '}') return "}}";
        return std::string(1, c);
    }
    if (kind < 53) return std::string(r.Below(4) == 0 ? "{Enter}" : "{Tab}");
    if (kind < 75) {
        const char* key = kSpecial[r.Below(sizeof kSpecial / sizeof kSpecial[0])];
        // Esc leaves commands: keep it rarer than the rest.
        if (std::string(key) == "Esc" && r.Below(3) != 0) key = "Down";
        return std::string("{") + key + "}";
    }
    if (kind < 80) {
        int k = r.Below(36);
        char c = static_cast<char>(k < 26 ? 'A' + k : '0' + k - 26);
        return std::string("{Alt+") + c + "}";
    }
    if (kind < 83) return std::string("{Ctrl+") + static_cast<char>('A' + r.Below(26)) + "}";
    if (kind < 85) return "{Char " + std::to_string(1 + r.Below(255)) + "}";
    auto cell = [&] { return std::to_string(1 + r.Below(25)) + " " + std::to_string(1 + r.Below(80)); };
    if (kind < 93) return "{Click " + cell() + "}";
    if (kind < 95) return "{RClick " + cell() + "}";
    if (kind < 98) {
        std::string s = "{Press " + cell() + "}";
        for (int k = r.Below(4); k > 0; --k) s += "{Drag " + cell() + "}";
        return s + "{Release " + cell() + "}";
    }
    return "{Wait " + std::to_string(1 + r.Below(r.Below(10) == 0 ? 5000 : 300)) + "}";
}

}  // namespace

std::string FillScript() {
    std::string s = "{Enter}{Right}{Right}{Right}{Right}{Down}{Enter}";
    const char* names[] = {"Abbott, Ann", "Baker, Bill", "Carter, Cy", "Dunn, Dora", "Ellis, Ed",
                           "Foster, Fay", "Grant, Gil", "Hayes, Hal", "Irwin, Ida", "Jones, Joe"};
    for (int i = 0; i < 10; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "%c%03d", 'A' + i, 100 + i);
        s += "0301" + std::to_string(90 + i) + code + "i{Enter}" + names[i];
        for (int k = 0; k < 17; ++k) s += "{Tab}";
        s += "Notes of " + std::string(names[i]) + ".{Enter}Second line.{F3}";
    }
    s += "{Esc}{Left}{Left}{Home}{Down}{Enter}";
    s += "DDue on receipt{F3}NNet 30 days{F3}{Esc}\n";
    return s;
}

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "fill") {
        std::string s = FillScript();
        std::fwrite(s.data(), 1, s.size(), stdout);
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: monkey-keys SEED COUNT [COMMAND [SNAPEVERY]]  (COMMAND 1..%d, 0 none)\n",
                     kCommandCount);
        return 2;
    }
    Random r(std::strtoull(argv[1], nullptr, 10));
    long count = std::atol(argv[2]);
    int command = argc > 3 ? std::atoi(argv[3]) : 0;
    long snapEvery = argc > 4 ? std::atol(argv[4]) : 0;
    std::string out;
    if (command > 0) {
        const Item& c = kCommands[(command - 1) % kCommandCount];
        out += "{Enter}";
        for (int k = 0; k < c.menu; ++k) out += "{Right}";
        for (int k = 1; k < c.item; ++k) out += "{Down}";
        out += "{Enter}\n";
    }
    size_t lineStart = out.size();
    for (long i = 1; i <= count; ++i) {
        out += Event(r);
        if (snapEvery > 0 && i % snapEvery == 0) out += "{Snap}";
        if (out.size() - lineStart > 100) {
            out += '\n';
            lineStart = out.size();
        }
    }
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
