// Clients.  New clients are appended; the account number must be unique;
// F5 looks a client up by name and copies it into the form (a save after
// that adds a new client); CLIENT.NDX is rebuilt at the start and after
// every save.
#include "VOSKCLI.h"

#include <string>

#include "CLIENTREC.h"
#include "FIELDVAL.h"
#include "FORMEDIT.h"
#include "SCREEN.h"
#include "SETTINGS.h"
#include "TEXTLIB.h"
#include "VERTMENT.h"
#include "VOSK15IO.h"
#include "VOSKDLG.h"

namespace {

using namespace ClientRec;

constexpr int kMoreClients = 50;  // clients one run of the command may add
constexpr const char* kBlankSsn = "   -  -    ";
constexpr const char* kBlankPhone = "(   )    -    ";

// The state of one run of the command.
struct ClientRun {
    NameIndex index;
    int32_t startCount = 0;
    RecordFile ndx;     // CLIENT.NDX, written
    RecordFile second;  // CLIENT.DB, read for the look-ups
    std::string city, state, zip;
};

std::string Pad(const std::string& s, int width) { return RecordBytes(s, 0, width); }

void PutDefaults(DataForm& f, const ClientRun& run) {
    f.Text(kCityField) = run.city;
    f.Text(kStateField) = run.state;
    f.Text(kZipField) = run.zip;
    // Typing over a default replaces it.
    SetPresetTexts(f.strings, {{kCityField, run.city}, {kStateField, run.state}, {kZipField, run.zip}});
}

// The choice lists of the client type and the filing status.
void FillChoiceLists() {
    ChoiceListTable& lists = ChoiceLists();
    lists.clear();
    lists.push_back({std::to_string(kTypeField), "I Individual", "B Business", "P Partnership",
                     "T Trust or estate", "N Non-profit", ""});
    lists.push_back({std::to_string(kFilingField), "S  Single", "MJ Married, joint", "MS Married, separate",
                     "HH Head of household", "QW Qualifying widow(er)", ""});
}

void Start(DataForm& f, ClientRun& run) {
    run.city = Pad(Setting("CITY"), kCityWidth);
    run.state = Pad(Setting("STATE"), kStateWidth);
    run.zip = Pad(Setting("ZIP"), kZipWidth);
    PutDefaults(f, run);
    FillChoiceLists();
    run.ndx = OpenWrittenFile("CLIENT.NDX", kNameEntryBytes);
    run.second = OpenReadFile("CLIENT.DB", kLength);
    const int32_t n = CountRecords(run.second);
    run.startCount = n;
    run.index.capacity = n + kMoreClients;
    run.index.names.assign(1, std::string());
    if (n == 0) return;
    ReadNameEntries(run.index, run.second, kAccount, kAccountWidth, kName, kNameWidth);
    RebuildNameIndex(run.index, run.ndx);
}

void CheckNewAccount(DataForm& f, ClientRun& run) {
    for (const NameEntry& e : run.index.entries) {
        if (TrimText(f.Text(kAccountField)) != TrimText(e.code)) continue;
        Alert();
        ShowChoiceScreen(kAppLibrary, "CLIEX");
        f.Text(kAccountField).clear();
        Action() = 1;
        f.state.Current = kAccountField;
    }
}

void SaveClient(DataForm& f, ClientRun& run) {
    f.RecordCount = CountRecords(f.data);
    const int n = static_cast<int>(run.index.entries.size());
    if (n > 0 && n >= run.index.capacity) {
        ShowChoiceScreen(kAppLibrary, "RECLIM");
        CloseAllFiles();
        Action() = 1;
        throw ReturnToMainMenu{};
    }
    f.CurrentRecord = f.RecordCount + 1;
    WriteRecord(f, f.CurrentRecord);
    if (f.CurrentRecord > f.RecordCount) f.RecordCount = f.CurrentRecord;
    run.index.entries.push_back(MakeNameEntry(f.CurrentRecord, TrimText(f.Text(kAccountField)),
                                              TrimText(f.Text(kNameField))));
    RebuildNameIndex(run.index, run.ndx);
    f.state.RecordTouched = 0;
    NewRecord(f);
    PutDefaults(f, run);
    f.state.Current = 1;
}

// "123-45-6789" from the nine digits, or the empty template.
std::string SsnText(const std::string& record, int offset) {
    std::string s = RecordBytes(record, offset, kSsnWidth);
    if (TrimText(s).empty()) return kBlankSsn;
    return TrimText(s.substr(0, 3)) + "-" + TrimText(s.substr(3, 2)) + "-" + TrimText(s.substr(5, 4));
}

// "(123) 456-7890" from the ten digits, or the empty template.
std::string PhoneText(const std::string& record, int offset) {
    std::string s = RecordBytes(record, offset, kPhoneWidth);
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
    f.Text(kSinceField) = StoredDateText(r, kSince);
    f.Text(kAccountField) = RecordBytes(r, kAccount, kAccountWidth);
    f.Text(kTypeField) = RecordBytes(r, kType, 1);
    f.Text(kNameField) = RecordBytes(r, kName, kNameWidth);
    f.Text(kBirthField) = StoredDateText(r, kBirth);
    f.Text(kSsnField) = SsnText(r, kSsn);
    f.Text(kSpouseField) = RecordBytes(r, kSpouse, kSpouseWidth);
    f.Text(kSpouseBirthField) = StoredDateText(r, kSpouseBirth);
    f.Text(kSpouseSsnField) = SsnText(r, kSpouseSsn);
    f.Text(kAddressField) = RecordBytes(r, kAddress, kAddressWidth);
    f.Text(kCityField) = RecordBytes(r, kCity, kCityWidth);
    f.Text(kStateField) = RecordBytes(r, kState, kStateWidth);
    f.Text(kZipField) = RecordBytes(r, kZip, kZipWidth);
    f.Text(kEmailField) = RecordBytes(r, kEmail, kEmailWidth);
    f.Text(kFilingField) = RecordBytes(r, kFiling, kFilingWidth);
    f.Text(kPriorAgiField) = RecordBytes(r, kPriorAgi, kPriorAgiWidth);
    f.Text(kPhoneField) = PhoneText(r, kPhone);
    f.Text(kPhone2Field) = PhoneText(r, kPhone2);
    f.Text(kContactField) = StoredDateText(r, kContact);
    f.Text(kPreparerField) = RecordBytes(r, kPreparer, kPreparerWidth);
    StoreFields(f, kSinceField, kPreparerField);
    ShowFieldRange(f, kSinceField, kPreparerField);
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
        if (field == kAccountField && f.state.Changed != 0) CheckNewAccount(f, run);
    };
    RunDataEntry(c);
}
