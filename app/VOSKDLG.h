// Dialogs, the ways out of a command, and the error handler of the main
// program.
//
// The dialogs are library forms: a choice screen waits for one of its
// buttons, a value form lets the user type one value.  Each dialog keeps its
// own form tables, editor state and screen buffer, so it can be shown in the
// middle of a data-entry command; the editor's working state is shared by
// every form, so the command restarts its own form afterwards (Action Open).
//
// A command leaves through LeaveCommand (show a screen, close every file,
// back to the main menu) and a field check refuses a value through Refuse
// (the alert, the warning, the field emptied and the cursor sent back); a
// check returns what it decided, and the data-entry driver drops the key of
// a refused field.
//
// Failures that a command cannot go on from are thrown as VoskError with an
// error number (RECERROR.h); the spine catches them (and std::bad_alloc as
// number 7) and hands them to HandleError, which logs them in ERCODE.DB,
// shows the matching EC screen, closes every file and lets the spine
// rebuild the main screen.
#pragma once
#include <string>
#include <vector>

#include "RECERROR.h"
#include "RECFILE.h"
#include "RECFORM.h"

// Shows a choice screen (a library form of buttons) and returns the number
// of the field whose key the user gave: field k is answer k.  A button
// answers to its key (a lower-case letter counts as its capital), to Enter or
// Space while the cursor is on it, and to a click.  texts, when given, are
// put into fields 1, 2, ... before the form is shown (a warning names a file
// in a protected field that way; an empty text leaves a field as it is).
// A form that cannot be loaded is raised as an error (the library could not
// be read: its file error; the library does not hold it: FileNotFound), so
// that a command never goes on as if the user had answered.
int ShowChoiceScreen(const std::string& library, const std::string& form,
                     const std::vector<std::string>& texts = {});

// Shows a one-value form and lets the user fill it: the text of field 1 when
// the user ends with Enter, the empty string when with Esc (or when the form
// cannot be loaded).
std::string AskForValue(const std::string& library, const std::string& form);

// The short alert before a warning: the terminal bell.
void Alert();

// Writes why an outside program did not run or did not finish from row 2,
// column 3 (the caller clears the screen first), and waits for a key.
void ReportProgramProblem(const std::string& what);

// ---- The ways out ------------------------------------------------------------------

// What a field check decided.
enum class Check { Accepted, Refused };

// How LeaveCommand shows its screen: a choice screen answered with its
// buttons, or a library screen left with any key.
enum class LeaveShows { Choice, AnyKey };
// Shows screen (a choice screen with texts in its fields, or a library
// screen and a wait for any key), closes every file and goes back to the
// main menu (ReturnToMainMenu) without saving anything more.
[[noreturn]] void LeaveCommand(const std::string& screen, LeaveShows shows = LeaveShows::Choice,
                               const std::vector<std::string>& texts = {});
// Refuses the value of field: the alert, the choice screen, the field's
// text set to leave (empty unless given), the cursor sent back to it and
// the form restarted.  Returns Check::Refused.
Check Refuse(RecordForm& form, const std::string& screen, int field, const std::string& leave = "");
// Another session holds file: the alert, "INUSE" naming it, and back to the
// main menu with nothing written.
[[noreturn]] void LeaveInUse(const std::string& file);

// ---- Errors ---------------------------------------------------------------------

// The EC screen shown for each error number.
std::string ErrorScreenFor(int number);

// Appends one 25-byte record to ERCODE.DB: the date (mm-dd-yyyy and 2
// blanks), the time (hh:mm:ss and 2 blanks) and the number (a blank for the
// sign, then the digits, blank-padded to 3).  A log that cannot be written
// is passed over.
void LogError(int number);
// The handler: LogError, close every file, show the EC screen (or the
// screen given) and wait for its answer, close every file again.  The
// caller then rebuilds the main screen.
void HandleError(int number, const std::string& screen = "");
