// The browse table of the report program: the selected (and sorted) records
// shown one per screen row, one column per data column of the definition,
// under a framed header of field names.  The user scrolls with the cursor
// keys and leaves with Esc; nothing is changed.
//
// Rows are formatted while the keyboard is idle, two at a time, so the first
// screen shows at once.  When the string space allows, every formatted row
// is kept (all rows); otherwise only the rows on the screen are kept and
// records are read again while scrolling (window).
//
// Numbering: columns are 0-based in this module's vectors; text positions
// (starts, the horizontal offset) are 1-based characters of a table line.
#pragma once
#include <string>
#include <vector>

#include "LAYOUTS.h"
#include "SELECT.h"

struct BrowseColumn {
    int field = 0;          // field of the data file; 0 a related column (shown blank)
    int width = 0;
    int start = 0;          // s: the column's first character in a table line
    int type = 0;           // Money as Double, Indirect resolved
    int decimals = 0;
    std::string mask;       // numeric columns
    int choiceList = -1;    // the first five choice-number columns: their list
};

struct BrowseTable {
    std::vector<BrowseColumn> columns;
    int width = 1;          // X
    std::string titleLine, topBorder, bottomBorder, emptyRow;
    // The lists of the choice columns: list[k] is the text of the k-th live
    // record of the choices file (list[0] unused), cut to the column width.
    std::vector<std::vector<std::string>> choiceLists;
    std::vector<std::string> choiceForms;  // per list: the choices form's name
};

// The columns and fixed lines of the table (choice lists not loaded).
BrowseTable BuildBrowseTable(const Layout& layout, const std::vector<int>& columnList);

// Loads the choice lists of the table's choice columns from the directory of
// the data file; false with missing = the ".AFF" or ".DB" name not found.
bool LoadBrowseChoices(BrowseTable& table, const Layout& layout, const std::string& dataFileName,
                       std::string& missing);

// The table line of the current record of set (the data file's set).
std::string BrowseRow(const BrowseTable& table, const LayoutSet& set);

// Runs the table until Esc over the data columns of the definition
// (columnList: their fields, 0 for a related column).  A missing choices file shows its message, waits
// for a key and ends the program.  dataFileName as in the definition.
void BrowseRecords(const std::string& dataFileName, const std::vector<int>& columnList, const MatchList& matches,
                   const Layout& layout);
