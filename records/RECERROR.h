// The one error type of the application and its record layer.
//
// Failures that a command cannot go on from are thrown as VoskError with an
// error number (a record number of 0 or less is 63, a record or note past
// the end of its file 62, a file error the number of the file layer's error
// state, and so on).  The main program's spine catches them and shows the
// matching error screen; the tools print them.  A file that another session
// holds locked is thrown as FileInUse, naming the file, before anything is
// written: the spine shows "INUSE" for it.
#pragma once
#include <stdexcept>
#include <string>

// Error numbers; each has its EC screen in the main program.
namespace ErrorNumbers {
constexpr int OutOfMemory = 7, DivisionByZero = 11, OutOfStringSpace = 14, PrinterFault = 25,
              PrinterOutOfPaper = 27, FileNotFound = 53, DeviceError = 57, DiskFull = 61,
              ReadPastEnd = 62, BadRecordNumber = 63, TooManyFiles = 67, PathAccess = 75;
}

// A failure that ends the command in progress.  screen, when given, is the
// error screen shown instead of the number's own (a save that says what it
// kept of itself).
struct VoskError : std::runtime_error {
    int number;
    std::string screen;
    explicit VoskError(int n, const std::string& what = "", const std::string& errorScreen = "")
        : std::runtime_error(what.empty() ? "error " + std::to_string(n) : what), number(n), screen(errorScreen) {}
};

// A file the command must write is locked by another session.
struct FileInUse : VoskError {
    std::string file;
    explicit FileInUse(const std::string& name)
        : VoskError(ErrorNumbers::PathAccess, name + " is in use by another session"), file(name) {}
};

[[noreturn]] void RaiseError(int number);
// The error number of the file layer's error state (DosErrorCode), and a
// throw of it.  Used after a file operation failed.
int FileErrorNumber(int dosErrorCode);
[[noreturn]] void RaiseFileError();
// RaiseFileError when the file layer's error state is set.
void CheckFileState();
