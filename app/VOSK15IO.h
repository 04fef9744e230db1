// The data-entry command loop and the editing commands every data-entry
// command shares.
//
// A data-entry command edits one data file NAME.DB through the library form
// NAME (its records, notes and locks are the record layer's, RECFILE.h).
// Every such command runs on one driver, RunDataEntry: the command gives a
// DataEntryCommand (its form, and callbacks for its start, its keys, the
// checks of the fields it watches and its end) and the driver does the rest:
//
//   open     OpenDataForm: the opening picture, the form's screen, the form
//            loaded, NAME.DB (and NAME.NOT) opened and locked, a blank record;
//   loop     EditForm one key at a time; F2, F3, F4, F5, F10 run the
//            command's handler (defaults: F2 NewRecord, F3 SaveRecord,
//            F4 RetrieveRecord, F5 and F10 nothing); when the cursor has left
//            a field, fieldLeft(form, field) runs (the check reads
//            form.state.Changed itself); before a key handler runs, the field
//            the cursor is on gets the same check when it was changed, and a
//            check that refuses (it returns Check::Refused) drops the key, so
//            no save skips the check of the field it was typed in; in a
//            pass where a key handler ran, no field-left check follows it
//            (the handler has restarted the form or dealt with the field);
//   end      Esc: when the record on the form has changes not saved yet,
//            "SAVENOW" first (a save that is refused keeps the command
//            going); then atEnd, and every file of the command is flushed
//            and closed (a flush that fails is a file error, shown and
//            logged by the error handler).
//
// The record on the form knows where it came from: one brought back by F4
// (or by a look-up that loads a whole record) is saved back at its own
// record number, one started by F2 is appended.  The bottom row of the
// form's frame says which ("Record 12 of 40", "New record").
//
// A file held by another session (FileInUse) shows "INUSE" naming it, closes
// everything and returns to the main menu before anything is written; the
// spine does that for every command.  Forms are one page (one library form
// and its screen).  A command that cannot go on leaves through LeaveCommand
// (VOSKDLG.h).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FILES.h"
#include "FORMTYPES.h"
#include "NAMEINDX.h"
#include "RECFILE.h"
#include "RECTYPES.h"
#include "VOSKDLG.h"

// A limit on the records one command may add (work codes, invoices): the
// count taken at the start of the command and raised by each save; the save
// that would raise it above most is refused.
struct SaveLimit {
    int most = 0;    // 0: no limit
    int count = 0;   // set by the command at its start
    std::string screen;       // what the refusal shows
    bool choiceScreen = true; // a choice screen; else a library screen and any key
};

// The data-entry command in progress: its form bound to its files
// (RecordForm), where its record came from, its limit and its own save.
struct DataForm : RecordForm {
    SaveLimit limit;
    // The command's own save, used by F3 and by AskToSave (set by the driver).
    std::function<void(DataForm&)> save;
    std::string onFile;       // the record as it was loaded; empty for a new record
    bool unsaved = false;     // the form has changes that are not saved yet
    bool appendOnly = false;  // every save appends (the log of status changes)
    // Where the record's place is shown: the bottom row of the form's frame.
    int placeRow = 0, placeRight = 0;
    std::string placeShown;

    // A record on file is on the form: a save writes it back in its place.
    bool Loaded() const { return CurrentRecord <= RecordCount; }
    // The record number of the record on the form, 0 for a new record.
    int32_t Self() const { return Loaded() ? CurrentRecord : 0; }
};

// The opening sequence: the opening picture, the form's screen, the form,
// its files opened (OpenFormFiles), RecordCount, RecordTouched 0, NewRecord,
// Action Open.
void OpenDataForm(DataForm& form, const std::string& name);
// Flushes and closes every file of the command.
void CloseDataForm(DataForm& form);

// ---- The editing commands ----------------------------------------------------------

