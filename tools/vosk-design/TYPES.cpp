// The field types a source may name, with the stored length and display
// width each needs and the range its stored form can hold.
#include <cfloat>
#include <string>

#include "CP437.h"
#include "DESIGN.h"

namespace {

constexpr double kSingleMax = 3.4e38;
constexpr double kDoubleMax = 1.7e308;

// Blank values (-32767, -2147483647 and the most negative reals) are kept
// out of the default limits.
const TypeInfo kTypes[] = {
    {"Text", 1, -1, 0, false, 0, 0},
    {"UpperText", 2, -1, 0, false, 0, 0},
    {"Integer", 3, 2, 0, true, -32766, 32767},
    {"Single", 4, 4, 0, true, -kSingleMax, kSingleMax},
    {"Double", 5, 8, 0, true, -kDoubleMax, kDoubleMax},
    {"Date", 6, 2, 10, true, -32766, 32767},
    {"Phone", 7, 10, 14, false, 0, 0},
    {"SocialSecurity", 8, 9, 11, false, 0, 0},
    {"Zip", 9, 9, 10, false, 0, 0},
    {"Money", 10, 8, 0, true, -kDoubleMax, kDoubleMax},
    {"Indirect", 11, -1, 0, false, 0, 0},
    {"Linked", 12, -1, 0, false, 0, 0},
    {"ChoiceNumber", 13, 2, 0, false, 0, 0},
    {"Toggle", 14, 1, 0, false, 0, 0},
    {"DigitText", 16, -1, 0, false, 0, 0},
    {"Memo", 17, 4, 0, false, 0, 0},
    {"Long", 18, 4, 0, true, -2147483646.0, 2147483647.0},
    {"DateDMY", 19, 2, 10, true, -32766, 32767},
    {"ListChoice", 22, -1, 0, false, 0, 0},
    {"NameText", 23, -1, 0, false, 0, 0},
    {"Button", 24, 0, 0, false, 0, 0},
};

}  // namespace

const TypeInfo* TypeByName(std::string_view name) {
    for (const TypeInfo& t : kTypes)
        if (name == t.name) return &t;
    return nullptr;
}

const TypeInfo* TypeByCode(int code) {
    for (const TypeInfo& t : kTypes)
        if (code == t.code) return &t;
    return nullptr;
}

std::string TypeName(int code) {
    const TypeInfo* t = TypeByCode(code);
    return t ? t->name : "Type" + std::to_string(code);
}

bool ToCp437(std::string_view utf8, std::string& out, int& badColumn) {
    out.clear();
    size_t pos = 0;
    int column = 0;
    char32_t cp = 0;
    for (;;) {
        int n = DecodeUtf8(utf8, pos, cp);
        if (n == 0) break;
        ++column;
        int code = n < 0 ? -1 : UnicodeToCp437(cp);
        // Control characters other than the glyphs of code page 437 have no
        // place in a picture or a text line.
        if (code < 0 || cp < 32 || cp == 0x7F) {
            badColumn = column;
            return false;
        }
        out.push_back(static_cast<char>(code));
    }
    return true;
}
