// The run of the report program (see RPTRUN.h).
#include "RPTRUN.h"

#include "EDITLINE.h"
#include "FILES.h"
#include "KEYBOARD.h"
#include "LAYOUTS.h"
#include "SCREEN.h"
#include "STAGES.h"
#include "TEXTLIB.h"
#include "TIMING.h"
#include "VERTMENU.h"

namespace {

constexpr const char* kClosingLine =
    "..........................Press any Key To Return...............................";

// Prints lines from the cursor, each followed by a line end.
void PrintLinesHere(const std::vector<std::string>& lines, bool bellBeforeLast = false) {
    // The bell sounds once the earlier lines are on the screen, just before the last one is
    // printed. An empty list prints nothing and stays silent.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (bellBeforeLast && i + 1 == lines.size()) Bell();
        Print(lines[i] + "\r\n");
    }
}

// ShowFileNotFound throws, so the split is reached only with the file's bytes read; callers need
// no check for failure.
std::vector<std::string> ReadDefinitionLines(const std::string& name) {
    std::string bytes;
    if (!ReadWholeFile(name, bytes)) ShowFileNotFound(name);
    return SplitDefinitionLines(bytes);
}

// Without a blank, find gives npos and the whole text comes back: "Add ORDERS" and "Add" both give
// "Add".
std::string FirstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

bool IsBatchJobOrBrowse(const std::string& kind) {
    return kind == "Add" || kind == "Modify" || kind == "Delete" || kind == "Browse";
}

// The "Batch:" file of the criteria: the word after "Batch:".
void LoadBatchValues(const ReportDefinition& def, BatchValues& batch) {
    // The values and their used count outlive a definition in RunState, so they are cleared before
    // the early return; otherwise a chained definition would go on with the last one's lines.
    batch = BatchValues{};
    size_t at = def.CriteriaText.find("Batch:");
    if (at == std::string::npos) return;
    std::string rest = def.CriteriaText.substr(at + 6);
    // When only blanks follow "Batch:", everything is erased, the name comes out empty and the run
    // ends below as for a file not found.
    rest.erase(0, rest.find_first_not_of(' ') == std::string::npos ? rest.size() : rest.find_first_not_of(' '));
    std::string name = TrimText(rest.substr(0, rest.find(' ')));
    std::string bytes;
    if (name.empty() || FileExists(name) == 0 || !ReadWholeFile(name, bytes)) ShowFileNotFound(name);
    batch.lines = SplitDefinitionLines(bytes);
}

// One job pass of a definition: returns when the job is done.
void RunJobPass(RunState& run, ReportDefinition& def) {
    // A fresh JobPass for each pass: matches, copies and columns start empty, while def and run
    // carry over to the next batch value.
    JobPass pass;
    pass.def = &def;
    if (!ReadLayout(def.DataFileName, pass.layout)) ShowFileNotFound(LayoutFileName(def.DataFileName));
    // ParseCriteria sets the table up again, but runs only when there is criteria text; without
    // it, this call gives the later stages their table.
    SetUpCriteriaTable(pass.layout, pass.criteria);

    if (!def.FormName.empty()) {
        std::string dataName = def.DataFileName, formName = def.FormName;
        UpperCase(dataName);
        UpperCase(formName);
        // The names are compared in capitals on copies, leaving def as read. Form "cust" with data
        // file "CUST.DB" and no criteria text turns the mode on.
        pass.criteriaMode = def.CriteriaText.empty() && dataName.find(formName) != std::string::npos;
        if (!CriteriaFormStage(run, pass)) EndRun();
    }
    if (!def.CriteriaText.empty()) {
        CriteriaError error;
        // The form values in run may stem from an earlier definition. With a null pointer, a
        // "Form;" term in a definition without a form is reported as a bad field name instead of
        // reading them.
        const CriteriaFormValues* form = def.FormName.empty() ? nullptr : &run.form;
        // Each "Batch:" term takes the next line and moves run.batch.used on, which is how
        // RunDefinition knows that a pass consumed values.
        if (!ParseCriteria(def.CriteriaText, pass.layout, pass.criteria, run.batch, form,
                           DateToDays(DateText()), error)) {
            PrintLinesHere(error.lines, error.bell);
            EndRun();
        }
    }
    // The page header's "Form; " specials: the screen texts of those fields.
    for (const std::string& name : def.FormRefs) {
        int k = def.FormName.empty() ? 0 : FieldIndexOf(name, run.form.layout);
        // A text is added even when the field is not found, so that formRefTexts stays in step
        // with def.FormRefs.
        pass.formRefTexts.push_back(k > 0 && static_cast<size_t>(k) < run.formScreenTexts.size()
                                        ? run.formScreenTexts[static_cast<size_t>(k)]
                                        : std::string());
    }
    pass.groups = CriteriaGroups(def.CriteriaText);
    std::string missing;
    // This must come before the selection: the scan lays out its record copies from the parts
    // wanted here.
    PlanCopies(pass);
    if (!SelectRecords(def.DataFileName, pass.groups, pass.criteria, pass.layout, pass.matches, missing, nullptr,
                       &pass.copies))
        ShowFileNotFound(missing);
    // What follows the selection writes below its status box.
    Locate(7, 1);
    // Sorting rearranges pass.matches and notes in pass.copies.order which copy belongs to each
    // entry, so it follows the selection that fills both.
    SortStage(pass);
    ColumnSetupStage(pass);

    // An Add job names its target after "Add"; the definition itself keeps
    // its type for the next pass.
    pass.jobType = TrimText(def.ReportType);
    if (FirstWord(pass.jobType) == "Add") {
        pass.addTarget = TrimText(pass.jobType.substr(3));
        pass.jobType = "Add";
    }
    if (FoundInList(pass.jobType, "~Browse Add Delete Modify")) {
        if (pass.jobType == "Browse")
            BrowseStage(run, pass);
        else if (pass.jobType == "Modify")
            ModifyStage(run, pass);
        else if (pass.jobType == "Add")
            AddStage(run, pass);
        else if (pass.jobType == "Delete")
            DeleteStage(run, pass);
    } else {
        // Any other type is an output destination, such as "Lpt1:", "Scrn:" or a file name.
        PrintReportStage(run, pass);
    }
    CloseAllFiles();
}

