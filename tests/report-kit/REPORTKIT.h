// Fixtures of the report program's tests: field layouts compiled by
// vosk-design from a small form source, and data records written by the test
// through those layouts.  Header only; a test includes it by its path.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "../support/TESTKIT.h"
#include "LAYOUTS.h"
#include "TEXTLIB.h"

namespace reportkit {

// A blank full screen for the forms of a fixture.
inline std::string BlankScreen(const std::string& name) {
    std::string s = "screen " + name + "\n  window 1 1 25 80\n  rows 25\n  default 17\n  picture\n";
    for (int r = 0; r < 25; ++r) s += "  |" + std::string(80, ' ') + "|\n";
    return s + "end\n";
}

// The parts of the invoice record that the invoice purge reads, at their
// places in the 262-byte record.
inline constexpr const char* kPurgeInvoiceForm = R"(
form INVINP
  data
  record 262
  field STATUS  Text      3 2     store 1 protect -1
  field INVDATE Date      4 20-29 pos 2 indexed
  field RETURN  UpperText 5 20-23 pos 4
  field REST    Text      6 20-79 store 254 pos 8
  field PRINTED Text      7 20    pos 262
end
)";

// Compiles forms (the text of a .form source; every form FOO needs a screen
// FOO, listed in screens) with vosk-design into dir/lib and copies the
// layouts into dir.  Returns the tool's messages; empty when it worked.
inline std::string BuildLayouts(const std::string& dir, const std::string& forms,
                                const std::vector<std::string>& screens) {
    std::string src = dir + "/src", lib = dir + "/lib";
    testkit::Shell("mkdir -p " + testkit::Quote(src));
    std::string screenText;
    for (const std::string& s : screens) screenText += BlankScreen(s);
    testkit::WriteFile(src + "/fixture.screen", screenText);
    testkit::WriteFile(src + "/fixture.form", forms);
    int status = 0;
    std::string out = testkit::Shell(testkit::Quote(testkit::Bin("vosk-design")) + " build " + testkit::Quote(src) +
                                         " " + testkit::Quote(lib) + " 2>&1",
                                     &status);
    if (status != 0) return out.empty() ? "vosk-design failed" : out;
    testkit::Shell("cp " + testkit::Quote(lib) + "/*.AFF " + testkit::Quote(dir));
    return "";
}

// A record of a layout, built field by field.
struct RecordBuilder {
    const Layout& layout;
    std::string bytes;
    explicit RecordBuilder(const Layout& l) : layout(l), bytes(static_cast<size_t>(l.RecordLength), ' ') {}
    RecordBuilder& Put(const std::string& field, const std::string& value) {
        int k = FieldIndexOf(field, layout);
        int pos = 0, width = 0;
        FieldPosition(layout, k, pos, width);
        for (int i = 0; i < width; ++i)
            bytes[static_cast<size_t>(pos - 1 + i)] = i < static_cast<int>(value.size()) ? value[static_cast<size_t>(i)] : ' ';
        return *this;
    }
    RecordBuilder& PutInt(const std::string& field, int16_t value) {
        return Put(field, std::string(reinterpret_cast<const char*>(&value), 2));
    }
    RecordBuilder& PutDouble(const std::string& field, double value) {
        return Put(field, std::string(reinterpret_cast<const char*>(&value), 8));
    }
    RecordBuilder& PutDate(const std::string& field, const std::string& mmddyyyy) {
        return PutInt(field, static_cast<int16_t>(DateToDays(mmddyyyy)));
    }
    RecordBuilder& Deleted() {
        bytes[0] = '!';
        return *this;
    }
};

// The layout as compiled, read back from dir.
inline Layout LoadFixtureLayout(const std::string& path) {
    Layout layout;
    DecodeLayout(testkit::ReadFile(path), layout);
    return layout;
}

}  // namespace reportkit
