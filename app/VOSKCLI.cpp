// Clients.  A client brought back (F4, or F5 by name) is saved in its
// place, a new one (F2) is appended; the account number is unique among
// the other clients, checked when its field is left and at every save;
// CLIENT.NDX is rebuilt at the start and after every save.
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


// The state of one run of the command.
struct ClientRun {
    ClientFields fields;
    NameIndex index;
    RecordFile ndx;  // CLIENT.NDX, written
    // Defaults already fitted to their field widths, kept because every completed save puts them
    // back into the fresh form.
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
    const int32_t n = f.RecordCount;
    run.index.names.assign(1, std::string());
    if (n == 0) return;
    ReadNameEntries(run.index, f.data, c.account, c.name);
    RebuildNameIndex(run.index, run.ndx);
}

void SaveClient(DataForm& f, ClientRun& run) {
    const ClientFields& c = run.fields;
    f.RecordCount = CountRecords(f.data);
    if (CheckCodeFree(f, run.index, c.account, CodeBlanks::Outer, "CLIEX") == Check::Refused) return;
    if (!f.Loaded()) f.CurrentRecord = f.RecordCount + 1;
    WriteBack(f);
    // The client's own entry brought up to date, or a new one; the index is
    // sorted and written again either way.
    PutNameEntry(run.index, MakeNameEntry(f.CurrentRecord, TrimText(f.Text(c.account.number)),
                                          TrimText(f.Text(c.name.number))));
    RebuildNameIndex(run.index, run.ndx);
    MarkSaved(f);
    NewRecord(f);
    PutDefaults(f, run);
    f.state.Current = 1;
}

// F5: the client chosen by name is loaded whole, notes and all, and is then
// saved back in its place.
void LookupClient(DataForm& f, ClientRun& run) {
    // Empty only while no record is on file: one saved in this run is in
    // the list at once, in its place by name.
    if (run.index.entries.empty()) {
        ShowChoiceScreen(kAppLibrary, "NOCLOO");
        Action() = ActionCode::Open;
        return;
    }
    // Esc cancels the look-up: nothing is loaded.
    const NameEntry* e = PickFromNameIndex(run.index);
    if (!e) return;
    const int32_t record = e->record;
    if (!AskToSave(f)) return;
    LoadRecord(f, record);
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
        if (field == run.fields.account.number && f.state.Changed != 0) return CheckCodeFree(f, run.index, run.fields.account, CodeBlanks::Outer, "CLIEX");
        return Check::Accepted;
    };
    RunDataEntry(c);
}
