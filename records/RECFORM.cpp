// Loading library forms and finding fields by name.  See RECFORM.h for the
// contract.
#include "RECFORM.h"

#include "FORMLIB.h"
#include "RECERROR.h"
#include "TEXTLIB.h"

// The header takes entry 0, so a form of 20 fields gets 21 entries and field i is found at index
// i. When the load itself fails, both tables are emptied again so that no half-filled form is left
// for the caller.
bool LoadForm(const std::string& library, const std::string& name, FieldTable& table, FieldStrings& strings) {
    table.clear();
    strings.clear();
    const int count = LibraryFormSize(library, name);
    if (count <= 0) return false;
    table.assign(static_cast<size_t>(count) + 1, FieldInfo{});
    strings.assign(static_cast<size_t>(count) + 1, {});
    int code = 0;
    LoadLibraryForm(library, name, 0, table, strings, code);
    if (code == 0) return true;
    table.clear();
    strings.clear();
    return false;
}

bool LoadForm(const std::string& library, const std::string& name, LoadedForm& form) {
    return LoadForm(library, name, form.table, form.strings);
}

// Stored names are trimmed before the comparison, but name is not, so it must come without
// trailing blanks. The second loop condition guards against a header that claims more fields than
// the table holds.
int FieldNamed(const FieldTable& table, const std::string& name) {
    const int count = table.empty() ? 0 : table[0].FieldCount();
    for (int i = 1; i <= count && static_cast<size_t>(i) < table.size(); ++i)
        if (RTrimText(FieldText8(table[static_cast<size_t>(i)].FieldName)) == name) return i;
    return 0;
}

Field FieldOf(const FieldTable& table, const std::string& form, const std::string& name) {
    const int i = FieldNamed(table, name);
    if (i == 0) throw VoskError(ErrorNumbers::FileNotFound, "the form " + form + " has no field " + name);
    const FieldInfo& info = table[static_cast<size_t>(i)];
    // The result carries a 0-based offset: Position 9 becomes 8.
    return Field{i, info.Position - 1, info.StoreLength};
}

int RecordLengthOf(const FieldTable& table) { return table.empty() ? 0 : table[0].RecordLength(); }
