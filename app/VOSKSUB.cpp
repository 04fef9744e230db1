// Sub-commands of the main program's menus.  See VOSKSUB.h for the contract.
#include "VOSKSUB.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FILES.h"
#include "FORMEDIT.h"
#include "PROCESS.h"
#include "RECTYPES.h"
#include "SCREEN.h"
#include "SCRNLIB.h"
#include "TEXTLIB.h"
#include "VERTMENU.h"
#include "VOSK15IO.h"
#include "VOSKDLG.h"
#include "VOSKBILL.h"
#include "VOSKPRN.h"
#include "VOSKMAIN.h"

// ---- Batch invoice printing ---------------------------------------------------------

namespace {

void ShowScreen(const char* name) {
    int mode = 0, code = 0;
    ShowLibraryScreen(kAppScreens, name, 0, mode, code);
}

// The date-range dialog: F10 prints the range, Esc cancels; either ends it.
void PrintBatchDialog(const std::string& invoiceFile, BatchKind kind) {
    const char* name = "PRINTINV";
    FieldTable table;
    FieldStrings strings;
    if (!LoadForm(kAppLibrary, name, table, strings) || table[0].FieldCount() < 2)
        RaiseError(ErrorNumbers::FileNotFound);
    const int count = table[0].FieldCount();
    ShowScreen(name);
    // A new blank record.
    strings[0][kValueText].assign(static_cast<size_t>(std::max<int>(table[0].RecordLength(), 1)), ' ');
    for (int i = 1; i <= count; ++i) strings[static_cast<size_t>(i)][kValueText].clear();
    FormState state;
    state.Current = 1;
    ActionCode action = ActionCode::Open;
    for (;;) {
        EditForm(strings, table, state, MainMenu().Display, action);
        if (state.KeyCode == Keys::Esc) break;
        if (state.KeyCode != Keys::F10) continue;
        const int printed = PrintInvoiceBatch(invoiceFile, TrimText(strings[1][kValueText]),
                                              TrimText(strings[2][kValueText]), kind);
        if (printed == 0) {
            Alert();
            ShowChoiceScreen(kAppLibrary, "NOINV");
            Action() = ActionCode::Open;
        }
        break;
    }
    CloseAllFiles();
}

}  // namespace

int PrintInvoiceBatch(const std::string& invoiceFile, const std::string& fromDate,
                      const std::string& toDate, BatchKind kind) {
    const InvoiceFields fields = InvoiceFields::Load();
    ShowScreen("OPENING");
    ShowScreen("BATINV");
    const int from = DateToDays(fromDate);
    const int to = DateToDays(toDate);
    const std::string fileName = invoiceFile + ".DB";
    const bool marking = kind == BatchKind::Unprinted;
    RecordFile invoices =
        marking ? OpenWrittenFile(fileName, fields.length) : OpenReadFile(fileName, fields.length);
    const int32_t count = CountRecords(invoices);
    int printed = 0;
    for (int32_t k = 1; k <= count; ++k) {
        std::string record = ReadWholeRecord(invoices, k);
        const bool isPrinted = !CodeOf(record, fields.printed).empty();
        if (isPrinted == marking) continue;
        const int day = DayOf(record, fields.date);
        if (day < from || day > to) continue;
        InvoicePrint p;
        FillFromInvoiceRecord(record, fields, p);
        FillCompanyForPrint(p);
        FillClientAddressForPrint(p.clientAccount, p);
        PrintTwoCopies(p);
        ++printed;
        // Marked once its copies are out: an invoice the printer failed on
        // stays unprinted and comes again in the next batch.
        if (marking) {
            PutMark(record, fields.printed, InvoiceFields::kPrintedMark);
            WriteWholeRecord(invoices, k, record);
        }
    }
    // Closing flushes the marks to the disk; a flush that fails leaves marks
    // that may not be kept, which is a file error like any other.
    CloseAllFiles();
    if (DosError() != 0) RaiseFileError();
    return printed;
}

void PrintInvoices(MainMenuState&) {
    ShowScreen("OPENING");
    const int answer = ShowChoiceScreen(kAppLibrary, "PRINTRE");
    if (answer == 1) PrintBatchDialog("INVINP", BatchKind::Unprinted);
    if (answer == 2) PrintBatchDialog("INVINP", BatchKind::Reprint);
}

