// Speed of the main program on large practices: each step a user waits on,
// timed headless as a whole process, at 1,000, 10,000 and 100,000 clients
// with as many returns and time sheets.
//
// A practice is made by `vosk-practice new DIR --demo` and then grown from
// the demo's own records: client k is a copy of a demo client under the
// account k (four characters, 0-9 and A-Z) and a name of its own, return k
// belongs to client k, time sheet k to return k (all unbilled, no invoices;
// notes only on the demo's first records).  Every practice is run through
// each step once untimed (which also writes its name indexes) and then
// checked with `vosk-practice check`; the table says whether it was clean.
//
// The steps, each a VOSK15 run on a key script from the opening picture that
// ends with the script (the headless console ends the program when the keys
// are used up):
//   start        the opening picture and the main menu, nothing else
//   Clients      opening "Clients..........."
//   save client  opening it and saving one new client (a new account each run)
//   Time Sheet   opening "Time Sheet........"
//   Returns      opening "Returns..........."
//   Invoices     opening "Enter Invoices."
//   return field leaving the return field of an invoice (the unbilled time
//                of the return is added up)
//   status       applying a status in "Change Status....." (the return and
//                its time sheet rewritten)
// Every step runs five rounds in turn with the others; the medians of the
// whole process are printed, then the same less the start run (the step
// alone), and the peak resident memory of any run.
//
//   main_bench [--bin DIR] [--sizes N,N,...] [--folder DIR]
//     --bin     where VOSK15 and vosk-practice are (default: beside this program)
//     --sizes   the client counts (default 1000,10000,100000)
//     --folder  the scratch folder (default: a new one under /tmp, removed afterwards)
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BENCHKIT.h"
#include "LAYOUTS.h"
#include "PROCESS.h"

using benchkit::Contender;

namespace {


std::string ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

// Four characters of 0-9 and A-Z: the code of k.
std::string Code(int k) {
    const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i, k /= 36) s[static_cast<size_t>(i)] = digits[k % 36];
    return s;
}

// A field of a practice file, found through its layout.
struct Field {
    size_t at = 0, width = 0;
};

Field FieldOf(const Layout& layout, const char* name) {
    int pos = 0, width = 0;
    int k = FieldIndexOf(name, layout);
    if (k == 0) {
        std::fprintf(stderr, "main_bench: no field %s in the layout\n", name);
        std::exit(1);
    }
    FieldPosition(layout, k, pos, width);
    return {static_cast<size_t>(pos - 1), static_cast<size_t>(width)};
}

void Put(std::string& rec, const Field& f, const std::string& value) {
    for (size_t i = 0; i < f.width; ++i) rec[f.at + i] = i < value.size() ? value[i] : ' ';
}

Layout LayoutOf(const std::string& dir, const char* file) {
    Layout layout;
    if (!ReadLayoutFile(dir + "/" + file + ".AFF", layout)) {
        std::fprintf(stderr, "main_bench: no %s.AFF in %s\n", file, dir.c_str());
        std::exit(1);
    }
    return layout;
}

// The records of a data file, cut by the layout's length.
std::vector<std::string> Records(const std::string& name, const Layout& layout) {
    std::string bytes = ReadAll(name);
    std::vector<std::string> records;
    size_t length = static_cast<size_t>(layout.RecordLength);
    for (size_t at = 0; at + length <= bytes.size(); at += length) records.push_back(bytes.substr(at, length));
    return records;
}

