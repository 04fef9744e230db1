// Company information, the company panel and the code tables.
//
// The company information is one record, always record 1, edited in place:
// F3 rewrites it and the form stays filled.  The code tables are edited
// with the editing commands of VOSK15IO (a record brought back is saved in
// its place, a new one appended) and hold each code once; the work-code
// table holds at most eight codes, refused at the start of the command and
// at the ninth save, and a work code is 01 to 08 (the rate slot it picks).
#include "VOSKDEF.h"

#include <cmath>
#include <functional>
#include <string>

#include "FIELDVAL.h"
#include "LOOKUPS.h"
#include "RECTYPES.h"
#include "SCREEN.h"
#include "TEXTLIB.h"
#include "VOSK15IO.h"
#include "VOSKDLG.h"

namespace {

constexpr int kPanelCol = 22, kPanelWidth = 36, kPanelAttr = 0x1F;
constexpr int kMostWorkCodes = 8;  // work codes "01" to "08"

// "(" + area code + ")" + exchange + "-" + number, from characters 1-10.
std::string PanelPhone(const std::string& digits) {
    std::string d = RecordBytes(digits, 0, 10);
    return "(" + d.substr(0, 3) + ")" + d.substr(3, 3) + "-" + d.substr(6, 4);
}

// The column of a centred text: the nearest integer to 40 - n / 2, halves to
// the even neighbour.
int CentredColumn(const std::string& text) {
    return static_cast<int>(std::nearbyint(40.0 - static_cast<double>(text.size()) / 2.0));
}

// A work code picks a rate slot of an employee, so only 01 to 08 are codes.
Check CheckWorkCode(DataForm& form, int field) {
    if (RateSlotForWorkCode(form.Text(field)) == 0) return Refuse(form, "BADWCO", field);
    return Check::Accepted;
}

// A code table: a code typed that another record of the table carries is
// refused when its field is left and again at every save ("CODEEX"), so
// that the table holds each code once.  A table's own rule for its codes
// (rule, with its own warning) is checked first, the same two times.
// setUp runs at the command's start.
void CodeTable(const char* form, const std::function<void(DataForm&)>& setUp = {},
               const std::function<Check(DataForm&, int field)>& rule = {}) {
    CodeTableFields fields;
    DataEntryCommand c;
    c.form = form;
    c.atStart = [&](DataForm& f) {
        fields = CodeTableFields::From(form, f.table);
        if (setUp) setUp(f);
    };
    c.fieldLeft = [&](DataForm& f, int field) {
        if (field != fields.code.number || f.state.Changed == 0) return Check::Accepted;
        if (rule && rule(f, field) == Check::Refused) return Check::Refused;
        return CheckCodeFreeInFile(f, fields.code, "CODEEX");
    };
    c.onSave = [&](DataForm& f) {
        if (rule && rule(f, fields.code.number) == Check::Refused) return;
        if (CheckCodeFreeInFile(f, fields.code, "CODEEX") == Check::Refused) return;
        SaveRecord(f);
    };
    RunDataEntry(c);
}

}  // namespace

void CompanyBox() {
    // A library without the company form draws the panel empty.
    CompanyFields f;
    try {
        f = CompanyFields::Load();
    } catch (const VoskError&) {
    }
    std::string record(static_cast<size_t>(f.length), ' ');
    RecordFile file;
    // The panel only reads: no lock, and no file is made for it.
    if (f.length > 0 && OpenExistingFile(file, "COMPINF.DB", f.length)) {
        if (RecordCount(file) >= 1 && !ReadRecord(file, 1, record)) record.assign(static_cast<size_t>(f.length), ' ');
        CloseRecordFile(file);
    }
    SetDosError(0);
    std::string name = CodeOf(record, f.name);
    std::string name2 = CodeOf(record, f.name2);
    std::string address = RTrimText(TextOf(record, f.city)) + "  " + RTrimText(TextOf(record, f.state)) + "  " +
                          RTrimText(TextOf(record, f.zip));
    std::string phones = "Phone " + PanelPhone(TextOf(record, f.phone)) + " Fax " + PanelPhone(TextOf(record, f.fax));
    const std::string blanks(kPanelWidth, ' ');
    for (int row : {10, 12, 14, 16}) PrintAt(blanks, row, kPanelCol, kPanelAttr);
    PrintAt(name, 10, CentredColumn(name), kPanelAttr);
    PrintAt(name2, 12, CentredColumn(name2), kPanelAttr);
    PrintAt(address, 14, CentredColumn(address), kPanelAttr);
    PrintAt(phones, 16, kPanelCol, kPanelAttr);
}

void CompanyInformation(MainMenuState&) {
    DataEntryCommand c;
    c.form = "COMPINF";
    c.noDefaultKeys = true;
    c.atStart = [](DataForm& f) {
        f.CurrentRecord = 1;
        if (f.RecordCount >= 1) {
            LoadRecord(f, 1);
        } else {
            f.Buffer().assign(static_cast<size_t>(f.RecordLength()), ' ');
            LoadFields(1, f.FieldCount(), f.strings, f.table);
        }
        ShowFieldRange(f, 1, f.FieldCount());
    };
    c.onSave = [](DataForm& f) {
        f.CurrentRecord = 1;
        WriteBack(f);
        f.onFile = f.Buffer();
        MarkSaved(f);
        f.state.Current = 1;
    };
    RunDataEntry(c);
}

void InvoiceTermsCodes(MainMenuState&) { CodeTable(kTermsForm); }
void StatusCodes(MainMenuState&) { CodeTable(kStatusForm); }
void ReturnTypes(MainMenuState&) { CodeTable(kReturnTypeForm); }

void WorkCodes(MainMenuState&) {
    CodeTable(kWorkCodeForm, [](DataForm& f) {
        f.limit = SaveLimit{kMostWorkCodes, f.RecordCount, "WORKLI", true};
        if (f.RecordCount >= kMostWorkCodes) LeaveCommand("WORKLI");
    }, CheckWorkCode);
}
