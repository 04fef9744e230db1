// The pull-down menu bar: a bar of menu titles on row 1 and, under the
// current title, a framed box listing that menu's entries.  It is either run
// modally (Action Modal: until Enter or Esc) or polled (the other Action
// values, ActionCode in SHARED.h: one pass over
// keyboard and mouse per call) so that the caller can act between polls.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "SHARED.h"

// Menu tables are indexed [entry][menu].  Entry 0 of a menu is its title on
// the bar; entries 1, 2, ... are the lines of its box, ended by the first
// empty string.  An entry that is exactly "-" is a separator line.  A menu
// whose entry 1 is empty has no box: its title alone is a command.
using MenuTextTable = std::vector<std::vector<std::string>>;
// 0 an enabled entry, any other value a disabled one.  Cells the table does
// not have count as enabled.
using MenuStatusTable = std::vector<std::vector<int16_t>>;

// Action on entry:
//   Modal     draw, poll until Enter or Esc, put the screen back; stays Modal
//   Open      draw the bar and the box, poll once; returns Poll, or Finished
//             after Enter/Esc
//   Redraw    draw the box of the current menu again without saving the
//             screen under it (the caller has put the screen back as it
//             was); poll once
//   Poll      follow the caller's changes of MenuNo and Choice, poll once
//   Finished  as Open
//   Close     put row 1 and the box area back and release the save buffers;
//             when the menu is not open, poll once
// KeyText is the key read by the call (empty when none), character 13 when
// an entry was chosen (keyboard or mouse) and character 27 when the menu was
// cancelled.
void PullDown(const MenuTextTable& MenuText, const MenuStatusTable& MenuStatus, int& MenuNo,
              int& Choice, std::string& KeyText, ActionCode& Action, const DisplayConfig& Config);

// True while the bar is on the screen (between the first call and a close).
bool PullDownOpen();
