// Read-only mappings of whole files, kept for the next reader of the same
// unchanged file.
#pragma once
#include <cstdint>

// ---- Read-only mappings ---------------------------------------------------------
// Maps the whole open file read-only; the bytes stay readable until
// FileUnmap, also after the handle is closed.  nullptr (error state set) when
// the file is empty or cannot be mapped: the caller then reads instead.
// Mapping an unchanged file again gives the same bytes without a new
// mapping.  The file must not shrink while it is mapped.  Its pages are
// mapped (and read from the disk when the page cache does not hold them) as
// they are first reached.
const char* FileMapRead(int handle, int64_t& length);
void FileUnmap(const char* address, int64_t length);