// F2: AskToSave, every field text emptied, CurrentRecord = RecordCount + 1.
void NewRecord(DataForm& form);
// When the record was changed: "SAVENOW"; answer 1 saves with form.save.
// True when the command may go on (nothing to save, the changes dropped,
// or saved); false when the save was refused and the changes are still on
// the form.
bool AskToSave(DataForm& form);
// Whether the form has changes that are not saved yet.
bool HasUnsavedChanges(const DataForm& form);
// The record on the form is as it is on file (after a save or a load).
void MarkSaved(DataForm& form);
// Loads record n into the form (its note too) and shows it: the record is
// then saved back at n (unless every save of the command appends).
void LoadRecord(DataForm& form, int32_t n);
// Writes the record on the form at CurrentRecord: in its place for a
// record brought back, where every field whose text is still the one its
// stored bytes give keeps those bytes (a save changes only what was
// changed; a number shown rounded keeps its full value), at the end for a
// new one.  RecordCount follows.
void WriteBack(DataForm& form);
// The first step of WriteBack, for a save that writes the buffer itself: in
// a record brought back, every field whose text is still the one its stored
// bytes give gets those bytes back into the buffer.
void KeepStoredBytes(DataForm& form);
// F3 of the code tables: the limit check for a new record,
// WriteFormRecord(CurrentRecord) (in its place for a loaded record, at the
// end for a new one), the count raised, MarkSaved, NewRecord, Current 1.
void SaveRecord(DataForm& form);
// F4: AskToSave; "RETRIEVE" asks for a record number (nearest integer,
// halves to even; empty or Esc is 0); "NOREC" while it is above the count;
// the record is loaded (LoadRecord) and shown.
void RetrieveRecord(DataForm& form);
// The record number typed into "RETRIEVE": the nearest integer, halves to
// the even neighbour; 0 for an empty or non-numeric text; values beyond 32
// bits are held at the 32-bit limits.
int32_t RetrieveNumber(const std::string& answer);

// ---- Field helpers for the commands -----------------------------------------------

// StoreField for fields first..last; a value that does not convert is left as
// the editor would leave it.
void StoreFields(DataForm& form, int first, int last);
// ShowFields for fields first..last.
void ShowFieldRange(DataForm& form, int first, int last);
// A field's text replaced by a number in the field's own format.
void PutNumberText(DataForm& form, int field, double value);

// The F5 pick list over a name index, placed as every look-up is (row 12,
// column 20, down to row 18); the chosen entry, or nullptr when the user
// cancelled with Esc.
const NameEntry* PickFromNameIndex(const NameIndex& index);

// Whether the code in field differs from the code the loaded record has on
// file (always true for a new record), compared without outer blanks.
bool CodeChanged(const DataForm& form, const Field& field);
// The check of a code typed into field against the codes of a name index:
// a new code, or a loaded record's changed code, that another record's
// entry carries (compared as blanks says) refuses the field with screen;
// the scan goes on after a refusal, with the emptied field.  The record on
// the form is never a duplicate of itself.
Check CheckCodeFree(DataForm& form, const NameIndex& index, const Field& field, CodeBlanks blanks,
                    const std::string& screen);
// The same against the records of the form's own data file (the code
// tables), compared without outer blanks; an empty code is not checked.
Check CheckCodeFreeInFile(DataForm& form, const Field& field, const std::string& screen);

// The return whose number is in field (outer blanks aside), or the field
// refused with "NORTN"; ret is the return found, or after a refusal the
// file's last return (which the commands keep on show).
Check FindReturnOrRefuse(DataForm& form, const RecordFile& returns, const ReturnFields& fields, int field,
                         std::string& ret);

// ---- The driver --------------------------------------------------------------------

struct DataEntryCommand {
    std::string form;  // "INVTERM"
    // After OpenDataForm, before the first key (defaults, lists, counts).
    std::function<void(DataForm&)> atStart;
    // The key handlers; an empty one leaves its key without effect.  F2, F3
    // and F4 default to NewRecord, SaveRecord and RetrieveRecord; set
    // noDefaultKeys to give F2 and F4 no default (company information).
    std::function<void(DataForm&)> onNew, onSave, onRetrieve, onLookup, onPrint;
    bool noDefaultKeys = false;
    // The checks of fields the command watches: field is the one the cursor
    // has just left (or is on, before a key handler runs).
    std::function<Check(DataForm&, int field)> fieldLeft;
    // After Esc, before the files are closed.
    std::function<void(DataForm&)> atEnd;
    // Every save appends and Esc asks nothing (the log of status changes).
    bool appendOnly = false;
};

// Runs a data-entry command until Esc.
void RunDataEntry(const DataEntryCommand& command);
