// Groups of writes with an intent file.  See JOURNAL.h for the contract.
//
// The intent file (all numbers little-endian):
//   "VOSKWG01"                     8 bytes
//   entry count                    4
//   per entry:  name length        2
//               name               (a file of the folder)
//               old file length    4
//               position           4
//               old byte count     4
//               old bytes
//               new byte count     4
//               new bytes          (what the write puts there)
//   checksum (FNV-1a, 64 bits, of every byte before it)   8
// An entry holds the bytes one write replaces that the file had (none for a
// write wholly past the old end); undoing writes them back, last entry
// first, and cuts every file to its old length.  A file that is no longer
// the one written (another put under its name since: a backup taken back
// by hand with tar) is left as it is: it is undone only while its length is
// the old or the new one and every part the group writes holds its old or
// its new bytes.  The writes of one group never overlap in a file.
#include "JOURNAL.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

namespace {

constexpr char kMagic[] = "VOSKWG01";
constexpr size_t kMagicBytes = 8;
constexpr const char* kPart = ".part";

struct Entry {
    std::string name;
    int32_t oldLength = 0;
    int32_t position = 0;
    std::string oldBytes;
    std::string newBytes;
};

uint64_t Checksum(std::string_view bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

void PutNumber(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Reads a number of `bytes` bytes at `at`, moving on; false past the end.
bool TakeNumber(std::string_view in, size_t& at, int bytes, uint64_t& value) {
    if (in.size() < at || in.size() - at < static_cast<size_t>(bytes)) return false;
    value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<size_t>(i)]);
    at += static_cast<size_t>(bytes);
    return true;
}

std::string IntentBytes(const std::vector<Entry>& entries) {
    std::string out(kMagic, kMagicBytes);
    PutNumber(out, entries.size(), 4);
    for (const Entry& e : entries) {
        PutNumber(out, e.name.size(), 2);
        out += e.name;
        PutNumber(out, static_cast<uint32_t>(e.oldLength), 4);
        PutNumber(out, static_cast<uint32_t>(e.position), 4);
        PutNumber(out, e.oldBytes.size(), 4);
        out += e.oldBytes;
        PutNumber(out, e.newBytes.size(), 4);
        out += e.newBytes;
    }
    PutNumber(out, Checksum(out), 8);
    return out;
}

// A name a group may touch: a file of the current folder.
bool FolderFileName(const std::string& name) {
    return !name.empty() && name.size() <= 255 && name.find_first_of("/\\") == std::string::npos &&
           name != "." && name != ".." && name.find('\0') == std::string::npos;
}

// The entries of a whole intent file; false when it is short, damaged or
// names a file outside the folder.
bool ParseIntent(std::string_view in, std::vector<Entry>& entries) {
    entries.clear();
    if (in.size() < kMagicBytes + 4 + 8 || in.substr(0, kMagicBytes) != std::string_view(kMagic, kMagicBytes))
        return false;
    const size_t body = in.size() - 8;
    size_t at = body;
    uint64_t sum = 0;
    if (!TakeNumber(in, at, 8, sum) || sum != Checksum(in.substr(0, body))) return false;
    at = kMagicBytes;
    uint64_t count = 0;
    if (!TakeNumber(in, at, 4, count)) return false;
    for (uint64_t k = 0; k < count; ++k) {
        uint64_t nameLength = 0, oldLength = 0, position = 0, oldCount = 0;
        if (!TakeNumber(in, at, 2, nameLength) || body - std::min(body, at) < nameLength) return false;
        Entry e;
        e.name = std::string(in.substr(at, nameLength));
        at += nameLength;
        if (!TakeNumber(in, at, 4, oldLength) || !TakeNumber(in, at, 4, position) || !TakeNumber(in, at, 4, oldCount))
            return false;
        if (oldLength > INT32_MAX || position > INT32_MAX || body - std::min(body, at) < oldCount) return false;
        e.oldLength = static_cast<int32_t>(oldLength);
        e.position = static_cast<int32_t>(position);
        e.oldBytes = std::string(in.substr(at, oldCount));
        at += oldCount;
        uint64_t newCount = 0;
        if (!TakeNumber(in, at, 4, newCount) || body - std::min(body, at) < newCount) return false;
        e.newBytes = std::string(in.substr(at, newCount));
        at += newCount;
        if (!FolderFileName(e.name)) return false;
        entries.push_back(std::move(e));
    }
    return at == body;
}

std::string NewIntentName() {
    static int made = 0;
    return std::string(kIntentPrefix) + std::to_string(::getpid()) + "-" + std::to_string(++made);
}

// The first failure of a sequence of steps: kept while later steps (the
// undo, the clean-up) clear and set the error state.
struct FirstError {
    int code = 0;
    void Note() {
        if (code == 0 && DosErrorCode() != 0) code = DosErrorCode();
    }
};

// Puts the entries back through open handles (by file name), last entry
// first, cuts each file to its old length and flushes it.  False at the
// first failure.
bool UndoEntries(const std::vector<Entry>& entries, const std::map<std::string, int>& handles) {
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        if (e->oldBytes.empty()) continue;
        FileWriteAt(handles.at(e->name), e->position, e->oldBytes);
        if (DosError() != 0) return false;
    }
    std::map<std::string, int32_t> lengths;
    for (const Entry& e : entries) lengths.emplace(e.name, e.oldLength);
    for (const auto& [name, length] : lengths) {
        const int handle = handles.at(name);
        FileTruncate(handle, length);
        if (DosError() != 0) return false;
        FileFlush(handle);
        if (DosError() != 0) return false;
    }
    return true;
}