// ---- Report menus -------------------------------------------------------------------

namespace {

constexpr const char* kReportProgram = "VOSK-1";
constexpr char kReportEnter = 13;

struct ReportItem {
    const char* title;
    const char* report;  // the definition VOSK-1 runs
};

struct ReportMenuShape {
    std::vector<ReportItem> items;
    int row, col;     // the menu's top left corner
    int width;        // text columns of a title
    int maxRow;       // the lowest row the menu may use
    int savedRows;    // rows 1 .. savedRows are put back when it closes
};

const ReportMenuShape kEmployeeMenu{{{"Employee Information List", "EMPLOY1"},
                                     {"Employee Billing Rates...", "EMPLOY2"},
                                     {"Employee Production......", "EMPLOY3"}},
                                    9, 42, 25, 16, 20};
const ReportMenuShape kClientMenu{{{"Client List IRS Purposes.", "CLIENT1"},
                                   {"Client Address List......", "CLIENT2"}},
                                  9, 42, 25, 18, 25};
const ReportMenuShape kReturnMenu{{{"Active Return List.........", "RET1"},
                                   {"Urgent Returns.............", "RET2"},
                                   {"Returns By Status..........", "RET3"},
                                   {"Returns That need more Info", "RET4"}},
                                  9, 42, 27, 18, 20};
const ReportMenuShape kInvoiceMenu{{{"List of Invoices Pending...........", "INV1"},
                                    {"List of Invoices Printed from Dates", "INV2"}},
                                   9, 35, 35, 18, 20};

// The last choice of each sub-menu, kept for the whole run.
int employeeChoice = 1, clientChoice = 1, returnChoice = 1, invoiceChoice = 1;

// VOSK-1 with the report's name.  Its exit status is not looked at: the
// report program says itself what went wrong.  Only a program that is
// missing or cannot be started is reported here.
void StartReportProgram(const std::string& report) {
    auto clear = [] {
        Color(7, 0);
        Cls();
    };
    std::string path = FindProgram(kReportProgram);
    if (path.empty()) {
        clear();
        ReportProgramProblem(std::string("The report program ") + kReportProgram +
                             " was not found beside VOSK15 or on the PATH; no report was made.");
        return;
    }
    std::string error;
    if (RunProgram({path, report}, &error) < 0) {
        clear();
        ReportProgramProblem(std::string("The report program ") + kReportProgram +
                             " could not be started: " + error);
    }
}

void RunReportMenu(const ReportMenuShape& shape, int& choice, MainMenuState& m) {
    std::vector<std::string> titles(1);
    for (const ReportItem& item : shape.items) titles.push_back(item.title);
    CellBuffer saved;
    SaveBlock(1, 1, shape.savedRows, kScreenCols, saved);

    std::string keyText;
    Locate(shape.row, shape.col);
    ActionCode action = ActionCode::Open;
    do {
        int maxRow = shape.maxRow;
        VertMenu(titles, choice, shape.width, maxRow, keyText, action, m.Display);
        UpdateClock();
    } while (action != ActionCode::Finished);
    // The menu is closed before anything else draws, so that a later
    // opening does not put back what it covered now.
    action = ActionCode::Close;
    int maxRow = shape.maxRow;
    VertMenu(titles, choice, shape.width, maxRow, keyText, action, m.Display);

    // Only Enter runs the report; Esc and the right button leave the menu.
    if (keyText == std::string(1, kReportEnter) && choice >= 1 &&
        choice <= static_cast<int>(shape.items.size())) {
        ShowScreen("OPENING");
        ShowScreen("GENREP");
        StartReportProgram(shape.items[static_cast<size_t>(choice - 1)].report);
    }
    RestoreBlock(1, 1, shape.savedRows, kScreenCols, saved);
}

}  // namespace

void EmployeeReports(MainMenuState& m) { RunReportMenu(kEmployeeMenu, employeeChoice, m); }
void ClientReports(MainMenuState& m) { RunReportMenu(kClientMenu, clientChoice, m); }
void ReturnReports(MainMenuState& m) { RunReportMenu(kReturnMenu, returnChoice, m); }
void InvoiceReports(MainMenuState& m) { RunReportMenu(kInvoiceMenu, invoiceChoice, m); }
