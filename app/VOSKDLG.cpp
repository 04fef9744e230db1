// Dialogs (choice screens, value forms, the alert) and the error handler
// with its log file ERCODE.DB.  See VOSKDLG.h for the contract.
#include "VOSKDLG.h"

#include <string>
#include <vector>

#include "FILES.h"
#include "FORMEDIT.h"
#include "KEYBOARD.h"
#include "SCREEN.h"
#include "SCRNLIB.h"
#include "TEXTLIB.h"
#include "TIMING.h"
#include "VOSKMAIN.h"

namespace {

constexpr int kSpace = 32;
constexpr int kLogRecord = 25;

// A dialog's own form: its tables and editor state, and the screen it
// covers, put back when it ends.
struct Dialog {
    FieldTable table;
    FieldStrings strings;
    FormState state;
    CellBuffer saved;
    int rows = 25;
    bool loaded = false;

    Dialog(const std::string& library, const std::string& form) {
        saved = SaveScreen();
        rows = ScreenRows();
        loaded = LoadForm(library, form, table, strings);
        if (!loaded) return;
        int mode = 0, code = 0;
        ShowLibraryScreen(library, form, 0, mode, code);
    }
    ~Dialog() {
        if (ScreenRows() != rows) SetRows(rows);
        RestoreScreen(saved);
    }
    int Count() const { return loaded ? table[0].FieldCount() : 0; }
    void Edit(ActionCode& action) { EditForm(strings, table, state, MainMenu().Display, action); }
};

}  // namespace

namespace {

// The user's answer on a loaded choice screen.
int Choose(Dialog& d, const std::vector<std::string>& texts) {
    for (size_t i = 0; i < texts.size() && static_cast<int>(i) < d.Count(); ++i)
        if (!texts[i].empty()) d.strings[i + 1][kValueText] = texts[i];
    d.state.Current = 1;
    ActionCode action = ActionCode::Open;  // the editor goes on with Poll once the form is started
    for (;;) {
        d.Edit(action);
        int key = d.state.KeyCode;
        if (key == 0) continue;
        if (key >= 'a' && key <= 'z') key -= 32;
        const FieldInfo& here = d.table[static_cast<size_t>(d.state.Current)];
        if ((key == kSpace || key == Keys::Enter) && here.FieldType == FieldTypes::Button)
            return d.state.Current;
        for (int i = 1; i <= d.Count(); ++i) {
            const FieldInfo& f = d.table[static_cast<size_t>(i)];
            if (f.FieldType == FieldTypes::Button && f.Extra == key) return i;
        }
    }
}

}  // namespace

int ShowChoiceScreen(const std::string& library, const std::string& form,
                     const std::vector<std::string>& texts) {
    Dialog d(library, form);
    if (!d.loaded) {
        // A library that could not be read is a file error; a form it does
        // not hold is a missing file.
        if (DosError() != 0) RaiseFileError();
        RaiseError(ErrorNumbers::FileNotFound);
    }
    return Choose(d, texts);
}

std::string AskForValue(const std::string& library, const std::string& form) {
    Dialog d(library, form);
    if (!d.loaded || d.Count() < 1) return "";
    d.state.Current = 1;
    ActionCode action = ActionCode::Open;
    for (;;) {
        d.Edit(action);
        if (d.state.KeyCode == Keys::Enter) return d.strings[1][kValueText];
        if (d.state.KeyCode == Keys::Esc) return "";
    }
}

void Alert() { Bell(); }

void ReportProgramProblem(const std::string& what) {
    const int width = kScreenCols - 4;
    int row = 2;
    for (size_t at = 0; at < what.size() && row < 22; at += static_cast<size_t>(width))
        PrintAt(what.substr(at, static_cast<size_t>(width)), row++, 3, 7);
    PrintAt("Press any key to return to the menu.", row + 1, 3, 7);
    while (InKey().empty()) {
        // InKey sleeps while nothing happens.
    }
}

// ---- The ways out --------------------------------------------------------------------

void LeaveCommand(const std::string& screen, LeaveShows shows, const std::vector<std::string>& texts) {
    if (shows == LeaveShows::Choice) {
        ShowChoiceScreen(kAppLibrary, screen, texts);
    } else {
        int mode = 0, code = 0;
        ShowLibraryScreen(kAppScreens, screen, 0, mode, code);
        while (InKey().empty()) {
            // InKey sleeps while nothing happens.
        }
    }
    CloseAllFiles();
    Action() = ActionCode::Open;
    throw ReturnToMainMenu{};
}

Check Refuse(RecordForm& form, const std::string& screen, int field, const std::string& leave) {
    Alert();
    ShowChoiceScreen(kAppLibrary, screen);
    form.Text(field) = leave;
    Action() = ActionCode::Open;
    form.state.Current = static_cast<int16_t>(field);
    return Check::Refused;
}

void LeaveInUse(const std::string& file) {
    Alert();
    LeaveCommand("INUSE", LeaveShows::Choice, {"", file});
}

// ---- Errors ------------------------------------------------------------------------

std::string ErrorScreenFor(int number) {
    using namespace ErrorNumbers;
    switch (number) {
        case OutOfMemory: return "EC07";
        case DivisionByZero: return "EC11";
        case OutOfStringSpace: return "EC14";
        case PrinterFault:
        case PrinterOutOfPaper: return "EC27";
        case FileNotFound: return "EC53";
        case ReadPastEnd: return "EC62";
        case BadRecordNumber: return "EC63";
        case TooManyFiles: return "EC67";
        case PathAccess: return "EC75";
        default: return "EC99";
    }
}

void LogError(int number) {
    std::string record = DateText() + "  " + TimeText() + "  ";
    std::string digits = number < 0 ? std::to_string(number) : " " + std::to_string(number);
    digits.resize(3, ' ');
    record += digits;
    record.resize(kLogRecord, ' ');
    RecordFile log;
    if (OpenRecordFile(log, "ERCODE.DB", kLogRecord)) {
        int32_t count = RecordCount(log);
        bool logged = !DosError() && WriteRecord(log, count + 1, record);
        CloseRecordFile(log);
        // A log that only this failed entry would have started is not left
        // behind empty.
        if (!logged && count == 0 && FileSize("ERCODE.DB") == 0) FileDelete("ERCODE.DB");
    }
    SetDosError(0);
}

// The width of the file name's field on "File cannot be used".
constexpr size_t kFileNameWidth = 50;

void HandleError(int number, const std::string& screen) {
    LogError(number);
    CloseAllFiles();
    {
        // Shown without raising: an error screen that cannot be loaded
        // leaves the error logged only.
        Dialog d(kAppLibrary, screen.empty() ? ErrorScreenFor(number) : screen);
        // "File cannot be used" says which file, centred under its text.
        std::string file;
        if (screen.empty() && number == ErrorNumbers::PathAccess && !FailedOpenName().empty()) {
            file = FailedOpenName().substr(0, kFileNameWidth);
            file.insert(0, (kFileNameWidth - file.size()) / 2, ' ');
        }
        if (d.loaded) Choose(d, file.empty() ? std::vector<std::string>{} : std::vector<std::string>{"", file});
    }
    CloseAllFiles();
    SetDosError(0);
}
