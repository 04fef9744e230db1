// vosk-design index PRACTICE-DIR: builds the quick index files of a practice.
//
// For every field layout (NAME.AFF) of the folder whose data file (NAME.DB)
// exists, every field the layout marks as indexed gets its quick index file
// FIELDNAME.NDX: one 16-bit key per record, as the report program reads it.
// A file is written through a temporary name and renamed into place, so a
// report never reads half an index.  Two layouts that index fields of one
// name would share one file name: the second is left out and said so.  A
// field name that would replace one of the main program's name indexes is
// left out too.
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "FILES.h"
#include "LAYOUTS.h"
#include "TEXTLIB.h"

namespace {

// The main program's own index files, which the report program never owns.
const char* const kNameIndexes[] = {"CLIENT.NDX", "EMPLOY.NDX", "RETINP.NDX", "TIMESH.NDX"};

bool IsNameIndex(std::string name) {
    UpperCase(name);
    for (const char* n : kNameIndexes)
        if (name == n) return true;
    return false;
}

// Written under a temporary name, made new (never through a link planted
// under it), then renamed over the index.
bool WriteIndex(const std::string& name, const std::string& bytes) {
    const std::string temp = name + ".tmp";
    FileDelete(temp);
    int handle = -1;
    FileCreate(temp, handle);
    if (DosError() != 0) return false;
    FileWrite(handle, bytes);
    bool ok = DosError() == 0;
    FileClose(handle);
    ok = ok && DosError() == 0;
    if (!ok) FileDelete(temp);
    return ok && std::rename(temp.c_str(), name.c_str()) == 0;
}

}  // namespace

int BuildQuickIndexes(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vosk-design index PRACTICE-DIR\n");
        return 2;
    }
    if (chdir(argv[2]) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    int failures = 0, written = 0;
    std::map<std::string, std::string> claimedBy;  // index file -> layout
    for (const std::string& layoutName : ListFiles("*.AFF")) {
        std::string base = StripExtension(layoutName);
        std::string dataName = base + ".DB";
        if (FileExists(dataName) == 0) continue;  // a criteria form, or no data yet
        LayoutSet set;
        if (!ReadLayoutFile(layoutName, set.layout)) {
            std::fprintf(stderr, "vosk-design: cannot read %s\n", layoutName.c_str());
            ++failures;
            continue;
        }
        std::vector<int> fields;
        for (int k = 1; k <= set.layout.FieldCount; ++k) {
            const LayoutField& f = set.layout.fields[static_cast<size_t>(k)];
            if (f.Indexed != 0 && QuickIndexType(f.FieldType) && !TrimText(f.FieldName).empty())
                fields.push_back(k);
        }
        if (fields.empty()) continue;
        if (!OpenRecordFile(dataName, set)) {
            std::fprintf(stderr, "vosk-design: cannot read %s\n", dataName.c_str());
            ++failures;
            continue;
        }
        for (int k : fields) {
            const LayoutField& f = set.layout.fields[static_cast<size_t>(k)];
            std::string indexName = QuickIndexName(dataName, f.FieldName);
            std::string key = indexName;
            UpperCase(key);
            if (IsNameIndex(indexName)) {
                std::fprintf(stderr, "vosk-design: %s: field %s is not indexed: %s is the main program's name index\n",
                             layoutName.c_str(), RTrimText(f.FieldName).c_str(), indexName.c_str());
                ++failures;
                continue;
            }
            auto claimed = claimedBy.find(key);
            if (claimed != claimedBy.end()) {
                std::fprintf(stderr, "vosk-design: %s: field %s is not indexed: %s already belongs to %s\n",
                             layoutName.c_str(), RTrimText(f.FieldName).c_str(), indexName.c_str(),
                             claimed->second.c_str());
                ++failures;
                continue;
            }
            claimedBy[key] = layoutName;
            std::vector<int16_t> keys(static_cast<size_t>(set.file.records) + 1, 0);
            for (int32_t r = 1; r <= set.file.records; ++r) {
                ReadSetRecord(set, r);
                keys[static_cast<size_t>(r)] = QuickIndexKey(f.FieldType, FieldBytes(set, k));
            }
            if (!WriteIndex(indexName, EncodeQuickIndex(keys))) {
                std::fprintf(stderr, "vosk-design: cannot write %s\n", indexName.c_str());
                ++failures;
                continue;
            }
            std::printf("%s: %d records of %s (field %s)\n", indexName.c_str(), set.file.records,
                        dataName.c_str(), RTrimText(f.FieldName).c_str());
            ++written;
        }
        CloseReportDataFile(set.file);
    }
    if (written == 0 && failures == 0) std::printf("No layout of this folder marks a field as indexed.\n");
    return failures == 0 ? 0 : 1;
}
