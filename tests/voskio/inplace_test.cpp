// A record brought back is changed where it is: clients and employees
// loaded by F4 or by the look-up by name (F5), changed and saved with F3 or
// through "Save the changes?", are written back at their own record number;
// only their bytes change, the name index follows, and F2 still starts a
// record that is appended; a record saved in a run, appended or in its
// place, is in the F5 list at once, also when the file was empty when the
// command started.  Run in VOSK15 on the headless console.
#include <gtest/gtest.h>

#include <cstring>

#include "../support/RECORDLAYOUT.h"
#include "PROGRAM.h"
#include "TEXTLIB.h"

namespace {

using namespace ClientRec;

constexpr int kNoDate = -32767;

// A client as the client command saves it, with a note at position note
// (0 none) and an occupation.
std::string ClientBytes(const std::string& account, const std::string& name, const std::string& street,
                        int32_t note = 0, const std::string& occupation = "", int birth = kNoDate) {
    std::string r(kLength, ' ');
    auto put = [&](int at, const std::string& s) { r.replace(static_cast<size_t>(at), s.size(), s); };
    for (int date : {kSince, kSpouseBirth, kContact}) put(date, Le16(kNoDate));
    put(kBirth, Le16(birth));
    put(kAccount, Pad(account, 4));
    put(kName, Pad(name, 26));
    put(kAddress, Pad(street, 28));
    put(kNotes, Le32(note));
    put(kOccupation, Pad(occupation, kOccupationWidth));
    return r;
}

std::string Entry(int32_t record, const std::string& account, const std::string& name) {
    return Le32(record) + Pad(account, 4) + Pad(name, 26);
}

// Three clients on file, and the keys that bring one back by name.
struct ThreeClients : Program {
    const std::string adams = ClientBytes("A1", "Adams, Ann", "1 Elm Street");
    const std::string baker = ClientBytes("B1", "Baker, Bea", "2 Oak Lane", 1, "Plumber", DateToDays("05-06-1968"));
    const std::string carter = ClientBytes("C1", "Carter, Cy", "3 Pine Road");
    const std::string note = Le16(20) + "Call after 5 o'clock";
    ThreeClients() {
        Write("CLIENT.DB", carter + baker + adams);
        Write("CLIENT.NOT", note);
    }
    // F5 and the client `down` places below the first by name.
    static std::string Pick(int down) {
        std::string keys = "{F5}";
        for (int i = 0; i < down; ++i) keys += "{Down}";
        return keys + "{Enter}";
    }
};

// From the first field (client since) to the street address.
const std::string kToAddress = "{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}";

TEST(ClientsInPlace, TheLookUpLoadsTheWholeClientAndSavingItBackChangesNoByte) {
    ThreeClients p;
    // Baker, second by name: her note, occupation and 1968 birth date show;
    // F3 writes her back exactly as she was.
    p.Run(std::string(kClientsItem) + ThreeClients::Pick(1) + "{Snap}{F3}{Snap}{Esc}");
    ASSERT_GE(p.snaps.size(), 2u);
    const testkit::Snap& s = p.snaps[0];
    EXPECT_EQ(s.Text(5, 19, 10), "Baker, Bea");
    EXPECT_EQ(s.Text(6, 19, 10), "05-06-1968");
    EXPECT_EQ(s.Text(15, 11, 20), "Call after 5 o'clock");
    EXPECT_EQ(s.Text(20, 19, 7), "Plumber");
    EXPECT_TRUE(p.Shows(0, "Record 2 of 3"));
    EXPECT_TRUE(p.Shows(1, "New record"));
    EXPECT_EQ(testkit::Hex(p.Read("CLIENT.DB")), testkit::Hex(p.carter + p.baker + p.adams));
    EXPECT_EQ(testkit::Hex(p.Read("CLIENT.NOT")), testkit::Hex(p.note));
    EXPECT_EQ(p.Read("CLIENT.NDX"), Entry(3, "A1", "Adams, Ann") + Entry(2, "B1", "Baker, Bea") +
                                        Entry(1, "C1", "Carter, Cy"));
}

TEST(ClientsInPlace, ACorrectedClientIsWrittenInItsPlaceByEveryWayOfSaving) {
    struct Case {
        const char* what;
        std::string keys;  // after the client is brought back and her street typed over
    } cases[] = {
        {"F3", "{F3}{Esc}"},
        {"Esc, then Y", "{Esc}Y"},
        {"F2, then Y", "{F2}Y{Esc}"},
        {"F4, then Y", "{F4}Y{Esc}{Esc}"},
    };
    for (const Case& c : cases) {
        ThreeClients p;
        // Adams brought back with F4 (record 3) and her street typed over.
        p.Run(std::string(kClientsItem) + "{F4}3{Enter}" + kToAddress + "9 Birch Court" + c.keys);
        std::string moved = p.adams;
        moved.replace(kAddress, 28, Pad("9 Birch Court", 28));
        EXPECT_EQ(testkit::Hex(p.Read("CLIENT.DB")), testkit::Hex(p.carter + p.baker + moved)) << c.what;
        EXPECT_EQ(p.Read("CLIENT.NOT"), p.note) << c.what;
    }
}

TEST(ClientsInPlace, ANewNameIsSortedIntoTheIndexAndF2StillAppends) {
    ThreeClients p;
    // Carter (third by name) becomes Aaron; then a new client is added.
    p.Run(std::string(kClientsItem) + ThreeClients::Pick(2) + "{Tab}{Tab}{Tab}aaron, cyrus{F3}" +
          "{F2}{Tab}D1{Tab}{Tab}dunn, dee{F3}{Esc}");
    std::string renamed = p.carter;
    renamed.replace(kName, 26, Pad("Aaron, Cyrus", 26));
    const std::string data = p.Read("CLIENT.DB");
    ASSERT_EQ(data.size(), 4u * kLength);
    EXPECT_EQ(testkit::Hex(data.substr(0, 3 * kLength)), testkit::Hex(renamed + p.baker + p.adams));
    EXPECT_EQ(data.substr(3 * kLength + kAccount, 4), "D1  ");
    EXPECT_EQ(p.Read("CLIENT.NDX"), Entry(1, "C1", "Aaron, Cyrus") + Entry(3, "A1", "Adams, Ann") +
                                        Entry(2, "B1", "Baker, Bea") + Entry(4, "D1", "Dunn, Dee"));
    // One record per account: the checker finds nothing.
    int status = -1;
    const std::string report =
        testkit::Shell(testkit::Quote(testkit::Bin("vosk-practice")) + " check " + testkit::Quote(p.dir.path), &status);
    EXPECT_EQ(status, 0) << report;
}

TEST(ClientsInPlace, AnAccountOfAnotherClientIsRefusedAndItsOwnIsNot) {
    ThreeClients p;
    // Adams given Baker's account: refused when the field is left, nothing
    // written (F2 then drops the change).  Given her own account back (typed
    // again) and a new street: saved in her place.
    p.Run(std::string(kClientsItem) + ThreeClients::Pick(0) + "{Tab}B1{Tab}{Snap}O{F2}N{Esc}");
    ASSERT_GE(p.snaps.size(), 1u);
    EXPECT_TRUE(p.Shows(0, "Account number in use"));
    EXPECT_EQ(p.Read("CLIENT.DB"), p.carter + p.baker + p.adams);
    p.Run(std::string(kClientsItem) + ThreeClients::Pick(0) + "{Tab}A1" + "{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}" +
          "4 Ash Way Apt{F3}{Esc}");
    std::string moved = p.adams;
    moved.replace(kAddress, 28, Pad("4 Ash Way Apt", 28));
    EXPECT_EQ(testkit::Hex(p.Read("CLIENT.DB")), testkit::Hex(p.carter + p.baker + moved));
}

TEST(ClientsInPlace, EscWithoutChangesEndsAtOnceAndWithChangesAsks) {
    ThreeClients p;
    p.Run(std::string(kClientsItem) + ThreeClients::Pick(0) + "{Esc}{Snap}");
    ASSERT_GE(p.snaps.size(), 1u);
    EXPECT_FALSE(p.Shows(0, "Save the changes?"));
    EXPECT_FALSE(p.Shows(0, "Client since")) << "the command has ended";

    ThreeClients q;
    q.Run(std::string(kClientsItem) + ThreeClients::Pick(0) + "{Tab}{Tab}{Tab}adams, anne{Esc}{Snap}N{Snap}");
    ASSERT_GE(q.snaps.size(), 2u);
    EXPECT_TRUE(q.Shows(0, "Save the changes?"));
    EXPECT_FALSE(q.Shows(1, "Client since"));
    EXPECT_EQ(q.Read("CLIENT.DB"), q.carter + q.baker + q.adams) << "N drops the change";
}

TEST(EmployeesInPlace, ALookedUpEmployeeIsSavedInItsPlaceWithItsRates) {
    namespace E = EmployRec;
    Program p;
    auto employee = [](const std::string& number, const std::string& name, double rate) {
        std::string e(E::kLength, ' ');
        e.replace(E::kNumber, 4, Pad(number, 4));
        e.replace(E::kName, 24, Pad(name, 24));
        for (int date : {E::kHired, E::kBirth, E::kLeft}) e.replace(static_cast<size_t>(date), 2, Le16(kNoDate));
        for (int k = 1; k <= E::kSlots; ++k) {
            double v = k == 1 ? rate : 0;
            std::string b(8, '\0');
            std::memcpy(b.data(), &v, 8);
            e.replace(static_cast<size_t>(E::Rate(k)), 8, b);
        }
        return e;
    };
    const std::string zoe = employee("E2", "Zorn, Zoe", 80), al = employee("E1", "Adams, Al", 60);
    p.Write("EMPLOY.DB", zoe + al);
    // Zorn (second by name) renamed Baker: written in her place, rates as
    // they were; the index sorted again.  Then a new employee is appended.
    p.Run(std::string(kEmployeesItem) + "{F5}{Down}{Enter}{Snap}{Tab}{Tab}baker, zoe{F3}" +
          "{F2}E3{Tab}{Tab}cole, cy{F3}{Esc}");
    ASSERT_GE(p.snaps.size(), 1u);
    EXPECT_TRUE(p.Shows(0, "Record 1 of 2"));
    std::string renamed = zoe;
    renamed.replace(E::kName, 24, Pad("Baker, Zoe", 24));
    const std::string data = p.Read("EMPLOY.DB");
    ASSERT_EQ(data.size(), 3u * E::kLength);
    EXPECT_EQ(testkit::Hex(data.substr(0, 2 * E::kLength)), testkit::Hex(renamed + al));
    EXPECT_EQ(p.Read("EMPLOY.NDX"), Le32(2) + "E1  " + Pad("Adams, Al", 26) + Le32(1) + "E2  " +
                                        Pad("Baker, Zoe", 26) + Le32(3) + "E3  " + Pad("Cole, Cy", 26));
}

// The row of the first line of snap holding text, 0 when none does.
int RowOf(const testkit::Snap& snap, const std::string& text) {
    for (int r = 1; r <= snap.rows; ++r)
        if (snap.Row(r).find(text) != std::string::npos) return r;
    return 0;
}

TEST(InPlace, ARecordSavedInARunIsInTheLookUpAtOnceWhenTheFileWasEmpty) {
    // From the first field to the code, from the code to the name, and from
    // the first field of a record brought back to its name.
    struct Case {
        const char* item;
        const char* toCode;
        const char* toName;
        const char* backToName;
        const char* file;
    };
    for (const Case& c : {Case{kClientsItem, "{Tab}", "{Tab}{Tab}", "{Tab}{Tab}{Tab}", "CLIENT.DB"},
                          Case{kEmployeesItem, "", "{Tab}{Tab}", "{Tab}{Tab}", "EMPLOY.DB"}}) {
        SCOPED_TRACE(c.file);
        Program p;
        auto Add = [&](const std::string& code, const std::string& name) {
            return std::string(c.toCode) + code + c.toName + name + "{F3}";
        };
        // The first record of the empty file, then a second one before it by
        // name; the second brought back by name and renamed so that it sorts
        // after the first.
        p.Run(std::string(c.item) + Add("Z1", "zeta, zoe") + "{F5}{Snap}{Esc}" + Add("A1", "adams, ann") +
              "{F5}{Snap}{Enter}" + c.backToName + "zorn, anne{F3}{F5}{Snap}{Esc}{Esc}");
        ASSERT_GE(p.snaps.size(), 3u);
        EXPECT_NE(RowOf(p.snaps[0], "Zeta, Zoe"), 0) << "the first record saved is listed";
        EXPECT_EQ(RowOf(p.snaps[0], "to look up"), 0);
        const int adams = RowOf(p.snaps[1], "Adams, Ann"), zeta = RowOf(p.snaps[1], "Zeta, Zoe");
        EXPECT_NE(adams, 0);
        EXPECT_EQ(zeta, adams + 1) << "by name";
        const int zorn = RowOf(p.snaps[2], "Zorn, Anne");
        EXPECT_EQ(RowOf(p.snaps[2], "Adams, Ann"), 0) << "the entry of the record saved back follows it";
        EXPECT_EQ(zorn, RowOf(p.snaps[2], "Zeta, Zoe") + 1);
        EXPECT_EQ(p.bells, 0);
    }
}

}  // namespace
