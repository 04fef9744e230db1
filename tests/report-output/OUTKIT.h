// Fixtures of the column, sort and report-output tests: layout files written
// straight from a list of fields, data files from records built through
// them, and a scratch practice folder the test runs in.  Header only.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../report-kit/REPORTKIT.h"
#include "../support/TESTKIT.h"
#include "LAYOUTS.h"
#include "SCREEN.h"

namespace outkit {

struct FieldSpec {
    std::string name;
    int type = FieldKind::Text;
    int width = 0;
    int decimals = 0;
    std::string picture;  // linked form
    int linkField = 0;
    int indexed = 0;
    FieldSpec(std::string n, int t, int w, int d = 0, std::string pic = "", int link = 0, int idx = 0)
        : name(std::move(n)), type(t), width(w), decimals(d), picture(std::move(pic)), linkField(link), indexed(idx) {}
};

inline void PutWord(std::string& bytes, size_t at, int value) {
    int16_t v = static_cast<int16_t>(value);
    std::memcpy(&bytes[at], &v, 2);
}

// The bytes of a layout file: the 7-byte image header, the header record and
// one 40-byte record per field.
inline std::string LayoutBytes(const std::vector<FieldSpec>& fields) {
    int length = 1;
    for (const FieldSpec& f : fields) length += f.width;
    std::string bytes(7 + 40 * (fields.size() + 1), '\0');
    bytes[0] = static_cast<char>(0xFD);
    PutWord(bytes, 7, static_cast<int>(fields.size()));
    PutWord(bytes, 9, length);
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldSpec& f = fields[i];
        size_t r = 7 + 40 * (i + 1);
        PutWord(bytes, r + 2, 5 + static_cast<int>(i));
        PutWord(bytes, r + 4, 10);
        PutWord(bytes, r + 6, 10 + f.width - 1);
        PutWord(bytes, r + 8, f.width);
        PutWord(bytes, r + 10, f.type);
        std::string pic = f.picture;
        pic.resize(8, ' ');
        std::memcpy(&bytes[r + 12], pic.data(), 8);
        PutWord(bytes, r + 20, f.linkField);
        PutWord(bytes, r + 22, f.indexed);
        std::string name = f.name;
        name.resize(8, ' ');
        std::memcpy(&bytes[r + 24], name.data(), 8);
        PutWord(bytes, r + 32, f.decimals);
    }
    return bytes;
}

// Writes NAME.AFF and NAME.DB (records built with the returned layout).
inline Layout WriteLayout(const std::string& name, const std::vector<FieldSpec>& fields) {
    std::string bytes = LayoutBytes(fields);
    testkit::WriteFile(name + ".AFF", bytes);
    Layout layout;
    DecodeLayout(bytes, layout);
    return layout;
}
inline void WriteRecords(const std::string& name, const std::vector<std::string>& records) {
    std::string all;
    for (const std::string& r : records) all += r;
    testkit::WriteFile(name + ".DB", all);
}

// A test that runs in a scratch folder with the headless console open.
struct InFolder {
    testkit::TempDir dir;
    std::string old;
    InFolder() {
        char buf[4096];
        old = getcwd(buf, sizeof buf) ? buf : ".";
        testkit::UseHeadlessConsole("2026-03-14T09:26:53");
        ConsoleOpen();
        if (chdir(dir.path.c_str()) != 0) old.clear();
    }
    ~InFolder() {
        if (!old.empty()) (void)chdir(old.c_str());
    }
};

}  // namespace outkit
