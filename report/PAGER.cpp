// Screen pager of "Scrn:" report output (see PAGER.h).
#include "PAGER.h"

#include "SCREEN.h"

namespace {

constexpr int kReportRows = 24;  // rows 1 .. 24; row 25 is the prompt's
constexpr int kPromptRow = 25;
constexpr int kPromptAttr = 0x70;
constexpr int kWidth = 80;
const char kEsc[] = "\x1B";

// Shows the prompt and waits; false for Esc.  Either way the prompt row is
// blank again afterwards, the cursor where it was.
bool Pause(ScreenPager& pager, WaitForKey waitForKey) {
    const int row = CursorRow(), col = CursorCol(), attr = CurrentAttr();
    PrintAt(std::string(kMorePrompt) + std::string(kWidth - 1 - std::string_view(kMorePrompt).size(), ' '),
            kPromptRow, 1, kPromptAttr);
    const bool goOn = waitForKey() != kEsc;
    PrintAt(std::string(kWidth - 1, ' '), kPromptRow, 1, attr);
    Locate(goOn ? row : kPromptRow, goOn ? col : 1);
    pager.rows = 0;
    pager.seenNothing = true;
    return goOn;
}

// Before anything is put on a fresh row: a full screen is seen first (or,
// when it holds only blanks, passed by).
bool BeforeNewRow(ScreenPager& pager, WaitForKey waitForKey) {
    if (pager.column != 0 || pager.rows < kReportRows) return true;
    if (pager.seenNothing) {
        pager.rows = 0;
        return true;
    }
    return Pause(pager, waitForKey);
}

void RowFilled(ScreenPager& pager) {
    pager.column = 0;
    ++pager.rows;
}

}  // namespace

bool ShowPaged(ScreenPager& pager, std::string_view text, WaitForKey waitForKey) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const bool lineFeedOfCR = ch == '\n' && pager.afterCR;
        pager.afterCR = ch == '\r';
        if (lineFeedOfCR) continue;
        if (ch == '\r' || ch == '\n') {
            // A line that filled its row has moved the cursor on already.
            if (pager.wrapped) {
                pager.wrapped = false;
                continue;
            }
            if (!BeforeNewRow(pager, waitForKey)) return false;
            Print("\r\n");
            RowFilled(pager);
            continue;
        }
        if (!BeforeNewRow(pager, waitForKey)) return false;
        Print(std::string_view(&text[i], 1));
        if (ch != ' ') pager.seenNothing = false;
        pager.wrapped = false;
        if (++pager.column == kWidth) {
            RowFilled(pager);
            pager.wrapped = true;
        }
    }
    return true;
}

bool StartScreenPage(ScreenPager& pager, WaitForKey waitForKey) {
    if (!pager.seenNothing && !Pause(pager, waitForKey)) return false;
    Cls();
    pager = ScreenPager{};
    return true;
}