// Deletes an intent file and flushes the folder; false on failure.
bool DeleteIntent(const std::string& name) {
    FileDelete(name);
    if (DosError() != 0) return false;
    FileFlushFolder("");
    return DosError() == 0;
}

}  // namespace

void GroupWrite(WriteGroup& group, int handle, int32_t position, std::string_view bytes) {
    group.writes.push_back(GroupedWrite{handle, position, std::string(bytes)});
}

void GroupWriteRecord(WriteGroup& group, const RecordFile& file, int32_t k, std::string_view record) {
    std::string bytes(record.substr(0, static_cast<size_t>(std::max(file.recordLength, 0))));
    bytes.resize(static_cast<size_t>(std::max(file.recordLength, 0)), ' ');
    const int64_t at = (static_cast<int64_t>(k) - 1) * file.recordLength;
    // A record number outside the file's positions is refused at the commit.
    GroupWrite(group, file.handle, k < 1 || at > INT32_MAX ? -1 : static_cast<int32_t>(at), bytes);
}

GroupOutcome CommitWriteGroup(WriteGroup& group) {
    const std::vector<GroupedWrite> writes = std::move(group.writes);
    group.writes.clear();
    SetDosError(0);
    if (writes.empty()) return GroupOutcome::Written;

    // 1. What the writes replace.
    std::vector<Entry> entries;
    std::map<std::string, int> handles;
    std::map<int, int32_t> lengths;
    for (const GroupedWrite& w : writes) {
        std::string name = FileNameOf(w.handle);
        if (name.rfind("./", 0) == 0) name.erase(0, 2);
        if (!FolderFileName(name) || w.position < 0 ||
            static_cast<int64_t>(w.position) + static_cast<int64_t>(w.bytes.size()) > INT32_MAX) {
            SetDosError(EINVAL);
            return GroupOutcome::NotWritten;
        }
        for (const Entry& before : entries)
            if (before.name == name && w.position < before.position + static_cast<int64_t>(before.newBytes.size()) &&
                before.position < w.position + static_cast<int64_t>(w.bytes.size())) {
                SetDosError(EINVAL);  // two writes of one part of a file
                return GroupOutcome::NotWritten;
            }
        handles[name] = w.handle;
        if (lengths.count(w.handle) == 0) {
            const int32_t length = FileLength(w.handle);
            if (DosError() != 0) return GroupOutcome::NotWritten;
            lengths[w.handle] = length;
        }
        Entry e{name, lengths[w.handle], w.position, {}, w.bytes};
        const int32_t old = lengths[w.handle];
        if (w.position < old && !w.bytes.empty()) {
            e.oldBytes.resize(static_cast<size_t>(std::min<int64_t>(old - w.position, static_cast<int64_t>(w.bytes.size()))));
            FileReadAt(w.handle, w.position, e.oldBytes.data(), static_cast<int32_t>(e.oldBytes.size()));
            if (DosError() != 0) return GroupOutcome::NotWritten;
        }
        entries.push_back(std::move(e));
    }

    // 2. The intent, whole on the disk under its final name.
    FirstError first;
    const std::string name = NewIntentName(), part = name + kPart;
    int intent = -1;
    FileCreateExact(part, intent);
    if (DosError() != 0) return GroupOutcome::NotWritten;
    auto giveUp = [&](const std::string& left) {
        first.Note();
        FileClose(intent);
        FileDelete(left);
        SetDosError(first.code);
        return GroupOutcome::NotWritten;
    };
    if (FileLock(intent) == 0) return giveUp(part);
    FileWrite(intent, IntentBytes(entries));
    if (DosError() != 0) return giveUp(part);
    FileFlush(intent);
    if (DosError() != 0) return giveUp(part);
    FileRename(part, name);
    if (DosError() != 0) return giveUp(part);
    FileFlushFolder("");
    if (DosError() != 0) return giveUp(name);

    // 3. and 4. The writes, flushed; the intent deleted.  Any failure: the
    // old bytes back.
    bool intentGone = false;
    bool failed = false;
    for (const GroupedWrite& w : writes) {
        FileWriteAt(w.handle, w.position, w.bytes);
        if ((failed = DosError() != 0)) break;
    }
    for (auto h = lengths.begin(); !failed && h != lengths.end(); ++h) {
        FileFlush(h->first);
        failed = DosError() != 0;
    }
    if (!failed) {
        FileDelete(name);
        failed = DosError() != 0;
        intentGone = !failed;
    }
    if (!failed) {
        FileFlushFolder("");
        failed = DosError() != 0;
    }
    if (!failed) {
        FileClose(intent);  // the file is gone: its closing has nothing to say
        SetDosError(0);
        return GroupOutcome::Written;
    }
    first.Note();
    bool undone = UndoEntries(entries, handles);
    if (undone && !intentGone) undone = DeleteIntent(name);
    FileClose(intent);
    SetDosError(first.code);
    return undone ? GroupOutcome::Undone : GroupOutcome::LeftToUndo;
}

