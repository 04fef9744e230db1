// The notes store: the text of a form's first Memo field, kept in NAME.NOT.
//
// A note at position p (1-based) is a signed 16-bit length n at bytes p and
// p + 1 and then n bytes of text.  Notes are never moved or freed: a note
// that grows past its place, and is not the last thing in the file, is
// written anew at the end and the old bytes stay behind unreferenced.  A
// position that does not lie in the file is a damaged record: reading it is
// error 62, and it is never written over.  File failures are thrown as
// VoskError.
#pragma once
#include <cstdint>
#include <string>

// The longest note kept; a longer text is cut to it.
constexpr int kMaxNote = 32767;

// The note at position p of the notes file handle; p 0 is the empty note.
std::string ReadNote(int handle, int32_t p);
// Stores text and returns its position (0 for an empty text).  oldPosition
// is where the record's note was, or 0 for a record not yet on file: a note
// that fits there (or that is the file's last) is rewritten in place.
int32_t StoreNote(int handle, const std::string& text, int32_t oldPosition);
