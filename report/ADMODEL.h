// Batch jobs of the report program: Add (append the selected records to
// another data file, converting field by field), Delete (mark the selected
// records deleted with "!") and Modify (change fields of the selected records
// to constants, to other fields' values or by arithmetic).  Each works on the
// match list of the selection and reads its instructions from the
// definition's extra lines.
//
// The parsers touch neither files nor screen; an instruction error comes
// back as the three lines to show (an empty line, the instruction, a caret
// line).  The jobs:
//   - take an exclusive lock (not waiting) on every file they write before
//     anything is changed; a file held elsewhere is named and nothing changes,
//   - write one whole record per write, in place (Delete, Modify) or after
//     the last whole record (Add), so a failure part-way leaves every record
//     either as it was or as intended; the result says how many were done,
//   - remove the quick index files of the fields they change (Delete: of
//     every indexed field), since those no longer match the data.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "LAYOUTS.h"
#include "SELECT.h"

// The lines an instruction error shows: "", the instruction, the caret line.
struct InstructionError {
    std::vector<std::string> lines;
    bool Failed() const { return !lines.empty(); }
};

// ---- Add -----------------------------------------------------------------------
// map[b] = a: field b of the source goes to field a of the target (0: not
// copied); one entry per source field, map[0] unused.  A line without two
// field numbers, or naming a field outside the layouts, is an error.
bool ParseAddLines(const std::vector<std::string>& extraLines, const Layout& source, const Layout& target,
                   std::vector<int>& map, InstructionError& error);

// The bytes field a of the target receives from a source field, or false when
// the conversion gives no value (the field then keeps its preset).
// sourceType/targetType: the effective types (Money as Double, Indirect
// resolved).
bool ConvertAddValue(int sourceType, std::string_view sourceBytes, int targetType, std::string& out);

// ---- Modify --------------------------------------------------------------------
struct ModifyInstruction {
    bool target = false;
    int op = 0;            // 1..4 for + - * /, 0 a plain set
    int source = 0;        // a field of the same record, 0 none
    double number = 0;     // the numeric constant
    std::string text;      // the text constant
};
// instructions[k] for field k (index 0 unused).  today: today's day number.
bool ParseModifyLines(const std::vector<std::string>& extraLines, const Layout& layout, int today,
                      std::vector<ModifyInstruction>& instructions, InstructionError& error);

// (start, length) of the next word of text from the 1-based position on;
// start 0 when there is none.
void NextWord(const std::string& text, int position, int& start, int& length);

// ---- Running the jobs ---------------------------------------------------------
struct BatchResult {
    int32_t done = 0;        // records written
    std::string inUse;       // a file another session holds: nothing was changed
    std::string failed;      // the file a write (or read) failed on part-way
    // What failed on it: a write, a read of a record to change, or the
    // flush to disk at the end (every record written, none confirmed).
    enum class Failure { Write, Read, Flush } failure = Failure::Write;
    std::string missing;     // a file that was not found (nothing was changed)
    bool Ok() const { return inUse.empty() && failed.empty() && missing.empty(); }
};

// sourceName/targetName: the data files' names (extension replaced by ".DB").
BatchResult AppendRecords(const std::string& sourceName, const std::string& targetName, const MatchList& matches,
                          const std::vector<int>& map);
BatchResult DeleteRecords(const std::string& dataFileName, const MatchList& matches);
BatchResult ModifyRecords(const std::string& dataFileName, const MatchList& matches,
                          const std::vector<ModifyInstruction>& instructions);

// The type a batch job treats a field as: Money as Double, Indirect as the
// type of its linked field (0 with missing = the layout name when that is
// not found).
int BatchFieldType(const LayoutField& field, std::string& missing);
