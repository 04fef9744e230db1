// The vertical menu: the list box of VERTMENT with the menu's parameters.
#include "VERTMENU.h"

#include <algorithm>

#include "TEXTLIB.h"
#include "VERTMENT.h"

namespace {

ListBoxState menuState;

ListBoxStyle MenuStyle(int width, VertMenuForm form) {
    ListBoxStyle s;
    s.Width = width;
    s.Separators = true;
    s.ChoiceOnBottomRow = true;
    s.TallRowsFromVersion1000 = true;
    s.ThumbChar = 8;
    s.ThumbInBoxColor = true;
    s.RightPressCancels = true;
    s.CursorToSelection = true;
    if (form == VertMenuForm::Main) {
        s.BracketHotKeys = true;
        // Counted in timer ticks: a step every tick or so (about 0.11 s), the
        // first after five (about 0.3 s), double clicks within 10 (0.55 s).
        s.TickTiming = true;
        s.RepeatEvery = 1;
        s.FirstStepAfter = 5;
        s.DoubleClick = 10;
    }
    return s;
}

}  // namespace

void VertMenu(std::vector<std::string>& entries, int& Choice, int Width, int& MaxRow,
              std::string& KeyText, ActionCode& Action, const DisplayConfig& config,
              VertMenuForm form) {
    const ListBoxStyle style = MenuStyle(std::clamp(Width, 1, kScreenCols - 4), form);
    const int last = static_cast<int>(entries.size()) - 1;
    const bool opening = Action == ActionCode::Modal || Action == ActionCode::Open || Action == ActionCode::Finished || !menuState.Open;
    int n = 0;
    if (opening && Action != ActionCode::Close) {
        for (int i = 1; i <= last; ++i)
            if (entries[i] == "-") entries[i].assign(style.Width, '\xC4');
        n = last >= 1 ? LastNonEmpty(entries, last) : 0;
    }
    ListBox(style, menuState, entries, n, Choice, MaxRow, KeyText, Action, config);
}
