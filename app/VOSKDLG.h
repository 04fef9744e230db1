// Dialogs and the error handler of the main program.
//
// The dialogs are library forms: a choice screen waits for one of its
// buttons, a value form lets the user type one value.  Each dialog keeps its
// own form tables, editor state and screen buffer, so it can be shown in the
// middle of a data-entry command; the editor's working state is shared by
// every form, so the command restarts its own form afterwards (Action 1).
//
// Failures that a command cannot go on from are thrown as VoskError with an
// error number; the spine catches them (and std::bad_alloc as number 7) and
// hands them to HandleError, which logs them in ERCODE.DB, shows the
// matching EC screen, closes every file and lets the spine rebuild the main
// screen.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

// The screen and form library of the main program.
inline constexpr const char* kAppLibrary = "VOSK15.QSL";
inline constexpr const char* kAppScreens = "VOSK15";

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

// ---- Errors ---------------------------------------------------------------------

// Error numbers and the EC screen shown for each.
namespace ErrorNumbers {
constexpr int OutOfMemory = 7, DivisionByZero = 11, OutOfStringSpace = 14, PrinterFault = 25,
              PrinterOutOfPaper = 27, FileNotFound = 53, DeviceError = 57, DiskFull = 61,
              ReadPastEnd = 62, BadRecordNumber = 63, TooManyFiles = 67, PathAccess = 75;
}
std::string ErrorScreenFor(int number);

// A failure that ends the command in progress.  screen, when given, is the
// error screen shown instead of the number's own (a save that says what it
// kept of itself).
struct VoskError : std::runtime_error {
    int number;
    std::string screen;
    explicit VoskError(int n, const std::string& what = "", const std::string& errorScreen = "")
        : std::runtime_error(what.empty() ? "error " + std::to_string(n) : what), number(n), screen(errorScreen) {}
};

[[noreturn]] void RaiseError(int number);
// The error number of the file layer's error state (DosErrorCode), and a
// throw of it.  Used after a file operation failed.
int FileErrorNumber(int dosErrorCode);
[[noreturn]] void RaiseFileError();

// Appends one 25-byte record to ERCODE.DB: the date (mm-dd-yyyy and 2
// blanks), the time (hh:mm:ss and 2 blanks) and the number (a blank for the
// sign, then the digits, blank-padded to 3).  A log that cannot be written
// is passed over.
void LogError(int number);
// The handler: LogError, close every file, show the EC screen (or the
// screen given) and wait for its answer, close every file again.  The
// caller then rebuilds the main screen.
void HandleError(int number, const std::string& screen = "");
