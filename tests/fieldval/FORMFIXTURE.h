// Small forms built in code for the field value, formula and memo tests, and
// the headless console they draw on.
#pragma once
#include <cstdlib>
#include <cstring>
#include <string>

#include "../support/TESTKIT.h"
#include "FORMTYPES.h"
#include "SCREEN.h"

// Opens the console on the headless backend (once per test program), with
// the virtual clock at a fixed moment and snapshots thrown away.
inline void OpenHeadlessConsole() {
    static bool opened = false;
    if (opened) return;
    opened = true;
    testkit::UseHeadlessConsole("2024-03-15T10:00:00");
    ConsoleOpen();
}

struct FieldDef {
    int type = FieldTypes::Text;
    int width = 10;       // display width
    int store = -1;       // StoreLength; -1: the size the type stores
    const char* name = "";
    int decimals = 0;
    double min = -1e300;
    double max = 1e300;
    int extra = 0;
    int row = 0;          // 0: one row per field from row 2
    int col = 5;
    const char* currency = "";
};

// A one-page form: header record 0 and its fields packed in order.
struct TestForm {
    FieldTable table = FieldTable(1);
    FieldStrings strings = FieldStrings(1);

    static int StoredSize(int type, int width) {
        using namespace FieldTypes;
        switch (type) {
            case Integer: case Date: case DateDMY: return 2;
            case Long: case Single: return 4;
            case Double: case Money: return 8;
            case Phone: return 10;
            case SocialSecurity: case Zip: return 9;
            case Memo: case Button: return 0;
            default: return width;
        }
    }

    int Add(const FieldDef& def, const std::string& formula = "") {
        FieldInfo f;
        const int index = static_cast<int>(table.size());
        f.Row = static_cast<int16_t>(def.row ? def.row : index + 1);
        f.FirstCol = static_cast<int16_t>(def.col);
        f.LastCol = static_cast<int16_t>(def.col + def.width - 1);
        int kind = def.type == FieldTypes::Indirect ? def.extra : def.type;
        f.StoreLength = static_cast<int16_t>(def.store >= 0 ? def.store : StoredSize(kind, def.width));
        f.FieldType = static_cast<int16_t>(def.type);
        SetFieldText8(f.FieldName, def.name);
        f.Decimals = static_cast<int16_t>(def.decimals);
        f.Extra = static_cast<int16_t>(def.extra);
        f.MinValue = def.min;
        f.MaxValue = def.max;
        std::memset(f.Currency, ' ', 8);
        std::memcpy(f.Currency, def.currency, std::strlen(def.currency));
        const FieldInfo* before = index > 1 ? &table[index - 1] : nullptr;
        f.Position = static_cast<int16_t>(before ? before->Position + before->StoreLength : 1);
        table.push_back(f);
        strings.push_back({std::string(), std::string(), formula});
        table[0].Position = static_cast<int16_t>(index);  // FieldCount
        table[0].Row = static_cast<int16_t>(f.Position + f.StoreLength - 1);  // RecordLength
        return index;
    }

    std::string& Buffer() { return strings[0][0]; }
    std::string& Text(int i) { return strings[i][0]; }
    void BlankRecord() { Buffer().assign(static_cast<size_t>(table[0].Row), ' '); }
};