// One definition: read, checked, its body split, its job run for every
// batch value.
void RunDefinition(RunState& run, const std::string& name, ReportDefinition& def) {
    std::vector<std::string> lines = ReadDefinitionLines(name);
    size_t bodyStart = 0;
    ReadDefinition(lines, def, bodyStart);
    std::vector<std::string> problems = CheckDefinition(def);
    if (!problems.empty()) {
        Cls();
        PrintLinesHere(problems);
        EndRun();
    }
    // def is shared along the chain and AskDestination sets this flag only for an existing file,
    // so an earlier answer would otherwise carry over.
    def.AppendOutput = false;
    // The question comes before the batch loop, so it is asked once for all passes, and before
    // LineEndFor, which needs the final destination in ReportType.
    if (def.ReportType.find("Defer") != std::string::npos) AskDestination(def, run.config);
    def.LineEnd = LineEndFor(def.ReportType);
    ReadBody(lines, bodyStart, def);
    if (!IsBatchJobOrBrowse(FirstWord(def.ReportType))) {
        def.ExtraLines.clear();
        if (def.DataSection.empty()) {
            Cls();
            Print("Field layout is missing.  Use the [Auto Format] feature of [Tendro.exe].\r\n");
            EndRun();
        }
    }
    LoadBatchValues(def, run.batch);
    Color(15, 4);
    Cls();
    // The test stands at the end, so a definition without batch lines still runs once. With three
    // lines and one "Batch:" term, used goes 1, 2, 3 and the loop ends after the third pass.
    while (true) {
        size_t usedBefore = run.batch.used;
        RunJobPass(run, def);
        if (run.batch.used >= run.batch.lines.size()) break;
        // A pass that took no batch value would take none the next time.
        if (run.batch.used == usedBefore) break;
    }
}

// Row 25 blanked, the closing line in white on blue, one key, the screen
// cleared.
void ShowClosingLine() {
    Locate(25, 1, 0);
    PrintAtCursor(std::string(80, ' '), 7);
    Color(15, 1);
    // Written in place: printing into the last cell would scroll the screen.
    PrintAt(kClosingLine, 25, 1, CurrentAttr());
    // The wait comes before clearing, so a message left by EndRun stays readable until a key is
    // pressed.
    WaitKey();
    Cls();
}

// The definition named and those it chains to.
void RunDefinitions(RunState& run, std::string name) {
    ReportDefinition def;
    while (true) {
        // Chained names pass here too: "SALES" becomes "SALES.RPT", while a name with a dot
        // anywhere is kept.
        if (name.find('.') == std::string::npos) name += ".RPT";
        if (FileExists(name) == 0) ShowFileNotFound(name);
        RunDefinition(run, name, def);
        if (!def.Chain) break;
        name = def.ChainName;
    }
}

}  // namespace

