// The form editor: the data-entry engine over a loaded form shown on its
// library screen.  It moves the cursor from field to field, filters and
// transforms typed keys by field type, keeps the punctuation of templated
// fields in place, commits a field into the record buffer when it is left
// (with validation), recomputes the calculated fields that depend on it,
// hands memo fields to the memo editor and choice fields to a vertical menu,
// and shows a field's help text in a pop-up box on F1.
//
// The editor is polled: one call of EditForm reads at most one key without
// waiting, acts on it and returns.  The caller loops and looks at
// state.KeyCode after every call; every key the editor does not use itself
// (Esc, function keys, and on a button field the printable keys too) is
// handed back after the current field has been committed.  A commit that
// fails validation hands back KeyCode 0 instead, so that the key has no
// effect until the value is corrected.
//
// The editor's working state exists once for the program: after another form
// has been edited in between, the caller restarts its form with EditAction
// Open or re-enters its current field with EditAction Redraw.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "FORMTYPES.h"
#include "SHARED.h"

// EditAction (ActionCode in SHARED.h): Modal or Open start the page (draw
// all its field texts), Redraw re-enters the current field, Poll goes on
// editing.  The editor sets it to Poll once started, and to Open when the
// user moves to another page (the caller then shows that page's screen
// before the next call).
void EditForm(FieldStrings& strings, FieldTable& table, FormState& state,
              DisplayConfig& config, ActionCode& EditAction);

// The lists behind ListChoice fields, filled by the application before it
// edits a form that has such fields.  ChoiceLists()[c] is list c: its row 0
// holds the indexes of the fields that use it, separated by commas; rows
// 1, 2 ... hold the items, ending at the first empty one.
using ChoiceListTable = std::vector<std::vector<std::string>>;
ChoiceListTable& ChoiceLists();

// The texts the application has preset in fields of the form `form` (the
// defaults of a new record, by field index).  A field entered while it still
// holds its preset text has it replaced by the first character typed at its
// start, as a number field always has; any other key first (a cursor move)
// keeps the text for editing.  The last call wins.
void SetPresetTexts(const FieldStrings& form, std::vector<std::pair<int, std::string>> fields);

// Opens the choice list of the current field: finds the first list naming
// state.Current, places it beside the field (or below it when there is no
// room), sets ListOpen and starts the vertical menu at the next poll.  A
// field that no list names is left for the next field instead.  Returns
// true when a list was opened.
bool OpenChoiceList(FieldStrings& strings, FieldTable& table, FormState& state);

// A non-empty text opens the help box with it (when no box is open): a
// framed pop-up of at most four lines of at most 64 characters below the
// cursor row (above it when it does not fit), centred on column 40, with a
// shadow.  A character 13 in the text breaks the line.  An empty text closes
// the open box and puts back the screen under it.
void HelpBox(const std::string& text);
// True while a help box is on show.
bool HelpBoxOpen();

// The main program calls this when its command line holds "/B": the help box
// is then drawn in black and white, as on a monochrome display.
void SetBlackAndWhite(bool on);

// Shows a button field pressed: its row is redrawn with the colours of a
// pressed button, held for two clock ticks and until the mouse buttons are
// released, and then put back.
void ShowPressedButton(const FieldInfo& field);
