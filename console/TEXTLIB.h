// Small text, string-table and number routines shared by both programs.
// A blank is a space (32) or NUL (0).  True is -1, false 0.  Positions are
// 1-based.  String tables are numbered from 1: element 0 of the vector is
// unused, so table[i] is element i.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

int TextLength(std::string_view text);
int AscOrNone(std::string_view text);
int LeadingBlanks(std::string_view text);
int IsBlank(std::string_view text);
std::string TrimText(std::string_view text);
std::string RTrimText(std::string_view text);
// TrimText as a view into text.
std::string_view TrimView(std::string_view text);
void RemoveBlanks(std::string& text);
void ProperCase(std::string& text);
void UpperCase(std::string& text);
// A copy of text with a..z made upper case.
std::string UpperCased(std::string_view text);
int CountMatches(std::string_view text, std::string_view pattern);
int SearchBack(int start, std::string_view text, std::string_view pattern);
int MatchParen(std::string_view text);
void NextCode(std::string& code);

// String tables (1-based; element 0 unused).
int LastNonEmpty(const std::vector<std::string>& table, int count);
void InsertLine(std::vector<std::string>& table, int i, std::string& text, int count);
void DeleteLine(std::vector<std::string>& table, int i, int count);
void FillSequence(std::vector<int16_t>& table, int firstValue, int count);
void AddToAll(std::vector<int16_t>& table, int value, int count);

int MaxInt(int a, int b);
int MinInt(int a, int b);
int ClampInt(int value, int low, int high);
double Factorial(int n);

// Number texts: " 12", "-.5", " 1D+20".
std::string NumberText(double value);       // double precision (16 digits)
std::string NumberTextSingle(float value);  // single precision (7 digits)
double TextValue(std::string_view text);
std::string FormatNumber(std::string_view mask, std::string_view numberText);

// Dates: day 1 = 01-01-1980; -32768 missing or invalid.
constexpr int kNoDate = -32768;
// The year a two-digit year (0..99) stands for: the one ending in those
// digits within the hundred years that end 20 years after currentYear (in
// 2026: 1947 ... 2046).  The one-argument form takes this year from the
// clock.  Every place that reads a two-digit year goes through it.
int WindowYear(int twoDigits, int currentYear);
int WindowYear(int twoDigits);
// The two digits of this year's century ("20" in 2026).
std::string CurrentCentury();
// A two-digit year is read through WindowYear; a four-digit one as written.
int DateToDays(std::string_view text);
std::string DaysToDate(int days);
int DateToDaysOrdered(std::string_view text);
std::string DaysToDateOrdered(int days);