DisplayConfig ReportDisplayConfig() {
    DisplayConfig c;
    c.MonitorType = static_cast<int16_t>(DetectMonitor());
    // The colours are text attributes, background times 16 plus foreground: 31 is 1 * 16 + 15,
    // bright white on blue.
    c.BarColor = 48;
    c.BoxColor = 49;
    c.ItemColor = 48;
    c.DisabledColor = 55;
    c.HighlightColor = 31;
    c.SpareColor1 = 76;
    c.SpareColor2 = 30;
    c.CursorLine = 13;
    c.MousePresent = 0;
    return c;
}

std::string DefinitionName(const std::string& commandTail) {
    // An empty or all-blank tail gives an empty name, which RunReportProgram answers with its
    // parameter message.
    size_t start = commandTail.find_first_not_of(' ');
    std::string name = start == std::string::npos ? std::string() : commandTail.substr(start);
    UpperCase(name);
    return name;
}

void EndRun() { throw RunEnded{}; }

void EndRunWithoutClosingLine() { throw RunEnded{false}; }

void ShowFileNotFound(const std::string& name) {
    // ShowClosingLine blanks row 25, so a message printed there would be lost.
    if (CursorRow() == 25) Locate(24, 1);
    // A file that is there but could not be opened or read is told so.
    const bool there = !name.empty() && FileExists(name) != 0;
    const std::string why = there ? DataFileRefusal(name) : std::string();
    Print("File: " + name + (!why.empty() ? " " + why + "!" : there ? " cannot be read!" : " not found!") +
          "  Cannot continue.");
    EndRun();
}

void AskDestination(ReportDefinition& def, const DisplayConfig& config) {
    // The empty first entry makes choice the index of its text. The first five characters of the
    // printer and screen entries become the report type, so rewording must keep them.
    std::vector<std::string> choices = {"", "File: Send To File ", "Lpt1: Sent to Printer ",
                                        "Scrn: View on Screen "};
    int choice = 1, maxRow = 25;
    ActionCode action = ActionCode::Modal;
    std::string keyText;
    Locate(2, 2);
    VertMenu(choices, choice, 22, maxRow, keyText, action, config, VertMenuForm::Report);
    if (keyText == "\x1B" || choice < 1 || choice > 3) EndRun();
    if (choice > 1) {
        def.ReportType = choices[static_cast<size_t>(choice)].substr(0, 5);
        return;
    }
    CellBuffer saved;
    // The dialog draws over rows 1 to 4, which are put back once a name is settled; the ways out
    // through EndRun leave them as they are.
    SaveBlock(1, 1, 4, 80, saved);
    const std::string middle = "\xBA" + std::string(78, ' ') + "\xBA";
    PrintAt("\xC9" + std::string(78, '\xCD') + "\xBB", 1, 1, 2);
    PrintAt(middle, 2, 1, 2);
    PrintAt("\xC8" + std::string(78, '\xCD') + "\xBC", 3, 1, 2);
    Color(2, 0);
    Locate(2, 3);
    std::string name;
    InputLine("Send Report to File:", name, 55);
    if (name.empty()) EndRun();
    if (FileExists(name) != 0) {
        // The box row is drawn again to wipe the prompt and the typed name before the message
        // takes their place.
        PrintAt(middle, 2, 1, 2);
        PrintAt("File ``" + name + "'' already exists!", 2, 3, 10);
        std::vector<std::string> answers = {"", "Add data to file.", "Overwrite file."};
        int answer = 1, bottom = 25;
        ActionCode act = ActionCode::Modal;
        std::string key;
        Locate(4, 1);
        VertMenu(answers, answer, 17, bottom, key, act, config, VertMenuForm::Report);
        if (key == "\x1B") EndRun();
        def.AppendOutput = answer == 1;
    }
    RestoreBlock(1, 1, 4, 80, saved);
    def.ReportType = name;
}

int RunReportProgram(const std::string& commandTail) {
    RunState run;
    run.config = ReportDisplayConfig();
    std::string name = DefinitionName(commandTail);
    if (name.empty()) {
        Cls();
        PrintAt(" Invalid Command Parameter", 2, 30, CurrentAttr());
        ConsoleClose();
        return 0;
    }
    // Stays true when all definitions finish normally; only a RunEnded can turn it off.
    bool closingLine = true;
    try {
        RunDefinitions(run, name);
    } catch (const RunEnded& end) {
        closingLine = end.closingLine;
    }
    // An early end skips the closing at the end of RunJobPass, so files are closed here, before
    // the wait for a key.
    CloseAllFiles();
    if (closingLine) ShowClosingLine();
    ConsoleClose();
    return 0;
}