// Grows the demo practice in dir to n clients, returns and time sheets.
void GrowPractice(const std::string& dir, int n) {
    Layout clientLayout = LayoutOf(dir, "CLIENT"), returnLayout = LayoutOf(dir, "RETINP"),
           sheetLayout = LayoutOf(dir, "TIMESH");
    std::vector<std::string> clients = Records(dir + "/CLIENT.DB", clientLayout),
                             returns = Records(dir + "/RETINP.DB", returnLayout),
                             sheets = Records(dir + "/TIMESH.DB", sheetLayout);
    Field account = FieldOf(clientLayout, "ACCOUNT"), name = FieldOf(clientLayout, "NAME"),
          clientNotes = FieldOf(clientLayout, "NOTES");
    Field retNo = FieldOf(returnLayout, "RETNO"), retAccount = FieldOf(returnLayout, "ACCOUNT"),
          retName = FieldOf(returnLayout, "NAME"), retNotes = FieldOf(returnLayout, "NOTES");
    Field sheetRet = FieldOf(sheetLayout, "RETNO"), sheetAccount = FieldOf(sheetLayout, "ACCOUNT"),
          sheetClient = FieldOf(sheetLayout, "CLIENT"), billed = FieldOf(sheetLayout, "BILLED");
    std::string clientBytes, returnBytes, sheetBytes;
    uint32_t seed = 99;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
    for (int k = 1; k <= n; ++k) {
        size_t i = static_cast<size_t>(k - 1);
        std::string c = clients[i % clients.size()], r = returns[i % returns.size()], t = sheets[i % sheets.size()];
        std::string who = benchkit::ClientName(next);
        Put(c, account, Code(k));
        Put(c, name, who);
        if (i >= clients.size()) Put(c, clientNotes, std::string(clientNotes.width, '\0'));
        Put(r, retNo, Code(k));
        Put(r, retAccount, Code(k));
        Put(r, retName, who);
        if (i >= returns.size()) Put(r, retNotes, std::string(retNotes.width, '\0'));
        Put(t, sheetRet, Code(k));
        Put(t, sheetAccount, Code(k));
        Put(t, sheetClient, who);
        Put(t, billed, " ");
        clientBytes += c;
        returnBytes += r;
        sheetBytes += t;
    }
    WriteAll(dir + "/CLIENT.DB", clientBytes);
    WriteAll(dir + "/RETINP.DB", returnBytes);
    WriteAll(dir + "/TIMESH.DB", sheetBytes);
    WriteAll(dir + "/INVINP.DB", "");
    // The counter past every number given.
    WriteAll(dir + "/RETNUM.DB", Code(n));
    for (const char* index : {"CLIENT.NDX", "RETINP.NDX", "TIMESH.NDX"}) std::remove((dir + "/" + index).c_str());
}

const std::string kOpen = "{Enter}";
const std::string kClients = "{Right}{Right}{Right}{Right}{Down}{Enter}";
const std::string kReturns = "{Right}{Right}{Right}{Right}{Down}{Down}{Enter}";
const std::string kTimeSheet = "{Right}{Right}{Right}{Right}{Down}{Down}{Down}{Enter}";
const std::string kStatus = "{Right}{Right}{Right}{Right}{Down}{Down}{Down}{Down}{Enter}";
const std::string kInvoices = "{Right}{Right}{Right}{Enter}";

struct Step {
    const char* name;
    std::string keys;
};

}  // namespace

