// Groups of writes that reach the files all together or not at all.
//
// A save that writes more than one record (an invoice and the billed marks
// of its time sheets) gathers its writes in a WriteGroup: a file handle of
// the file layer, a position and the bytes, one GroupWrite each; nothing is
// written until CommitWriteGroup, which
//   1. reads each file's length and the bytes every write will replace;
//   2. writes them as an intent file into the practice folder (the current
//      folder): the name of every file, its old length, each position and
//      its old bytes, and a checksum over all of it; first under a name of
//      its own ending ".part", flushed, then renamed to its final name and
//      the folder flushed, so that the intent is on the disk, whole, before
//      any write is made;
//   3. makes the writes in their order and flushes every file;
//   4. deletes the intent file and flushes the folder: from here the whole
//      group is on the disk.
// A failure in 1 or 2 leaves every file as it was.  A failure in 3 or 4
// puts the old bytes and lengths back at once (undo) and deletes the intent
// file; when the undo fails as well, the intent file stays, and the next
// program that starts in the folder undoes the group.  A kill at any moment
// (or a power cut) leaves either the whole group or, once the next program
// has started, none of it.
//
// RecoverWriteGroups, run by every program of the practice when it starts
// (and by the main program before each command), undoes each group whose
// intent file a program that stopped left behind: every file back to its
// old bytes and length, then the intent file deleted.  An intent file that
// is short or whose checksum is wrong (a ".part" one always) was never
// finished, so its writes never began: it is just deleted.  The writer of a
// group holds an exclusive lock on its intent file from the start to the
// end, so a group that another program is writing right now is left alone
// (or, when asked, waited for); so is a group one of whose files another
// program has locked.
//
// A file put under its name since a program stopped (a backup taken back by
// hand) is not undone into: a file is undone only while its length is its
// old or its new one and each part the group writes holds the old or the new
// bytes (the intent file holds both).
//
// The files of a group must be files of the practice folder opened through
// the file layer (a name without a folder), and its writes must not overlap
// (a commit with two writes to one part of a file writes nothing).
// Positions are 32-bit, as everywhere in the file layer.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FILES.h"

struct GroupedWrite {
    int handle = -1;
    int32_t position = 0;
    std::string bytes;
};

struct WriteGroup {
    std::vector<GroupedWrite> writes;
};

// Adds a write to the group; nothing is written yet.
void GroupWrite(WriteGroup& group, int handle, int32_t position, std::string_view bytes);
// Adds record k of a record file (the text cut or blank-padded to the record
// length, as WriteRecord writes it).
void GroupWriteRecord(WriteGroup& group, const RecordFile& file, int32_t k, std::string_view record);

enum class GroupOutcome {
    Written,     // every write of the group is on the disk
    NotWritten,  // failed before the first write: every file is as it was
    Undone,      // failed during the writes: the old bytes are back
    LeftToUndo,  // the undo failed too: the next program to start undoes it
};
// Writes the group as told above and empties it.  Unless Written, the error
// state holds the first failure.  In every outcome but Written nothing of
// the group is kept (LeftToUndo: once the next program has started).
GroupOutcome CommitWriteGroup(WriteGroup& group);

struct GroupRecovery {
    int undone = 0;       // groups put back to their old bytes
    int removed = 0;      // unfinished intent files deleted
    int busy = 0;         // groups left alone: another program is at them
    std::string problem;  // a group that could not be undone, and why
};
// Undoes the groups left in the current folder.  wait: a group another
// program is writing is waited for (it ends in a moment) instead of being
// left alone.  The error state is left clear.
GroupRecovery RecoverWriteGroups(bool wait = false);
// The names of the intent files start so (hidden files of the folder).
inline constexpr const char* kIntentPrefix = ".VOSK-INTENT-";
// RecoverWriteGroups(true), for a program about to read or write the data
// of the practice: "" when nothing is left half made any more, else a
// sentence saying which save could not be undone and what to do.
std::string UndoLeftWriteGroups();
