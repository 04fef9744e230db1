// The data checker of a practice folder: vosk-practice check DIR.
//
// Undoes a save that a program which stopped left half made (as every
// program of the practice does when it starts; a line says so), then reads
// (never writes) the data files of the practice in dir and prints one line
// per finding, then a summary line:
//
//   FILE: what is wrong                  a finding about a whole file
//   FILE record N: what is wrong         a finding about record N (from 1)
//   DIR: K data files checked, no findings.   (or "..., F findings.")
//
// What is checked:
//   - every NAME.DB for which the folder's VOSK15.QSL has a form NAME holds a
//     whole number of records of that form's record length;
//   - every note position of a form with notes lies inside NAME.NOT and the
//     note's length keeps it there;
//   - the name indexes can be read (one that is missing or does not match
//     its data file is no finding: every command that reads it rebuilds it
//     when it starts);
//   - the time of every invoiced return is billed: where a return's
//     invoices added up more than its billed time sheets hold, an invoice
//     was saved without all its marks, and each unbilled time sheet of the
//     return is reported (time entered after the invoice is not);
//   - codes that refer to other files are there: the client account of
//     returns and invoices, the employee, return and work code of time sheets,
//     the return and terms code of invoices, the status code and return type
//     of returns, the work codes of employees; records marked deleted ("!" in
//     their first byte) neither refer nor are referred to;
//   - codes that must be unique are: client accounts, employee numbers,
//     return numbers and the codes of the code tables.
// A damaged or hostile file gives findings, never a crash.
//
// Returns the exit status: 0 no findings, 1 findings, 2 the folder (or its
// compiled library) cannot be read, or a save left half made cannot be
// undone.
#pragma once
#include <string>

int CheckPractice(const std::string& dir);