int main(int argc, char** argv) {
    std::string bin, folder;
    std::vector<int> sizes = {1000, 10000, 100000};
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--bin") {
            bin = argv[i + 1];
        } else if (a == "--folder") {
            folder = argv[i + 1];
        } else if (a == "--sizes") {
            sizes = benchkit::NumbersOf(argv[i + 1]);
        } else {
            std::fprintf(stderr, "main_bench: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (bin.empty()) bin = ExecutableDir();
    const std::string vosk15 = bin + "/VOSK15", practice = bin + "/vosk-practice";
    bool own = folder.empty();
    if (own) {
        char templ[] = "/tmp/vosk-main-bench-XXXXXX";
        folder = mkdtemp(templ);
    }
    std::printf("\nmain program, each step a whole VOSK15 process (headless), medians of 5 rounds, in ms;\n"
                "\"step\" is the process less the start run; VOSK15 from %s; %ld cores\n",
                bin.c_str(), sysconf(_SC_NPROCESSORS_ONLN));
    const std::vector<const char*> names = {"start", "Clients", "save client", "Time Sheet", "Returns",
                                            "Invoices", "return field", "status"};
    std::printf("%8s %-7s", "clients", "");
    for (const char* n : names) std::printf(" %12s", n);
    std::printf(" %8s  %s\n", "peak MB", "check");
    for (int n : sizes) {
        const std::string dir = folder + "/P" + std::to_string(n);
        std::system(("rm -rf '" + dir + "'").c_str());
        if (benchkit::TimeRun({practice, "new", dir, "--demo"}, {}).status != 0) {
            std::printf("%8d could not make the practice\n", n);
            continue;
        }
        GrowPractice(dir, n);
        // Return n/2 has an unbilled time sheet; its client is its account.
        const std::string middle = Code(n / 2), keysFile = dir + "/.keys-";
        std::vector<Step> steps = {
            {"start", kOpen},
            {"Clients", kOpen + kClients},
            {"save client", ""},  // written before each run
            {"Time Sheet", kOpen + kTimeSheet},
            {"Returns", kOpen + kReturns},
            {"Invoices", kOpen + kInvoices},
            {"return field", kOpen + kInvoices + "{Tab}" + middle + "{Tab}"},
            {"status", kOpen + kStatus + middle + middle + "W{F3}"},
        };
        std::vector<Contender> contenders;
        for (size_t s = 0; s < steps.size(); ++s) {
            std::string keys = keysFile + std::to_string(s);
            WriteAll(keys, steps[s].keys);
            contenders.push_back({{vosk15},
                                  {"VOSK_CONSOLE=headless", "VOSK_SCREEN=/dev/null", "VOSK_HANDOVER=",
                                   "VOSK_NOW=2026-03-15T10:00:00", "VOSK_KEYS=" + keys},
                                  {}});
        }
        // A new client a run: its account is one no generated client has.
        int saved = 0;
        const std::string saveKeys = keysFile + "2";
        contenders[2].before = [&] {
            WriteAll(saveKeys, kOpen + kClients + "030198Z" + Code(saved++).substr(1) + "i{Enter}Bench, Client{F3}");
        };
        if (chdir(dir.c_str()) != 0) return 1;
        for (Contender& c : contenders) {
            if (c.before) c.before();
            benchkit::TimeRun(c.argv, c.env);
        }
        benchkit::Run check = benchkit::TimeRun({practice, "check", dir}, {});
        const size_t clientLength = static_cast<size_t>(LayoutOf(dir, "CLIENT").RecordLength);
        struct stat before {};
        stat("CLIENT.DB", &before);
        const int savedBefore = saved;
        benchkit::RunRounds(contenders, 5);
        struct stat after {};
        stat("CLIENT.DB", &after);
        bool allSaved = static_cast<size_t>(after.st_size - before.st_size) ==
                        static_cast<size_t>(saved - savedBefore) * clientLength;
        const double start = contenders[0].Median();
        long peak = 0;
        for (const Contender& c : contenders) peak = std::max(peak, c.PeakKb());
        std::printf("%8d %-7s", n, "process");
        for (const Contender& c : contenders) std::printf(" %12.1f", c.Median() * 1000);
        std::printf(" %8.1f  %s%s\n", static_cast<double>(peak) / 1024.0,
                    check.status == 0 ? "clean" : "FINDINGS (vosk-practice check)",
                    allSaved ? "" : "  (a save run did not add its client!)");
        std::printf("%8s %-7s %12s", "", "step", "");
        for (size_t s = 1; s < contenders.size(); ++s) std::printf(" %12.1f", (contenders[s].Median() - start) * 1000);
        std::printf("\n");
        std::fflush(stdout);
        if (chdir(folder.c_str()) != 0) return 1;
    }
    if (own) std::system(("rm -rf '" + folder + "'").c_str());
    return 0;
}
