// The data checker; see CHECK.h for what it checks and prints.
//
// Files are read whole through the file layer (names matched without regard
// to case, as the programs match them); the record lengths and the place of
// each note position, and the places of the codes, come from the forms of
// the folder's VOSK15.QSL through the record layer.
#include "CHECK.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FILES.h"
#include "FORMLIB.h"
#include "NAMEINDX.h"
#include "RECERROR.h"
#include "RECFORM.h"
#include "RECTYPES.h"
#include "TEXTLIB.h"

namespace {

// Reads the data files of one folder into memory and compares them with one another and with their
// indexes. CheckPractice enters the folder, makes sure the library can be used and runs
// CheckFolder, which loads the files first, then the field places, and then checks unique codes,
// references and indexes in turn. The checks share one list of findings, which is printed at the
// end and decides the exit status. A VoskError on the way abandons the run and its findings. The
// file layer keeps its last error as shared state, so it is cleared around the calls that are
// tested.
constexpr char kDeletedMark = '!';

std::vector<std::string> gFindings;
int gFilesChecked = 0;

void Find(const std::string& file, const std::string& what) { gFindings.push_back(file + ": " + what); }
// The record number is 1-based, so callers looping from 0 pass k + 1. The index checks pass the
// number of the index entry here.
void Find(const std::string& file, size_t record, const std::string& what) {
    gFindings.push_back(file + " record " + std::to_string(record) + ": " + what);
}

// A code or name as a finding shows it: printable characters as they are,
// any other byte as \xNN, so that a damaged record cannot break the line.
std::string Shown(const std::string& s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        // The backslash is escaped too, as \x5C, so that a \x in the output always stands for an
        // escaped byte. Byte 0x82 becomes \x82: the high four bits pick the 8, the low four the 2.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string Quoted(const std::string& s) { return "\"" + Shown(RTrimText(s)) + "\""; }

// The whole file, or false when it is missing or cannot be read.
bool ReadWhole(const std::string& name, std::string& bytes, bool& present) {
    // The result and present together tell three cases apart: missing (false, not present),
    // unreadable (false, present) and read (true). An empty file counts as read.
    bytes.clear();
    present = FileExists(name) != 0;
    // The open below is judged by DosError(), so an error left by the existence test must not
    // remain.
    SetDosError(0);
    if (!present) return false;
    int handle = -1;
    FileOpenRead(name, handle);
    if (DosError() != 0 || handle < 0) {
        SetDosError(0);
        return false;
    }
    const int32_t length = FileLength(handle);
    bool ok = DosError() == 0 && length >= 0;
    // With length 0 the seek and the read are skipped and bytes stays empty.
    if (ok && length > 0) {
        bytes.resize(static_cast<size_t>(length));
        FileSeek(handle, 0);
        FileReadFar(handle, bytes.data(), length);
        ok = DosError() == 0;
    }
    FileClose(handle);
    SetDosError(0);
    // A failed read must not leave a half-filled buffer to be taken for data.
    if (!ok) bytes.clear();
    return ok;
}

// A data file as read: its whole records (a partial last record is reported
// and left out) and, for a form with notes, where the note position lies.
struct CheckedFile {
    std::string name;  // "CLIENT.DB"
    bool present = false;
    int length = 0;    // 0: no form in the library
    int noteAt = -1;   // 0-based offset of the note position, -1 none
    std::vector<std::string> records;

    // Deleted records stay in the list, because a record's place in it is its record number;
    // checks that concern live records ask here.
    bool Deleted(size_t k) const { return !records[k].empty() && records[k][0] == kDeletedMark; }
};

// The record length of a library form and the offset of its note position.
bool FormLayout(const std::string& form, int& length, int& noteAt) {
    length = 0;
    noteAt = -1;
    // Entry 0 of the table is the form's header, with the record length and the field count; the
    // fields start at 1. The loop is bounded by the table's size as well, so a count that is too
    // high cannot run past its end.
    LoadedForm loaded;
    const bool ok = LoadForm(kAppLibrary, form, loaded);
    SetDosError(0);
    const FieldTable& table = loaded.table;
    if (!ok || table[0].RecordLength() <= 0) return false;
    length = table[0].RecordLength();
    for (int i = 1; i <= table[0].FieldCount() && static_cast<size_t>(i) < table.size(); ++i)
        if (table[static_cast<size_t>(i)].FieldType == FieldTypes::Memo) {
            // Position counts from 1, the offset from 0: a field at position 5 has offset 4. The
            // search ends at the first Memo field.
            noteAt = table[static_cast<size_t>(i)].Position - 1;
            break;
        }
    return true;
}

void CheckNotes(const CheckedFile& data) {
    if (data.noteAt < 0) return;
    // Drops the three characters of ".DB", so CLIENT.DB leads to CLIENT.NOT. The name must
    // therefore end that way, as ReadData sees to.
    const std::string notesName = data.name.substr(0, data.name.size() - 3) + ".NOT";
    std::string notes;
    bool present = false;
    const bool readable = ReadWhole(notesName, notes, present);
    if (present && !readable) {
        Find(notesName, "could not be read");
        return;
    }
    const int64_t size = static_cast<int64_t>(notes.size());
    // Deleted records are looked at too. A missing notes file is no finding by itself, but each
    // record with a position other than 0 then gives one.
    for (size_t k = 0; k < data.records.size(); ++k) {
        const int32_t p = RecordLong(data.records[k], data.noteAt);
        if (p == 0) continue;
        if (!present) {
            Find(data.name, k + 1, "note position " + std::to_string(p) + ", but there is no " + notesName);
        } else if (p < 1 || static_cast<int64_t>(p) + 1 > size) {
            Find(data.name, k + 1,
                 "note position " + std::to_string(p) + " is outside " + notesName + " (" +
                     std::to_string(size) + " bytes)");
        } else {
            // The text follows its length word, so the note ends at byte p + 1 + m: a note of 5
            // bytes at position 1 needs a file of at least 7. A negative length is reported as
            // well.
            const int16_t m = RecordWord(notes, p - 1);
            if (m < 0 || static_cast<int64_t>(p) + 1 + m > size)
                Find(data.name, k + 1,
                     "the note at position " + std::to_string(p) + " is " + std::to_string(m) +
                         " bytes long, more than " + notesName + " holds there");
        }
    }
}

// Reads NAME.DB by the length of the library form NAME.
CheckedFile ReadData(const std::string& form) {
    // A missing file and a file without a form both come back with no records and no finding;
    // present and length tell them apart, and neither is counted as checked.
    CheckedFile data;
    data.name = form + ".DB";
    std::string bytes;
    const bool readable = ReadWhole(data.name, bytes, data.present);
    if (!data.present) return data;
    if (!FormLayout(form, data.length, data.noteAt)) return data;
    ++gFilesChecked;
    if (!readable) {
        Find(data.name, "could not be read");
        return data;
    }
    // FormLayout succeeds only with a length above 0, so the divisions below cannot divide by
    // zero. A file of 1050 bytes with 200-byte records gives 5 records and 50 bytes over.
    const size_t length = static_cast<size_t>(data.length);
    const size_t whole = bytes.size() / length, over = bytes.size() % length;
    if (over != 0)
        Find(data.name, std::to_string(bytes.size()) + " bytes are not a whole number of " +
                            std::to_string(length) + "-byte records: " + std::to_string(whole) +
                            " records and " + std::to_string(over) + " bytes over");
    for (size_t k = 0; k < whole; ++k) data.records.push_back(bytes.substr(k * length, length));
    CheckNotes(data);
    return data;
}

// The codes of the live records of a file, with the first record of each.
std::map<std::string, size_t> Codes(const CheckedFile& data, const Field& field) {
    std::map<std::string, size_t> codes;
    for (size_t k = 0; k < data.records.size(); ++k) {
        if (data.Deleted(k)) continue;
        const std::string code = CodeOf(data.records[k], field);
        // emplace leaves an existing entry alone, so a code used twice keeps its first record.
        // Empty codes are left out and never count as a target.
        if (!code.empty()) codes.emplace(code, k + 1);
    }
    return codes;
}

void CheckUnique(const CheckedFile& data, const Field& field, const char* what) {
    std::map<std::string, size_t> first;
    for (size_t k = 0; k < data.records.size(); ++k) {
        if (data.Deleted(k)) continue;
        const std::string code = CodeOf(data.records[k], field);
        if (code.empty()) continue;
        // at points to the entry already there when the code is taken. If records 2, 5 and 9 share
        // a code, 5 and 9 are reported, each against record 2.
        auto [at, added] = first.emplace(code, k + 1);
        if (!added)
            Find(data.name, k + 1,
                 std::string(what) + " " + Shown(code) + " is also that of record " + std::to_string(at->second));
    }
}

// A reference from every live record of from to the codes of to.
struct Reference {
    Field field;
    std::string what;  // "client account"
    bool required;     // an empty code is a finding too
};

// codes comes from the live records of to, so a reference to a deleted record is reported as not
// found. When to is missing its code list is empty, and each code that is filled in becomes a
// finding.
void CheckReference(const CheckedFile& from, const Reference& ref, const CheckedFile& to,
                    const std::map<std::string, size_t>& codes) {
    for (size_t k = 0; k < from.records.size(); ++k) {
        if (from.Deleted(k)) continue;
        const std::string code = CodeOf(from.records[k], ref.field);
        if (code.empty()) {
            if (ref.required) Find(from.name, k + 1, "no " + ref.what);
            continue;
        }
        if (codes.count(code) == 0)
            Find(from.name, k + 1, ref.what + " " + Shown(code) + " is not in " + to.name);
    }
}

// ---- Indexes ----------------------------------------------------------------------

// A name index (CLIENT.NDX, EMPLOY.NDX, RETINP.NDX): every record of data
// once, with its code and name, in name order.  returnIndex: the entries of
// RETINP.NDX, with four bytes 0 after the record number.
struct NameIndexLayout {
    const char* file;
    bool returnIndex;
    bool required;
};

void CheckNameIndex(const NameIndexLayout& layout, const CheckedFile& data, const Field& codeField,
                    const Field& nameField) {
    // Without the data file, or without a form to cut it into records, there is nothing to compare
    // the index with.
    if (!data.present || data.length == 0) return;
    const std::string name = layout.file;
    std::string bytes;
    bool present = false;
    const bool readable = ReadWhole(name, bytes, present);
    if (!present) {
        // A missing index matters only if the layout requires it and the data file has records.
        if (layout.required && !data.records.empty())
            Find(name, "missing, while " + data.name + " has " + std::to_string(data.records.size()) +
                           " records");
        return;
    }
    if (!readable) {
        Find(name, "could not be read");
        return;
    }
    const size_t length = static_cast<size_t>(layout.returnIndex ? kReturnIndexBytes : kNameEntryBytes);
    // The division drops a partial last entry, which is reported below and not compared. A wrong
    // number of entries does not stop the check either: those present are still compared one by
    // one.
    const size_t entries = bytes.size() / length;
    if (bytes.size() % length != 0)
        Find(name, std::to_string(bytes.size()) + " bytes are not a whole number of " +
                       std::to_string(length) + "-byte entries");
    if (entries != data.records.size())
        Find(name, std::to_string(entries) + " entries for the " + std::to_string(data.records.size()) +
                       " records of " + data.name);
    // One flag for each data record, deleted ones included, set when an entry names it. It finds
    // repeated entries in the loop and records without an entry after it.
    std::vector<bool> seen(data.records.size(), false);
    std::string previousName;
    for (size_t i = 0; i < entries; ++i) {
        const std::string entry = bytes.substr(i * length, length);
        // Only the return index decoder is given this flag; for the plain layout it stays true and
        // the gap test never reports.
        bool zeroGap = true;
        const NameEntry e = layout.returnIndex ? ReturnIndexEntryFromBytes(entry, zeroGap) : NameEntryFromBytes(entry);
        const int32_t r = e.record;
        const std::string& code = e.code;
        const std::string& entryName = e.name;
        if (!zeroGap) Find(name, i + 1, "bytes 5 to 8 are not 0");
        // Record numbers start at 1. This range test has to come before the number is used as an
        // index into records and seen.
        if (r < 1 || static_cast<size_t>(r) > data.records.size()) {
            Find(name, i + 1, "names record " + std::to_string(r) + ", which " + data.name + " does not have");
        } else {
            const std::string& record = data.records[static_cast<size_t>(r - 1)];
            if (seen[static_cast<size_t>(r - 1)])
                Find(name, i + 1, "names record " + std::to_string(r) + " a second time");
            seen[static_cast<size_t>(r - 1)] = true;
            // The entry's texts are trimmed before they are compared with the record, while the
            // order test below uses the name untrimmed.
            if (TrimText(code) != CodeOf(record, codeField) || TrimText(entryName) != CodeOf(record, nameField))
                Find(name, i + 1, "says record " + std::to_string(r) + " is " + Shown(TrimText(code)) + " " +
                                      Quoted(TrimText(entryName)) + ", but " + data.name + " holds " +
                                      Shown(CodeOf(record, codeField)) + " " +
                                      Quoted(CodeOf(record, nameField)));
        }
        // Each name is compared with the one just before it, byte by byte, and equal names are in
        // order. For A, C, B, D only the third entry is reported, since D follows B correctly.
        // Entries with a bad record number take part too.
        if (i > 0 && entryName < previousName) Find(name, i + 1, "out of name order");
        previousName = entryName;
    }
    // An index with no entries is covered by the count finding above, so it does not add a line
    // for each record. The record number belongs to the data file, which is why it is put into the
    // text and not passed as the entry's number.
    for (size_t k = 0; k < seen.size(); ++k)
        if (!seen[k] && entries > 0) Find(name, data.name + " record " + std::to_string(k + 1) + " has no entry");
}

// TIMESH.NDX: entry i is time sheet i, its employee and its return.
void CheckTimeIndex(const CheckedFile& sheets, const TimeSheetFields& t) {
    if (!sheets.present || sheets.length == 0) return;
    const std::string name = kTimeIndexFile;
    std::string bytes;
    bool present = false;
    const bool readable = ReadWhole(name, bytes, present);
    // This index may be missing without a finding, even when there are time sheets.
    if (!present) return;
    if (!readable) {
        Find(name, "could not be read");
        return;
    }
    const size_t length = kTimeIndexBytes, entries = bytes.size() / length;
    if (bytes.size() % length != 0)
        Find(name, std::to_string(bytes.size()) + " bytes are not a whole number of " +
                       std::to_string(length) + "-byte entries");
    if (entries != sheets.records.size())
        Find(name, std::to_string(entries) + " entries for the " + std::to_string(sheets.records.size()) +
                       " records of " + sheets.name);
    // Entries and sheets are paired by position, so the loop stops at the shorter of the two; the
    // difference in number has been reported already.
    for (size_t i = 0; i < entries && i < sheets.records.size(); ++i) {
        const std::string entry = bytes.substr(i * length, length);
        const std::string& sheet = sheets.records[i];
        int32_t r = 0;
        std::string employee, ret;
        TimeIndexEntryParts(entry, r, employee, ret);
        // The entry is compared as a whole with the one built anew from the sheet, so a difference
        // in any byte counts. The parts taken from it above serve only the message.
        if (entry != TimeIndexEntry(static_cast<int32_t>(i + 1), TextOf(sheet, t.employee), TextOf(sheet, t.number)))
            Find(name, i + 1, "says record " + std::to_string(r) + ", employee " + Shown(TrimText(employee)) +
                                  ", return " + Shown(TrimText(ret)) + ", but " + sheets.name + " record " +
                                  std::to_string(i + 1) + " has employee " +
                                  Shown(CodeOf(sheet, t.employee)) + ", return " +
                                  Shown(CodeOf(sheet, t.number)));
    }
}

// ---- The whole folder --------------------------------------------------------------

void CheckFolder() {
    // Every data file the library has a form for, the known ones first.
    const char* const known[] = {"COMPINF", "INVTERM", "STATUS", "RETTYPE", "WORKCO", "EMPLOY",
                                 "CLIENT",  "RETINP",  "RETNUM", "TIMESH",  "INVINP"};
    // Keyed by form name in capitals. A map does not move its elements when others are added, so
    // the references taken below stay valid.
    std::map<std::string, CheckedFile> files;
    for (const char* form : known) files[form] = ReadData(form);
    for (const std::string& n : ListFiles("*")) {
        std::string upper = n;
        UpperCase(upper);
        // The length test also leaves out a file called just ".DB". A name such as notes.db is
        // taken as form NOTES.
        if (upper.size() <= 3 || upper.compare(upper.size() - 3, 3, ".DB") != 0) continue;
        const std::string form = upper.substr(0, upper.size() - 3);
        // Skips forms already read, which covers the known ones and names that differ only in
        // case. A name with a second dot, such as OLD.CLIENT.DB, is passed over as well.
        if (form.empty() || form.find_first_of("./\\*?") != std::string::npos || files.count(form)) continue;
        files[form] = ReadData(form);
    }
    SetDosError(0);

    const CheckedFile &clients = files["CLIENT"], &employees = files["EMPLOY"], &returns = files["RETINP"],
                   &sheets = files["TIMESH"], &invoices = files["INVINP"], &workCodes = files["WORKCO"],
                   &terms = files["INVTERM"], &status = files["STATUS"], &types = files["RETTYPE"];

    // The field places come from the library's forms. A VoskError from any of these loads ends the
    // whole check in CheckPractice, before any comparison is made.
    const ClientFields c = ClientFields::Load();
    const EmployeeFields e = EmployeeFields::Load();
    const ReturnFields r = ReturnFields::Load();
    const TimeSheetFields t = TimeSheetFields::Load();
    const InvoiceFields inv = InvoiceFields::Load();
    const CodeTableFields work = CodeTableFields::Load(kWorkCodeForm), termsCodes = CodeTableFields::Load(kTermsForm),
                          statusCodes = CodeTableFields::Load(kStatusForm),
                          typeCodes = CodeTableFields::Load(kReturnTypeForm);

    // Unique codes.
    CheckUnique(clients, c.account, "account");
    CheckUnique(employees, e.number, "employee number");
    CheckUnique(returns, r.number, "return number");
    CheckUnique(workCodes, work.code, "work code");
    CheckUnique(terms, termsCodes.code, "terms code");
    CheckUnique(status, statusCodes.code, "status code");
    CheckUnique(types, typeCodes.code, "return type");

    // References.
    const auto accounts = Codes(clients, c.account);
    const auto employeeNumbers = Codes(employees, e.number);
    const auto returnNumbers = Codes(returns, r.number);
    const auto workCodeSet = Codes(workCodes, work.code);
    const auto termsSet = Codes(terms, termsCodes.code);
    const auto statusSet = Codes(status, statusCodes.code);
    const auto typeSet = Codes(types, typeCodes.code);

    // The last value of each reference tells whether an empty code is a finding: a return must
    // have a client, but may lack a status or a type.
    CheckReference(returns, {r.account, "client account", true}, clients, accounts);
    CheckReference(returns, {r.status, "status code", false}, status, statusSet);
    CheckReference(returns, {r.returnType, "return type", false}, types, typeSet);

    CheckReference(sheets, {t.employee, "employee", true}, employees, employeeNumbers);
    CheckReference(sheets, {t.number, "return", true}, returns, returnNumbers);
    CheckReference(sheets, {t.workCode, "work code", false}, workCodes, workCodeSet);

    CheckReference(invoices, {inv.account, "client account", true}, clients, accounts);
    CheckReference(invoices, {inv.number, "return", true}, returns, returnNumbers);
    CheckReference(invoices, {inv.termsCode, "terms code", false}, terms, termsSet);

    // Slots are numbered from 1 in the message and from 0 in the array, so rate 1 is workCode[0].
    for (int k = 1; k <= EmployeeFields::kSlots; ++k)
        CheckReference(employees, {e.workCode[k - 1], "work code of rate " + std::to_string(k), false}, workCodes,
                       workCodeSet);

    // Indexes.
    CheckNameIndex({"CLIENT.NDX", false, true}, clients, c.account, c.name);
    CheckNameIndex({"EMPLOY.NDX", false, true}, employees, e.number, e.name);
    // Compared with the clients and not with the returns: its entries carry a client's record
    // number, account and name. It is not required, so its absence is no finding.
    CheckNameIndex({kReturnIndexFile, true, false}, clients, c.account, c.name);
    CheckTimeIndex(sheets, t);
}

}  // namespace

// Returns 0 without findings, 1 with findings and 2 when the check could not be made. The shared
// list and count are emptied first, so a second call does not inherit the results of the first.
int CheckPractice(const std::string& dir) {
    gFindings.clear();
    gFilesChecked = 0;
    char here[4096];
    const bool haveHere = ::getcwd(here, sizeof here) != nullptr;
    // The library and the data files are opened by bare names, so their folder has to be the
    // current one. The folder left here is restored at the end, if its name could be had.
    if (::chdir(dir.c_str()) != 0) {
        std::printf("%s: the folder cannot be read: %s.\n", dir.c_str(), std::strerror(errno));
        return 2;
    }
    int status = 0;
    // The size of the CLIENT form serves as a test that the library can be read at all.
    if (FileExists(kAppLibrary) == 0 || LibraryFormSize(kAppLibrary, "CLIENT") <= 0) {
        std::printf("%s: there is no usable compiled library %s, so the records cannot be measured.\n",
                    dir.c_str(), kAppLibrary);
        status = 2;
    } else {
        try {
            CheckFolder();
        } catch (const VoskError& e) {
            // A library without a form or field the programs need.
            std::printf("%s: the compiled library %s cannot be used: %s.\n", dir.c_str(), kAppLibrary, e.what());
            // The exception may have come while a file was open, so the files are closed and the
            // error state cleared before returning. The findings gathered so far are not printed.
            CloseAllFiles();
            SetDosError(0);
            if (haveHere && ::chdir(here) != 0) return 2;
            return 2;
        }
        for (const std::string& line : gFindings) std::printf("%s\n", line.c_str());
        const size_t n = gFindings.size();
        std::printf("%s: %d data files checked, %s.\n", dir.c_str(), gFilesChecked,
                    n == 0 ? "no findings" : (std::to_string(n) + (n == 1 ? " finding" : " findings")).c_str());
        status = n == 0 ? 0 : 1;
    }
    CloseAllFiles();
    SetDosError(0);
    // If the way back fails, a result of 0 becomes 2, since the caller is left in another folder;
    // 1 and 2 are kept.
    if (haveHere && ::chdir(here) != 0) return status == 0 ? 2 : status;
    return status;
}
