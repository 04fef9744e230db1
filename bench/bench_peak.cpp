// The benchmarks' run helper: runs one program and writes how it went.
//
//   bench_peak LIMIT RESULT PROGRAM [ARGS...]
//
// Runs PROGRAM (stdin and stdout /dev/null, this environment), stops it after
// LIMIT seconds, and writes "seconds peak-KB exit-status stopped" to RESULT.
// It exists to be small: a program started from a large process counts that
// process's resident size in its own peak, one started from this one does
// not (less this helper's few hundred kilobytes).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BENCHKIT.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: bench_peak LIMIT RESULT PROGRAM [ARGS...]\n", stderr);
        return 2;
    }
    std::vector<std::string> program(argv + 3, argv + argc);
    benchkit::Run run = benchkit::RunDirect(program, {}, std::atof(argv[1]));
    FILE* f = std::fopen(argv[2], "w");
    if (f == nullptr) return 1;
    std::fprintf(f, "%.6f %ld %d %d\n", run.seconds, run.peakKb, run.status, run.timedOut ? 1 : 0);
    return std::fclose(f) == 0 ? 0 : 1;
}
