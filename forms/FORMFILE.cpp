/*
 * Reads a form that is kept alone in a file of its own and hands its bytes to LoadFormBytes, the
 * parser shared with the form library. Both entry points open through OpenForm, close the handle
 * themselves and leave the DOS error state clear whether or not they succeed.
 */
#include "FORMFILE.h"

#include <string>

#include "FILES.h"
#include "FORMLIB.h"

namespace {

// Largest form file read: far more than any form needs (a form of 32767
// fields with full sections), so a huge file is refused rather than read.
constexpr int32_t kMaxFormFile = 16 * 1024 * 1024;

// The "." is looked for after the last slash, so "v1.2/ORDER" becomes "v1.2/ORDER.Frm", while
// "ORDER." is taken as it stands.
std::string FormFileName(std::string_view name) {
    size_t slash = name.find_last_of("/\\");
    size_t from = slash == std::string_view::npos ? 0 : slash + 1;
    std::string file(name);
    if (name.find('.', from) == std::string_view::npos) file += ".Frm";
    return file;
}

// Opens the file for reading; -1 when it cannot be opened.
int OpenForm(std::string_view name) {
    std::string file = FormFileName(name);
    int handle = -1;
    if (!FileExists(file)) return -1;
    FileOpenRead(file, handle);
    if (DosError()) handle = -1;
    return handle;
}

}  // namespace

int FormFileSize(std::string_view fileName) {
    int handle = OpenForm(fileName);
    if (handle < 0) {
        SetDosError(0);
        return 0;
    }
    unsigned char word[2] = {};
    FileReadFar(handle, word, 2);
    bool ok = !DosError();
    FileClose(handle);
    SetDosError(0);
    // The word is signed and low byte first: bytes 44 and 1 give 300, and a negative count is
    // reported as 0.
    int count = static_cast<int16_t>(word[0] | (word[1] << 8));
    return ok && count > 0 ? count : 0;
}

void LoadFormFile(std::string_view fileName, int startIndex, FieldTable& table,
                  FieldStrings& strings, int& ErrorCode) {
    ErrorCode = -1;
    int handle = OpenForm(fileName);
    if (handle < 0) {
        SetDosError(0);
        return;
    }
    int32_t length = FileLength(handle);
    std::string form;
    // Code 2 stands until the read succeeds, which covers an empty file, an oversized one and a
    // failed read.
    ErrorCode = 2;
    if (length > 0 && length <= kMaxFormFile) {
        form.resize(static_cast<size_t>(length));
        FileReadFar(handle, form.data(), length);
        if (!DosError()) ErrorCode = 0;
    }
    FileClose(handle);
    SetDosError(0);
    if (ErrorCode == 0) ErrorCode = LoadFormBytes(form, startIndex, table, strings);
}

void LoadFormFile(std::string_view fileName, int startIndex, FieldTable& table,
                  FieldStrings& strings) {
    int code = 0;
    LoadFormFile(fileName, startIndex, table, strings, code);
}
