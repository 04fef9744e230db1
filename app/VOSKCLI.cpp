// Clients.  New clients are appended; the account number must be unique;
// F5 looks a client up by name and copies it into the form (a save after
// that adds a new client); CLIENT.NDX is rebuilt at the start and after
// every save.
#include "VOSKCLI.h"

#include <string>

#include "FIELDVAL.h"
#include "FORMEDIT.h"
#include "SCREEN.h"
#include "SETTINGS.h"
#include "TEXTLIB.h"
#include "VERTMENT.h"
#include "RECTYPES.h"
#include "VOSK15IO.h"
#include "VOSKDLG.h"

namespace {

constexpr int kMoreClients = 50;  // clients one run of the command may add
constexpr const char* kBlankSsn = "   -  -    ";
constexpr const char* kBlankPhone = "(   )    -    ";

// The state of one run of the command.
struct ClientRun {
    ClientFields fields;
    NameIndex index;
    int32_t startCount = 0;
    RecordFile ndx;     // CLIENT.NDX, written
    RecordFile second;  // CLIENT.DB, read for the look-ups
    std::string city, state, zip;
};

std::string Pad(const std::string& s, int width) { return RecordBytes(s, 0, width); }

void PutDefaults(DataForm& f, const ClientRun& run) {
    f.Text(run.fields.city.number) = run.city;
    f.Text(run.fields.state.number) = run.state;
    f.Text(run.fields.zip.number) = run.zip;
    // Typing over a default replaces it.
    SetPresetTexts(f.strings, {{run.fields.city.number, run.city},
                               {run.fields.state.number, run.state},
                               {run.fields.zip.number, run.zip}});
}

// The choice lists of the client type and the filing status.
void FillChoiceLists(const ClientFields& fields) {
    ChoiceListTable& lists = ChoiceLists();
    lists.clear();
    lists.push_back({std::to_string(fields.type.number), "I Individual", "B Business", "P Partnership",
                     "T Trust or estate", "N Non-profit", ""});
    lists.push_back({std::to_string(fields.filing.number), "S  Single", "MJ Married, joint", "MS Married, separate",
                     "HH Head of household", "QW Qualifying widow(er)", ""});
}

void Start(DataForm& f, ClientRun& run) {
    run.fields = ClientFields::From(f.table);
    const ClientFields& c = run.fields;
    run.city = Pad(Setting("CITY"), c.city.width);
    run.state = Pad(Setting("STATE"), c.state.width);
    run.zip = Pad(Setting("ZIP"), c.zip.width);
    PutDefaults(f, run);
    FillChoiceLists(c);
    run.ndx = OpenWrittenFile("CLIENT.NDX", kNameEntryBytes);
    run.second = OpenReadFile("CLIENT.DB", c.length);
    const int32_t n = CountRecords(run.second);
    run.startCount = n;
    run.index.capacity = n + kMoreClients;
    run.index.names.assign(1, std::string());
    if (n == 0) return;
    ReadNameEntries(run.index, run.second, c.account, c.name);
    RebuildNameIndex(run.index, run.ndx);
}

void SaveClient(DataForm& f, ClientRun& run) {
    f.RecordCount = CountRecords(f.data);
    const int n = static_cast<int>(run.index.entries.size());
    if (n > 0 && n >= run.index.capacity) LeaveCommand("RECLIM");
    f.CurrentRecord = f.RecordCount + 1;
    WriteFormRecord(f, f.CurrentRecord);
    if (f.CurrentRecord > f.RecordCount) f.RecordCount = f.CurrentRecord;
    run.index.entries.push_back(MakeNameEntry(f.CurrentRecord, TrimText(f.Text(run.fields.account.number)),
                                              TrimText(f.Text(run.fields.name.number))));
    RebuildNameIndex(run.index, run.ndx);
    f.state.RecordTouched = 0;
    NewRecord(f);
    PutDefaults(f, run);
    f.state.Current = 1;
}

// "123-45-6789" from the nine digits, or the empty template.
std::string SsnText(const std::string& record, const Field& field) {
    std::string s = TextOf(record, field);
    if (TrimText(s).empty()) return kBlankSsn;
    return TrimText(s.substr(0, 3)) + "-" + TrimText(s.substr(3, 2)) + "-" + TrimText(s.substr(5, 4));
}

// "(123) 456-7890" from the ten digits, or the empty template.
std::string PhoneText(const std::string& record, const Field& field) {
    std::string s = TextOf(record, field);
    if (TrimText(s).empty()) return kBlankPhone;
    return "(" + TrimText(s.substr(0, 3)) + ") " + TrimText(s.substr(3, 3)) + "-" + TrimText(s.substr(6, 4));
}

void LookupClient(DataForm& f, ClientRun& run) {
    if (run.startCount == 0) {
        ShowChoiceScreen(kAppLibrary, "NOCLOO");
        Action() = 1;
        return;
    }
    // Esc cancels the look-up: nothing is loaded.
    const NameEntry* e = PickFromNameIndex(run.index);
    if (!e) return;
    const std::string r = ReadWholeRecord(run.second, e->record);
    const ClientFields& c = run.fields;
    for (const Field* date : {&c.since, &c.birth, &c.spouseBirth, &c.contact})
        f.Text(date->number) = StoredDateText(r, *date);
    for (const Field* text : {&c.account, &c.type, &c.name, &c.spouse, &c.address, &c.city, &c.state, &c.zip,
                              &c.email, &c.filing, &c.priorAgi, &c.preparer})
        f.Text(text->number) = TextOf(r, *text);
    f.Text(c.ssn.number) = SsnText(r, c.ssn);
    f.Text(c.spouseSsn.number) = SsnText(r, c.spouseSsn);
    f.Text(c.phone.number) = PhoneText(r, c.phone);
    f.Text(c.phone2.number) = PhoneText(r, c.phone2);
    StoreFields(f, c.since.number, c.preparer.number);
    ShowFieldRange(f, c.since.number, c.preparer.number);
}

}  // namespace

void Clients(MainMenuState&) {
    ClientRun run;
    // The choice lists belong to this form only, however the command ends.
    struct ListsGuard {
        ~ListsGuard() { ChoiceLists().clear(); }
    } guard;
    DataEntryCommand c;
    c.form = "CLIENT";
    c.atStart = [&](DataForm& f) { Start(f, run); };
    c.onSave = [&](DataForm& f) { SaveClient(f, run); };
    c.onLookup = [&](DataForm& f) { LookupClient(f, run); };
    c.fieldLeft = [&](DataForm& f, int field) {
        if (field == run.fields.account.number && f.state.Changed != 0) return CheckCodeFree(f, run.index, field, CodeBlanks::Outer, "CLIEX");
        return Check::Accepted;
    };
    RunDataEntry(c);
}
