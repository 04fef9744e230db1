// Private to console/: how the keyboard, mouse, clock, poll and headless
// modules reach one another.  Nothing outside console/ includes this file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "BACKEND.h"

// ---- CONSOLE.cpp -----------------------------------------------------------

// One poll: shows the model when due, gathers input from the backend (waiting
// for it when nothing was drawn since the previous empty poll: 15 ms at
// first, longer while nothing happens) and hands the events to the keyboard
// and mouse.
void ConsolePoll();
// Called by the file module for every read and write: a program that works
// on files between polls is not idle, and its polls keep the short wait.
void NoteFileWork();
// Shows what was drawn since the last update: always when force is set, else
// at most about 60 times a second.
void ConsoleFlush(bool force);
// Milliseconds of the coarse monotonic clock (a few milliseconds fine, and
// far cheaper to read than the fine one): for spacing work that a busy
// program asks for at every poll.
int64_t CoarseMonotonicMs();
// True once a backend has been opened.
bool ConsoleIsOpen();
// True when the headless backend is (or would be) the one in use: it serves
// the virtual clock, so the clock opens it; the terminal is not opened just to
// read the time.
bool HeadlessRequested();

// ---- KEYBOARD.cpp ----------------------------------------------------------

// Appends a key read from the backend to the key buffer.
void KeyboardPush(const std::string& key, bool alt);
bool KeyboardEmpty();
// True during a poll made by InKeyBusy: the program is at work, not waiting.
bool KeyboardBusyPoll();
// Settles the Alt-held state at the end of a poll: held while the waiting key
// carries Alt.
void KeyboardAfterPoll();

// ---- MOUSE.cpp -------------------------------------------------------------

void MouseApplyEvent(const InputEvent& event);
// True while a mouse button is down.
bool MouseButtonHeld();
// Counts the calls that read the mouse (MouseState, MousePresses and their
// function numbers); the headless backend paces its mouse items by it.
uint64_t MouseReadCount();

// ---- TIMING.cpp ------------------------------------------------------------

// Reads a time written YYYY-MM-DDTHH:MM:SS as local time, in milliseconds
// since the epoch; false when the text is not such a time.
bool ParseVoskNow(const char* text, int64_t& epochMs);
// Milliseconds until the clock's next whole second (1 .. 1000).
int MsToNextSecond();

// ---- HEADLESS.cpp ----------------------------------------------------------

// Hand-over of the key script, snapshot numbering, virtual clock and screen
// to a child program.  HeadlessWriteHandover writes the state file the child
// reads at ConsoleOpen; HeadlessReadHandover takes back what the child left
// (false when the child wrote nothing usable: the state is then unchanged).
constexpr const char* kHandoverVariable = "VOSK_HANDOVER";
bool HeadlessWriteHandover(const std::string& path, std::string& error);
bool HeadlessReadHandover(const std::string& path);
// Writes pending snapshot output before another process writes to the file.
void HeadlessFlushOutput();
// Reads the text of a key script as ConsoleOpen reads the one VOSK_KEYS
// names, without running it: the number of items it holds, or false with
// "LINE:COL: message" in error.
bool HeadlessCheckScript(std::string_view text, size_t& items, std::string& error);
