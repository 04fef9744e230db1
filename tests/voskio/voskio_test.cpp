// Record files: notes, partial records, retrieving, saving, the name index.
// The modules run in this process on a practice folder of their own.
#include <gtest/gtest.h>

#include <random>

#include "../support/RECORDLAYOUT.h"
#include "FIELDVAL.h"
#include "INPROCESS.h"
#include "KEYBOARD.h"
#include "VOSK15IO.h"

namespace {

// Low byte first, and always two bytes: 3 becomes 03 00. This spells the length that stands before
// each note in CLIENT.NOT.
std::string Le16(int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

// The steps build on one another: each starts from the CLIENT.NOT the step before left, so none
// can be moved or dropped without working out the later positions and bytes again.
TEST(RecordFiles, NotesAreRewrittenInPlaceOnlyWhereTheyFit) {
    InProcessPractice practice;
    DataForm f;
    OpenDataForm(f, "CLIENT");
    ASSERT_EQ(f.memoField, ClientRec::kNotesField);
    auto put = [&](int32_t n, const std::string& note) {
        // A number past the last record starts from a buffer of blanks of the full record length,
        // which is how steps 1 and 2 add records 1 and 2. Lower numbers are read first so that
        // their old note position is known when the new note is written.
        if (n <= CountRecords(f.data))
            ReadFormRecord(f, n);
        else
            f.Buffer().assign(ClientRec::kLength, ' ');
        // Set after the read, because ReadFormRecord fills the note's text too and would overwrite
        // it.
        f.Text(f.memoField) = note;
        WriteFormRecord(f, n);
    };
    // Taken from the record in the data file, not from the form, so it shows what was really
    // stored.
    auto position = [&](int32_t n) { return RecordLong(ReadWholeRecord(f.data, n), ClientRec::kNotes); };
    struct Step {
        const char* what;
        int32_t record;
        const char* note;
        // Counted from 1, with 0 for no note. "abc" takes 2 + 3 bytes, so the next note starts at
        // 6; "hello world" there takes 2 + 11, so the one appended after it starts at 19.
        int32_t position;     // the record's note position afterwards
        // The whole file, with each note as a two-byte length and its text. Writing "xy" over
        // "abcdef" changes the length to 2 and leaves "cdef" behind as unused bytes.
        std::string notes;    // CLIENT.NOT afterwards
    } steps[] = {
        {"a new record's note is appended", 1, "abc", 1, Le16(3) + "abc"},
        {"a second one after it", 2, "hello", 6, Le16(3) + "abc" + Le16(5) + "hello"},
        {"a longer note that is the last one: in place", 2, "hello world", 6,
         Le16(3) + "abc" + Le16(11) + "hello world"},
        {"a longer note with another after it: appended", 1, "abcdef", 19,
         Le16(3) + "abc" + Le16(11) + "hello world" + Le16(6) + "abcdef"},
        {"a shorter note: in place", 1, "xy", 19,
         Le16(3) + "abc" + Le16(11) + "hello world" + Le16(2) + "xycdef"},
        {"an empty note: position 0, the bytes stay", 2, "", 0,
         Le16(3) + "abc" + Le16(11) + "hello world" + Le16(2) + "xycdef"},
    };
    for (const Step& s : steps) {
        put(s.record, s.note);
        // The test reads CLIENT.NOT by its name below, so the note must have left the open file's
        // buffer first.
        FileFlush(f.notes);
        EXPECT_EQ(position(s.record), s.position) << s.what;
        EXPECT_EQ(practice.Read("CLIENT.NOT"), s.notes) << s.what;
        // Reading back shows that the stored length rules: after "xy" is written over "abcdef" the
        // note must come back as "xy", not "xycdef".
        ReadFormRecord(f, s.record);
        EXPECT_EQ(f.Text(f.memoField), s.note) << s.what;
    }
    CloseDataForm(f);
}

TEST(RecordFiles, APartialRecordIsNoRecordAndTheNextSaveTakesItsPlace) {
    InProcessPractice practice;
    // A terms record is 37 bytes: a blank, a one-letter code and 35 characters of text. The ten
    // digits added below are too few for a third one.
    std::string two = " NNet 30" + std::string(29, ' ') + " CCash" + std::string(31, ' ');
    practice.Write("INVTERM.DB", two + "0123456789");
    DataForm f;
    OpenDataForm(f, "INVTERM");
    // 84 bytes hold two whole records, and the remaining 10 do not count. The form therefore
    // stands at record 3, the first free number.
    EXPECT_EQ(f.RecordCount, 2);
    EXPECT_EQ(f.CurrentRecord, 3);
    f.Text(TermsRec::kCodeField) = "D";
    f.Text(TermsRec::kTextField) = "Due on receipt";
    // Puts the texts of all fields, 1 to FieldCount(), into the record; done before SaveRecord so
    // that the save includes them.
    StoreFields(f, 1, f.FieldCount());
    SaveRecord(f);
    CloseDataForm(f);
    // Record 3 starts at byte 74, just where the digits began, and its 37 bytes cover all ten of
    // them. Had the save gone to the end of the file, the digits would still be there and every
    // later record would be out of step.
    EXPECT_EQ(practice.Read("INVTERM.DB"), two + " DDue on receipt" + std::string(21, ' '));
}

// Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Empty or non-numeric answers give
// 0, a leading blank is skipped, and a number too large for 32 bits stops at 2147483647 instead of
// wrapping.
TEST(RecordFiles, RetrieveTakesTheNearestWholeNumberHalvesToEven) {
    struct Case {
        const char* answer;
        int32_t number;
    } cases[] = {{"2.5", 2}, {"3.5", 4}, {"4.49", 4}, {"", 0}, {"abc", 0}, {"-1", -1}, {" 7", 7},
                 {"99999999999", 2147483647}};
    for (const Case& c : cases) EXPECT_EQ(RetrieveNumber(c.answer), c.number) << c.answer;
}

TEST(RecordFiles, ARetrievedRecordIsSavedBackInItsPlaceAndNothingElseChanges) {
    InProcessPractice practice;
    std::string file;
    // Ten records, A to J, so the letter tells the record number: record 2 is B. The text is
    // padded by 35 blanks and then cut to 35, which keeps each record at 37 bytes.
    for (char code = 'A'; code <= 'J'; ++code)
        file += std::string(" ") + code + ("Terms " + std::string(1, code) + std::string(35, ' ')).substr(0, 35);
    practice.Write("INVTERM.DB", file);
    DataForm f;
    OpenDataForm(f, "INVTERM");
    // 12 is past the end: "NOREC" (answered with O), then 2.5 retrieves record 2.
    StuffKeys("12\rO2.5\r");
    RetrieveRecord(f);
    EXPECT_EQ(f.Text(TermsRec::kCodeField), "B");
    // Retrieves again while record 2 is in the form; the form must now hold record 3, and the save
    // below must go there and not to record 2.
    StuffKeys("3\r");
    RetrieveRecord(f);
    EXPECT_EQ(f.Text(TermsRec::kCodeField), "C");
    f.Text(TermsRec::kTextField) = "Changed";
    StoreFields(f, 1, f.FieldCount());
    SaveRecord(f);
    // After the save the form holds a new record: the next save appends.
    f.Text(TermsRec::kCodeField) = "K";
    f.Text(TermsRec::kTextField) = "New";
    StoreFields(f, 1, f.FieldCount());
    SaveRecord(f);
    CloseDataForm(f);
    std::string want = file;
    // Record 3 starts at byte 2 * 37 = 74. The replacement has the same length (2 + 7 + 28), so
    // the records after it keep their places.
    want.replace(2 * TermsRec::kLength, TermsRec::kLength, " CChanged" + std::string(28, ' '));
    // K becomes record 11, right after the ten old ones: 2 + 3 + 32 = 37 bytes.
    want += " KNew" + std::string(32, ' ');
    EXPECT_EQ(practice.Read("INVTERM.DB"), want);
}

// Numbers the entries 1, 2, 3 ... in the order given, so that after a sort the record numbers show
// where each entry came from.
std::vector<NameEntry> Entries(std::initializer_list<const char*> names) {
    std::vector<NameEntry> list;
    int32_t n = 0;
    for (const char* name : names) {
        ++n;
        list.push_back(MakeNameEntry(n, "C" + std::to_string(n), name));
    }
    return list;
}

// The numbers run together without a separator, so this suits lists of up to nine entries;
// Sequence is for longer ones.
std::string Order(const std::vector<NameEntry>& list) {
    std::string s;
    for (const NameEntry& e : list) s += std::to_string(e.record);
    return s;
}

// Adams comes before Adamson because a name that is the beginning of another sorts first. In the
// mixed case that gives entries 2, 6, 4, 5, 1, 7, 3.
TEST(NameIndex, ShellSortByName) {
    struct Case {
        const char* what;
        std::vector<NameEntry> list;
        const char* order;
    } cases[] = {
        {"one entry", Entries({"Miller"}), "1"},
        {"equal names", Entries({"Smith", "Smith", "Smith", "Smith", "Smith"}), "12345"},
        {"mixed", Entries({"Miller", "Adams", "Zeta", "Baker", "Clark", "Adamson", "Young"}), "2645173"},
    };
    for (Case& c : cases) {
        SortNameIndex(static_cast<int>(c.list.size()), c.list);
        EXPECT_EQ(Order(c.list), c.order) << c.what;
    }
}

// The record numbers of a list in its order, comma-separated.
std::string Sequence(const std::vector<NameEntry>& list) {
    // The comma keeps 1, 11 apart from 11, 1, which would both read 111 without it.
    std::string s;
    for (const NameEntry& e : list) s += std::to_string(e.record) + ",";
    return s;
}

// The name sort as the office's record description gives it, kept here as
// the reference: the order it leaves equal names in is part of the index
// files' bytes.
void ReferenceShellSort(int count, std::vector<NameEntry>& list) {
    // Positions count from 1 here, as in the loops below; the vector's own index is one less.
    auto name = [&](int i) -> const std::string& { return list[static_cast<size_t>(i - 1)].name; };
    // Counts of 0 and 1 give a gap of 0 and leave the list alone. The sort does not keep equal
    // names in their order: with B, B, A, C the first pass at gap 2 swaps entries 1 and 3, and the
    // result is 3, 2, 1, 4, the two Bs reversed.
    for (int gap = count / 2; gap > 0; gap /= 2) {
        int limit = count - gap;
        do {
            int last = 0;
            for (int i = 1; i <= limit; ++i) {
                // Strictly greater, so equal names are not swapped with each other. Strings
                // compare as unsigned bytes, which puts bytes above 127 after the ASCII letters
                // and counts NULs as ordinary characters.
                if (name(i) > name(i + gap)) {
                    std::swap(list[static_cast<size_t>(i - 1)], list[static_cast<size_t>(i + gap - 1)]);
                    last = i;
                }
            }
            // Beyond the last swap all pairs at this gap are in order already, so the next pass
            // can stop there. A pass without a swap leaves 0 and ends this gap.
            limit = last;
        } while (limit != 0);
    }
}

TEST(NameIndex, TheSortLeavesEveryEntryWhereTheReferenceShellSortDoes) {
    // Few distinct names, so that most are equal to many others: names that
    // begin alike, one the beginning of another, bytes above 127 and NULs,
    // and the blank-padded 26-character names of the index files.
    const std::vector<std::string> pool = {
        "Smith", "Smith ", "Smit", "Smith, John", std::string("Sm\0th", 5), "\xC4rger", "Adams",
        RecordBytes("Baker Ann", 0, kNameWidth), RecordBytes("Baker", 0, kNameWidth), ""};
    // A fixed seed: the generator's sequence is set by the C++ standard, so a failing size can be
    // run again with the same lists.
    std::mt19937 random(20270105);
    std::vector<int> sizes;
    // Every small size, with its odd and even halvings of the gap, and then a few large ones.
    for (int n = 0; n <= 70; ++n) sizes.push_back(n);
    for (int n : {255, 256, 1000, 4099}) sizes.push_back(n);
    for (int n : sizes) {
        // Draws from the first 2, 4 or 10 names of the pool, so its order matters: with 2, the
        // names are "Smith" and "Smith " and differ by one blank.
        for (int distinct : {2, 4, 10}) {
            std::vector<NameEntry> list;
            for (int i = 1; i <= n; ++i)
                list.push_back(NameEntry{i, "C", pool[random() % static_cast<unsigned>(distinct)]});
            // Both sorts must start from the same order, since that decides where equal names end
            // up.
            std::vector<NameEntry> expected = list;
            ReferenceShellSort(n, expected);
            SortNameIndex(n, list);
            ASSERT_EQ(Sequence(list), Sequence(expected)) << n << " entries of " << distinct << " names";
        }
    }
    // Every name different: one order only.
    for (int n : {2, 3, 1000}) {
        // The number after "#" differs for each entry, so names stay different even when the
        // random part repeats.
        std::vector<NameEntry> list;
        for (int i = 1; i <= n; ++i)
            list.push_back(NameEntry{i, "C", std::to_string(random() % 100000) + "#" + std::to_string(i)});
        std::vector<NameEntry> expected = list;
        ReferenceShellSort(n, expected);
        SortNameIndex(n, list);
        EXPECT_EQ(Sequence(list), Sequence(expected)) << n << " different names";
    }
    // A count below the list's length sorts only the first entries.
    std::vector<NameEntry> list = Entries({"Zeta", "Adams", "Baker", "Aaron"});
    // Zeta, Adams and Baker become 2, 3, 1. Aaron would come first in a full sort but stays
    // fourth, being outside the count.
    SortNameIndex(3, list);
    EXPECT_EQ(Order(list), "2314");
}

TEST(NameIndex, AnIndexFileTriedFirstNeverChangesTheOrder) {
    // Whatever the index file on disk holds (it is read as the order to try
    // first), the list ends as the reference sort leaves it.
    InProcessPractice practice;
    std::mt19937 random(7);
    const char* const pool[] = {"Smith", "Adams", "Baker", "Smith John", "Young"};
    std::vector<NameEntry> records;
    // Five names for 300 records give long runs of equal names, where a wrong starting order would
    // show.
    for (int i = 1; i <= 300; ++i) records.push_back(MakeNameEntry(i, "C", pool[random() % 5]));
    std::vector<NameEntry> expected = records;
    ReferenceShellSort(300, expected);
    auto bytesOf = [](const std::vector<NameEntry>& list) {
        std::string b;
        for (const NameEntry& e : list) b += NameEntryBytes(e);
        return b;
    };
    std::vector<NameEntry> reversed(expected.rbegin(), expected.rend());
    std::vector<NameEntry> sortedButOne(expected.begin() + 1, expected.end());
    std::vector<NameEntry> stale = expected;
    // Every seventh record number becomes 999, past the end of the list and repeated; the rest are
    // mirrored, so 10 becomes 291. The names no longer belong to the numbers beside them.
    for (NameEntry& e : stale) e.record = e.record % 7 == 0 ? 999 : 301 - e.record;
    const struct {
        const char* what;
        // The last case cuts the file at 1000 bytes: 29 entries of 34 bytes and 14 bytes of a
        // thirtieth.
        std::string file;
    } hints[] = {
        {"none", ""},
        {"the sorted list", bytesOf(expected)},
        {"one entry missing", bytesOf(sortedButOne)},
        {"backwards", bytesOf(reversed)},
        {"records of another file", bytesOf(stale)},
        {"not whole entries", bytesOf(expected).substr(0, 1000)},
    };
    for (const auto& h : hints) {
        practice.Write("HINT.NDX", h.file);
        RecordFile file = OpenReadFile("HINT.NDX", kNameEntryBytes);
        NameIndex index;
        // Each hint starts from the unsorted records, so no round gains from the order the one
        // before reached.
        index.entries = records;
        SortNameList(index, file);
        EXPECT_EQ(Sequence(index.entries), Sequence(expected)) << h.what;
        // A list sorted before, with one entry added at its end.
        index.entries.push_back(MakeNameEntry(301, "N", "Baker"));
        // The reference must start from this list, sorted but for its last entry, and not from the
        // original records: where the new Baker lands among the equal ones depends on the order
        // before the sort.
        std::vector<NameEntry> more = index.entries;
        ReferenceShellSort(301, more);
        SortNameList(index, file);
        EXPECT_EQ(Sequence(index.entries), Sequence(more)) << h.what;
        // Closed in each round because the next one writes HINT.NDX anew and opens it again.
        CloseAllFiles();
    }
}

TEST(NameIndex, RebuildingSortsWritesAndCutsTheFile) {
    InProcessPractice practice;
    // Five entries of filler, longer than the two entries to be written, so that a file that was
    // not cut would show by its size.
    practice.Write("TEST.NDX", std::string(5 * kNameEntryBytes, 'x'));
    RecordFile file = OpenWrittenFile("TEST.NDX", kNameEntryBytes);
    NameIndex index;
    index.entries = Entries({"Zeta", "Adams"});
    RebuildNameIndex(index, file);
    CloseAllFiles();
    std::string bytes = practice.Read("TEST.NDX");
    ASSERT_EQ(bytes.size(), 2u * kNameEntryBytes);
    // The record number 2 in four bytes, low byte first, then the code "C2" padded with blanks to
    // four.
    EXPECT_EQ(testkit::Hex(bytes.substr(0, 8)), "0200000043322020");
    EXPECT_EQ(bytes.substr(8, 26), "Adams" + std::string(21, ' '));
    EXPECT_EQ(bytes.substr(34 + 8, 4), "Zeta");
    // Two entries give three names: the sorted entries start at index 1. Element 0 is not checked
    // here.
    ASSERT_EQ(PickListNames(index).size(), 3u);
    EXPECT_EQ(PickListNames(index)[1].substr(0, 5), "Adams");
}

}  // namespace

namespace {

// One field of a compiled .AFF layout: name, type, and its 1-based position
// in the record as the report program counts it (2 + the widths before it).
struct LayoutField {
    std::string name;
    int type, position, width;
};

// The first seven bytes of the file are dropped. What follows is read as 40-byte blocks: block 0
// holds the field count and the record length, and block k describes field k.
std::vector<LayoutField> Layout(const std::string& file, int& recordLength) {
    std::string image = testkit::ReadFile(testkit::LibDir() + "/" + file).substr(7);
    // Two bytes, low one first, as a signed number. Without the casts to uint8_t a byte above 127
    // would be extended with ones and spoil the high byte.
    auto word = [&](size_t at) {
        return static_cast<int16_t>(static_cast<uint8_t>(image[at]) | (static_cast<uint8_t>(image[at + 1]) << 8));
    };
    const int count = word(0);
    recordLength = word(2);
    std::vector<LayoutField> fields;
    int position = 2;
    for (int k = 1; k <= count; ++k) {
        const size_t at = static_cast<size_t>(k) * 40;
        // Takes the position before this field's width is added, so the sum always stands at the
        // start of the next field.
        LayoutField f{testkit::RTrim(image.substr(at + 24, 8)), word(at + 10), position, word(at + 8)};
        position += f.width;
        fields.push_back(f);
    }
    return fields;
}

// Positions here are one more than the commands' offsets: in a terms record the code, at offset 1,
// has position 2, and the text, at offset 2, has position 3.
TEST(Layouts, TheReportProgramFindsTheFieldsWhereTheCommandsWriteThem) {
    struct Case {
        const char* file;
        int length;
        const char* field;
        int offset, type;  // the 0-based offset the commands use, and the type the layout gives
    } cases[] = {
        {"CLIENT.AFF", ClientRec::kLength, "ACCOUNT", ClientRec::kAccount, FieldTypes::UpperText},
        {"CLIENT.AFF", ClientRec::kLength, "NAME", ClientRec::kName, FieldTypes::Text},
        {"CLIENT.AFF", ClientRec::kLength, "PHONE", ClientRec::kPhone, FieldTypes::Phone},
        {"CLIENT.AFF", ClientRec::kLength, "NOTES", ClientRec::kNotes, FieldTypes::Memo},
        {"EMPLOY.AFF", EmployRec::kLength, "NAME", EmployRec::kName, FieldTypes::Text},
        {"EMPLOY.AFF", EmployRec::kLength, "RATE8", EmployRec::Rate(8), FieldTypes::Money},
        {"EMPLOY.AFF", EmployRec::kLength, "CODE8", EmployRec::WorkCode(8), FieldTypes::UpperText},
        {"INVTERM.AFF", TermsRec::kLength, "TERMS", TermsRec::kText, FieldTypes::Text},
        {"WORKCO.AFF", WorkCodeRec::kLength, "DESCR", WorkCodeRec::kDescription, FieldTypes::Text},
    };
    for (const Case& c : cases) {
        int length = 0;
        std::vector<LayoutField> fields = Layout(c.file, length);
        EXPECT_EQ(length, c.length) << c.file;
        // Without this a field name absent from the layout would skip every check in the loop and
        // the case would pass.
        bool found = false;
        for (const LayoutField& f : fields) {
            if (f.name != c.field) continue;
            found = true;
            EXPECT_EQ(f.position, c.offset + 1) << c.file << " " << c.field;
            EXPECT_EQ(f.type, c.type) << c.file << " " << c.field;
        }
        EXPECT_TRUE(found) << c.file << " " << c.field;
        // The last field ends where the record does.
        ASSERT_FALSE(fields.empty());
        // For terms, the text at position 3 with 35 characters ends at 3 + 35 - 1 = 37, the record
        // length. A wrong width anywhere in the layout would move this end.
        EXPECT_EQ(fields.back().position + fields.back().width - 1, c.length) << c.file;
    }
}

}  // namespace
