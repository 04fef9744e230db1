// The export's CSV files; see CSVOUT.h.
#include "CSVOUT.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include "FILES.h"

namespace {

// A table's rows gather in memory until they reach 1,048,576 bytes. Row tests the size after
// adding a whole row, so a write can be larger than this by part of one row.
constexpr size_t kFlushAt = 1 << 20;

void AppendQuoted(std::string& line, const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        line += text;
        return;
    }
    line += '"';
    for (char c : text) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

// While part is not empty it names a temporary file on disk that Abandon has to delete. The
// destructor calls Abandon, so an export that stops early leaves no .part file of the current
// table.
struct CsvFiles : ExportSink {
    std::string folder, part, name;
    int handle = -1;
    std::string buffer;

    explicit CsvFiles(std::string f) : folder(std::move(f)) {}
    ~CsvFiles() override { Abandon(); }

    bool Failed(const std::string& what) {
        const int code = DosErrorCode();
        // Codes 1 to 999 are worded as system errors, others are given as a number. The error
        // state is then cleared, and the false result lets callers return this call directly.
        error = "Could not write " + what + ": " +
                (code > 0 && code < 1000 ? std::strerror(code) : "error " + std::to_string(code)) + ".";
        SetDosError(0);
        return false;
    }

    bool Flush() {
        if (buffer.empty()) return true;
        FileWrite(handle, buffer);
        buffer.clear();
        return DosError() == 0 || Failed(part);
    }

    bool Start() override { return true; }

    bool BeginTable(const Table& table) override {
        name = folder + "/" + table.form + ".csv";
        part = name + ".part";
        if (!CreatePrivateFile(part)) {
            error = "Could not write " + part + ": " + std::strerror(errno) + ".";
            // With part emptied, Abandon will not delete a file that this sink did not create.
            part.clear();
            return false;
        }
        FileCreate(part, handle);
        if (DosError() != 0 || handle < 0) {
            handle = -1;
            return Failed(part);
        }
        for (size_t c = 0; c < table.columns.size(); ++c) {
            if (c > 0) buffer += ',';
            AppendQuoted(buffer, table.columns[c].name);
        }
        buffer += "\r\n";
        return true;
    }

    bool Row(std::vector<Cell>& cells) override {
        for (size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) buffer += ',';
            AppendCsvField(buffer, cells[c]);
        }
        buffer += "\r\n";
        return buffer.size() < kFlushAt || Flush();
    }

    bool EndTable() override {
        if (!Flush()) return false;
        // The order matters: flush, close, then rename, each checked, so NAME.csv is only replaced
        // by a complete file.
        FileFlush(handle);
        if (DosError() != 0) return Failed(part);
        FileClose(handle);
        handle = -1;
        if (DosError() != 0) return Failed(part);
        FileRename(part, name);
        if (DosError() != 0) return Failed(name);
        // The temporary name is gone after the rename; clearing it keeps Abandon away from the
        // finished table.
        part.clear();
        return true;
    }

    bool Finish(std::vector<Damage>&) override { return true; }

    void Abandon() override {
        if (handle >= 0) FileClose(handle);
        handle = -1;
        if (!part.empty()) FileDelete(part);
        part.clear();
        SetDosError(0);
    }
};

}  // namespace

void AppendCsvField(std::string& line, const Cell& cell) {
    // Room for any finite double in plain decimal: the largest has 309 digits, and the smallest
    // need some 330 characters.
    char digits[400];
    switch (cell.kind) {
        case CellKind::Null: break;
        case CellKind::Integer: {
            const auto r = std::to_chars(digits, digits + sizeof digits, cell.integer);
            line.append(digits, r.ptr);
            break;
        }
        case CellKind::Real: {
            const auto r = std::to_chars(digits, digits + sizeof digits, cell.real, std::chars_format::fixed);
            line.append(digits, r.ptr);
            break;
        }
        case CellKind::Text: AppendQuoted(line, cell.text); break;
    }
}

std::unique_ptr<ExportSink> CsvSink(const std::string& folder) { return std::make_unique<CsvFiles>(folder); }
