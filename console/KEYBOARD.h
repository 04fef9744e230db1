// The keyboard.  Reading a key is the program's poll: it also pumps mouse
// events, lets the terminal be updated, and (when nothing was drawn since the
// previous empty poll) sleeps up to about 15 ms so that an idle program uses
// no measurable CPU.
#pragma once
#include <string>
#include <string_view>

// The next waiting key: one character, or NUL and the scan code for an
// extended key; empty when no key is waiting.
std::string InKey();
// Waits for the next key and takes it (each empty poll sleeps as InKey's does).
std::string WaitKey();
// Looks at the next key without taking it: 0 none, the character code, or
// minus the scan code.  Counts as a poll.
int PeekKey();
// A look at the keyboard by a program at work, between the steps of a long
// job (the records of a scan): takes a waiting key like InKey, but never
// waits, and the poll does not count as waiting with nothing to do, so the
// headless console's idle end never stops a job that polls as it goes.
std::string InKeyBusy();
// Discards waiting keys and puts these keystrokes in their place (NUL + scan
// code is one extended key; at most 15 keystrokes are kept).
void StuffKeys(std::string_view keys);
// True while Alt is held.
bool AltKeyDown();
// The key code of a key string: the character, minus the scan code, 0 empty.
int KeyCode(std::string_view keyText);
// The key string of an extended key.
std::string ExtendedKey(int scan);