namespace {

// Whether the open file of that name is still as the group left it: its
// length the old or the new one, each part the group writes holding its old
// or its new bytes.
bool StillTheGroupsFile(int handle, const std::string& name, const std::vector<Entry>& entries) {
    const int32_t length = FileLength(handle);
    if (DosError() != 0) return false;
    int32_t oldLength = -1, newLength = 0;
    for (const Entry& e : entries) {
        if (e.name != name) continue;
        oldLength = e.oldLength;
        newLength = std::max<int32_t>(newLength, e.position + static_cast<int32_t>(e.newBytes.size()));
    }
    newLength = std::max(newLength, oldLength);
    if (length != oldLength && length != newLength) return false;
    for (const Entry& e : entries) {
        if (e.name != name || e.newBytes.empty()) continue;
        std::string now;
        if (e.position < length) {
            now.resize(static_cast<size_t>(std::min<int64_t>(length - e.position, static_cast<int64_t>(e.newBytes.size()))));
            FileReadAt(handle, e.position, now.data(), static_cast<int32_t>(now.size()));
            if (DosError() != 0) return false;
        }
        const bool isNew = now.size() == e.newBytes.size() && now == e.newBytes;
        if (!isNew && now != e.oldBytes) return false;
    }
    return true;
}

// Undoes or deletes one intent file.  Adds to the report.
void RecoverOne(const std::string& name, bool wait, GroupRecovery& report) {
    int intent = -1;
    FileOpen(name, intent);
    if (DosError() != 0) {
        // Deleted in the meantime by the program that wrote it: nothing to do.
        if (DosErrorCode() != ENOENT) report.problem = name + " could not be opened";
        return;
    }
    const int locked = wait ? FileLockWait(intent) : FileLock(intent);
    if (locked == 0) {
        if (DosErrorCode() == kFileInUse) {
            ++report.busy;
        } else {
            report.problem = name + " could not be locked";
        }
        FileClose(intent);
        return;
    }
    // The lock came once its writer was done with it: a group written to
    // the end has deleted it.
    if (FileExists(name) == 0) {
        FileClose(intent);
        SetDosError(0);
        return;
    }
    const int32_t length = FileLength(intent);
    std::string bytes(static_cast<size_t>(std::max(length, 0)), '\0');
    if (length > 0) FileReadAt(intent, 0, bytes.data(), length);
    if (DosError() != 0) {
        report.problem = name + " could not be read";
        FileClose(intent);
        return;
    }
    std::vector<Entry> entries;
    const bool finished = name.size() < 5 || name.compare(name.size() - 5, 5, kPart) != 0;
    if (!finished || !ParseIntent(bytes, entries)) {
        // Never finished: no write of its group was made.
        FileClose(intent);
        if (DeleteIntent(name)) {
            ++report.removed;
        } else {
            report.problem = name + " (unfinished) could not be deleted";
        }
        return;
    }
    std::map<std::string, int> handles;
    std::vector<Entry> toUndo;
    bool ok = true, busy = false;
    for (const Entry& e : entries) {
        if (handles.count(e.name) == 0) {
            int h = -1;
            FileOpen(e.name, h);
            if (DosError() != 0) {
                // Gone since: none of the group is left in it.
                handles[e.name] = -1;
                if (DosErrorCode() == ENOENT) continue;
                ok = false;
                break;
            }
            handles[e.name] = h;
            if (FileLock(h) == 0) {
                busy = DosErrorCode() == kFileInUse;
                ok = false;
                break;
            }
            // Another file under the name since: left as it is.
            if (!StillTheGroupsFile(h, e.name, entries)) {
                FileClose(h);
                handles[e.name] = -1;
            }
        }
        if (handles[e.name] >= 0) toUndo.push_back(e);
    }
    if (ok) ok = UndoEntries(toUndo, handles);
    for (const auto& [file, h] : handles)
        if (h >= 0) FileClose(h);
    if (ok) ok = DeleteIntent(name);
    FileClose(intent);
    if (ok) {
        ++report.undone;
    } else if (busy) {
        ++report.busy;
    } else {
        report.problem = "the writes left in " + name + " could not be undone";
    }
}

}  // namespace

GroupRecovery RecoverWriteGroups(bool wait) {
    GroupRecovery report;
    const std::vector<std::string> names = ListFiles(std::string(kIntentPrefix) + "*");
    SetDosError(0);
    for (const std::string& name : names) {
        if (name.rfind(kIntentPrefix, 0) != 0) continue;  // the match ignores case
        RecoverOne(name, wait, report);
        SetDosError(0);
    }
    return report;
}

std::string UndoLeftWriteGroups() {
    const GroupRecovery report = RecoverWriteGroups(true);
    if (report.problem.empty()) return "";
    return "A save that was cut off part way is still on file half made: " + report.problem +
           ". Check that the practice folder and its files may be written, then start again.";
}
