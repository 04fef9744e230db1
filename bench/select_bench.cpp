// Selection speed of the report program: generates data files of 100,000
// and 1,000,000 client records in a scratch folder, runs the selection alone
// over each with a few kinds of criteria, and prints records per second.
// The console is the headless one, so the figures are the scan's own.
//
//   select_bench [FOLDER]     (default: a new folder under /tmp, removed after)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "LAYOUTS.h"
#include "SCREEN.h"
#include "SELECT.h"
#include "TEXTLIB.h"

namespace {

// One row of the table that LayoutBytes turns into a field record. The store is the field's width
// in bytes within a data record, so the stores decide the record length.
struct BenchField {
    const char* name;
    int type, store;
    bool indexed;
};
// Generate writes these fields at offsets it counts up by hand: 1, 27, 47, 49 and 57, with NOTES
// left blank from 59. A change of order or width here must be made there too, or the layout and
// the data no longer agree.
const BenchField kFields[] = {
    {"NAME", FieldKind::Text, 26, true},    {"CITY", FieldKind::Text, 20, false},
    {"STATE", FieldKind::UpperText, 2, false}, {"AMOUNT", FieldKind::Money, 8, false},
    {"DUE", FieldKind::Date, 2, true},      {"NOTES", FieldKind::Text, 60, false},
};

// Stores the low 16 bits of value, low byte first; at + 1 must lie inside s.
void PutWord(std::string& s, size_t at, int value) {
    s[at] = static_cast<char>(value & 0xFF);
    s[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Builds the layout file in memory and hands back the record length: 1 leading byte plus stores of
// 26, 20, 2, 8, 2 and 60 gives 119. The image is a 40-byte header followed by 40 bytes for each
// field.
std::string LayoutBytes(int& recordLength) {
    recordLength = 1;
    for (const BenchField& f : kFields) recordLength += f.store;
    std::string image(40, '\0');
    PutWord(image, 0, static_cast<int>(sizeof kFields / sizeof kFields[0]));
    PutWord(image, 2, recordLength);
    for (const BenchField& f : kFields) {
        std::string r(40, '\0');
        PutWord(r, 8, f.store);
        PutWord(r, 10, f.type);
        std::memset(r.data() + 12, ' ', 8);
        PutWord(r, 22, f.indexed ? 1 : 0);
        std::string name = PadName(f.name);
        std::memcpy(r.data() + 24, name.data(), 8);
        image += r;
    }
    // The explicit 7 keeps the NUL bytes; without it the string would end after the first byte.
    return std::string("\xFD\0\0\0\0\0\0", 7) + image + "\x1A";
}

const char* const kNames[] = {"SMITH", "SMITHSON", "JONES", "BLACKSMITH", "MILLER", "DAVIS", "GARCIA",
                              "RODRIGUEZ", "WILSON", "MARTINEZ", "ANDERSON", "TAYLOR", "THOMAS", "MOORE"};
const char* const kCities[] = {"NEW YORK", "DALLAS", "AUSTIN", "BOSTON", "MIAMI", "DENVER", "SEATTLE"};

void Generate(const std::string& base, int32_t records, int recordLength) {
    std::ofstream out(base + ".DB", std::ios::binary | std::ios::trunc);
    // Both lists start with an unused zero entry, so that the key of record r stands at index r.
    std::vector<int16_t> nameKeys(1), dueKeys(1);
    std::string rec(static_cast<size_t>(recordLength), ' ');
    uint32_t seed = 12345;
    // The fixed seed and the wrapping 32-bit arithmetic give the same data on every run. Results
    // lie between 0 and 32767.
    auto next = [&]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int32_t r = 1; r <= records; ++r) {
        // Wipes the previous record, so a short name leaves no tail of a longer one and a '!' in
        // byte 0 does not carry over.
        std::fill(rec.begin(), rec.end(), ' ');
        size_t at = 1;
        std::string name = kNames[next() % 14];
        std::memcpy(rec.data() + at, name.data(), name.size());
        // The key is taken from the blank-padded 26 bytes as stored, not from the bare name.
        nameKeys.push_back(QuickIndexKey(FieldKind::Text, std::string_view(rec).substr(at, 26)));
        at += 26;
        std::string city = kCities[next() % 7];
        std::memcpy(rec.data() + at, city.data(), city.size());
        at += 20;
        std::memcpy(rec.data() + at, "TX", 2);
        at += 2;
        double amount = (next() % 100000) / 100.0;
        std::memcpy(rec.data() + at, &amount, 8);
        at += 8;
        int16_t due = static_cast<int16_t>(16000 + next() % 400);
        std::memcpy(rec.data() + at, &due, 2);
        dueKeys.push_back(due);
        if (next() % 50 == 0) rec[0] = '!';
        out.write(rec.data(), static_cast<std::streamsize>(rec.size()));
    }
    // The temporary stream closes at the end of the statement, so the index is complete on disk
    // before main renames it.
    std::ofstream(base + "NAME.NDX", std::ios::binary | std::ios::trunc) << EncodeQuickIndex(nameKeys);
    std::ofstream(base + "DUE.NDX", std::ios::binary | std::ios::trunc) << EncodeQuickIndex(dueKeys);
}

void Measure(const std::string& dataName, const char* what, const std::string& criteria, bool withIndex) {
    Layout layout;
    if (!ReadLayout(dataName, layout)) {
        std::printf("no layout for %s\n", dataName.c_str());
        return;
    }
    // Changes only this run's copy; the next call reads the layout again and finds the index marks
    // back.
    if (!withIndex)
        for (LayoutField& f : layout.fields) f.Indexed = 0;
    CriteriaTable table;
    BatchValues batch;
    CriteriaError error;
    if (criteria.empty()) {
        SetUpCriteriaTable(layout, table);
    } else if (!ParseCriteria(criteria, layout, table, batch, nullptr, 16200, error)) {
        std::printf("criteria error: %s\n", error.lines.back().c_str());
        return;
    }
    MatchList matches;
    std::string missing;
    SelectionStats stats;
    // Parsing and the record count below stay outside the timed span.
    auto start = std::chrono::steady_clock::now();
    SelectRecords(dataName, CriteriaGroups(criteria), table, layout, matches, missing, &stats);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    LayoutSet probe;
    probe.layout = layout;
    OpenRecordFile(dataName, probe);
    int32_t n = probe.file.records;
    CloseReportDataFile(probe.file);
    // The rate divides all records in the file by the time, even when fewer were read: 1,000,000
    // records in 0.5 s print as 2,000,000 records/s. The last figure shows how many were really
    // read.
    std::printf("  %-34s %8d matches %9.3f s %12.0f records/s  (%d records read)\n", what, matches[0], seconds,
                n / seconds, stats.recordsRead);
}

}  // namespace

int main(int argc, char** argv) {
    // The environment must be set before ConsoleOpen, which picks the backend from it once.
    setenv("VOSK_CONSOLE", "headless", 1);
    setenv("VOSK_SCREEN", "/dev/null", 1);
    unsetenv("VOSK_KEYS");
    ConsoleOpen();
    std::string folder;
    bool own = argc < 2;
    if (own) {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char templ[] = "/tmp/vosk-bench-XXXXXX";
        folder = mkdtemp(templ);
    } else {
        folder = argv[1];
    }
    // From here on all data files are named relative to the folder.
    if (chdir(folder.c_str()) != 0) {
        std::perror(folder.c_str());
        return 1;
    }
    int recordLength = 0;
    std::string layout = LayoutBytes(recordLength);
    for (int32_t records : {100000, 1000000}) {
        std::string base = records == 100000 ? "SMALL" : "LARGE";
        std::ofstream(base + ".AFF", std::ios::binary | std::ios::trunc) << layout;
        Generate(base, records, recordLength);
        std::printf("%d records of %d bytes (%s.DB, %.1f MB)\n", records, recordLength, base.c_str(),
                    records * static_cast<double>(recordLength) / 1e6);
        // The quick index files of the generator are named after the fields
        // in the data file's folder; each size gets the files of its own.
        std::rename((base + "NAME.NDX").c_str(), "NAME.NDX");
        // The rename replaces the index of the previous size, so each size must be measured before
        // the next is generated.
        std::rename((base + "DUE.NDX").c_str(), "DUE.NDX");
        std::string data = base + ".DB";
        Measure(data, "no criteria", "", false);
        Measure(data, "NAME begins with SM", " NAME=SM ", false);
        Measure(data, "NAME contains SON", " NAME=*SON ", false);
        Measure(data, "AMOUNT 100 .. 200 and CITY", " AMOUNT>100  And AMOUNT<200  And CITY=DALLAS ", false);
        Measure(data, "NAME=SM Or NAME=JO", " NAME=SM  Or NAME=JO ", false);
        Measure(data, "NAME begins with SM, quick index", " NAME=SM ", true);
        Measure(data, "DUE = one day, quick index", " DUE=01-01-2024 ", true);
    }
    ConsoleClose();
    // Only a folder made here is removed; one named by the caller keeps its files.
    if (own) std::system(("rm -rf '" + folder + "'").c_str());
    return 0;
}
