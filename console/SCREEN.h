// The text screen: one model of 80 columns by 25, 43 or 50 rows of cells
// (a code page 437 character and an attribute byte) and a cursor.  Every
// drawing operation writes the model only; the backend shows it on a poll.
//
// Rows and columns are 1-based.  Texts are byte strings of code page 437
// characters.  An attribute of 255 writes characters only and keeps the
// attributes already on the screen.  None of the write operations moves the
// cursor, except Print.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr int kScreenCols = 80;
constexpr int kMaxRows = 50;

// ---- Console start and end -------------------------------------------------

// Starts the console: the terminal backend, or the headless one when
// VOSK_CONSOLE=headless.  Exits the process with status 2 and a message on
// standard error when the key script of the headless backend is bad.  Safe to
// call more than once.
void ConsoleOpen();
// Restores the terminal (also done automatically at exit and on signals).
void ConsoleClose();
// True when the headless backend is in use.
bool ConsoleHeadless();

// ---- Base console statements ----------------------------------------------

// Any argument given as -1 keeps its value.  visible: 1 show, 0 hide.
void Locate(int row = -1, int col = -1, int visible = -1, int firstLine = -1,
            int lastLine = -1);
// fg 0..31 (16..31 blink), bg 0..7; used by Print and Cls.
void Color(int fg, int bg = -1);
// Current colour as an attribute byte.
int CurrentAttr();
// Writes text at the cursor in the current colour, advancing the cursor;
// scrolls the screen up one row at the end of the bottom row.
void Print(std::string_view text);
// Fills every cell with a blank in the current colour; cursor to (1, 1).
void Cls();
int CursorRow();
int CursorCol();
bool CursorVisible();
int CursorFirstLine();
int CursorLastLine();
int ScreenChar(int row, int col);  // code of the cell, 0 outside the screen
int ScreenAttr(int row, int col);  // attribute of the cell, 0 outside
// Sets the row count (25, 43 or 50) and clears; other values, and modes the
// display does not offer (only 25 rows on a monochrome display), are ignored.
void SetRows(int rows);
int ScreenRows();

// ---- Reading the display --------------------------------------------------

int DetectMonitor();
void GetVideoState(int& mode, int& page, int& pageBytes, int& rows, int& cols);
// Only two uses: segment 0 offset 1123 (the display type byte: 180 on a
// monochrome display, else 212), and bytes of images registered with
// RegisterPeekImage (segment = the id returned).
int PeekByte(int segment, int offset);
int RegisterPeekImage(const std::vector<uint8_t>* image);
void ReadScreen(int row, int col, std::string& text);

// ---- Writing ---------------------------------------------------------------

void PrintAtCursor(std::string_view text, int attr);
void PrintAt(std::string_view text, int row, int col, int attr);
void PrintAtMonitor(std::string_view text, int attr, int monitor, int row, int col);
// Lines are taken from the span, whose element 0 is the first line shown.
void PrintLines(std::span<const std::string> lines, int count, int start, int width,
                int attr);
void PrintLinesOnPage(std::span<const std::string> lines, int count, int start, int width,
                      int attr, int page);
// Fixed-length text records one after another in block.
void PrintRecords(std::string_view block, int recordLength, int count, int start,
                  int width, int attr);
void DrawBox(int r1, int c1, int r2, int c2, int boxType, int attr);
void PaintBlock(int r1, int c1, int r2, int c2, int attr);

// A saved rectangle: one word per cell, character in the low byte.
using CellBuffer = std::vector<uint16_t>;
// Resizes buffer when it is too small.
void SaveBlock(int r1, int c1, int r2, int c2, CellBuffer& buffer);
void RestoreBlock(int r1, int c1, int r2, int c2, const CellBuffer& buffer);
void PutBlock(int r1, int c1, int r2, int c2, int sourceWidth, const CellBuffer& buffer);

void ScrollUp(int r1, int c1, int r2, int c2, int n, int page = -1);
void ScrollDown(int r1, int c1, int r2, int c2, int n, int page = -1);
void ScrollLeft(int r1, int c1, int r2, int c2, int n, int page = -1);
void ScrollRight(int r1, int c1, int r2, int c2, int n, int page = -1);

void SplitColor(int attr, int& fg, int& bg);

// ---- Whole-screen access for the library code and tests --------------------

// The whole model, rows x 80 cells.
CellBuffer SaveScreen();
void RestoreScreen(const CellBuffer& cells);
// Text of a row (80 code page 437 bytes), for tests.
std::string ScreenRowText(int row);
