// The clients command, run headless, with the data files checked byte for
// byte: a client added with the installation defaults, a duplicate account,
// the look-up, the display of SSNs, phones and empty dates, F2, and the name
// index file.
#include <gtest/gtest.h>

#include "../support/RECORDLAYOUT.h"
#include "PROGRAM.h"
#include "TEXTLIB.h"

namespace {

using namespace ClientRec;

// A client record as the command writes it.
struct Client {
    std::string account, name, ssn, phone, city = "", state = "", zip = "";
    int since = kNoDate16, birth = kNoDate16, contact = kNoDate16;
    static constexpr int kNoDate16 = -32767;

    std::string Bytes() const {
        std::string r(kLength, ' ');
        auto put = [&](int at, const std::string& s) { r.replace(static_cast<size_t>(at), s.size(), s); };
        put(kSince, Le16(since));
        put(kAccount, Pad(account, 4));
        put(kName, Pad(name, 26));
        put(kBirth, Le16(birth));
        put(kSsn, Pad(ssn, 9));
        put(kSpouseBirth, Le16(kNoDate16));
        put(kCity, Pad(city, 13));
        put(kState, Pad(state, 2));
        put(kZip, Pad(zip, 5));
        put(kPhone, Pad(phone, 10));
        put(kContact, Le16(contact));
        put(kNotes, Le32(0));
        return r;
    }
};

std::string Entry(int32_t record, const std::string& account, const std::string& name) {
    return Le32(record) + Pad(account, 4) + Pad(name, 26);
}

TEST(Clients, ANewClientGetsTheInstallationDefaultsAndIsSavedByteForByte) {
    Program p;
    p.Write("VOSK15.INI", "CITY=Springfield\nSTATE=IL\nZIP=62701\n");
    // Since 01-02-1999, account AB12, name, born 05-06-1970, SSN, then the
    // phone; city, state and ZIP stay as the defaults put them.
    p.Run(std::string(kClientsItem) + "010299AB12{Tab}miller, john{Tab}050670123456789" +
          "{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}2175550123{F3}{Snap}{Esc}");
    Client c;
    c.since = DateToDays("01-02-1999");
    c.account = "AB12";
    c.name = "Miller, John";
    c.birth = DateToDays("05-06-1970");
    c.ssn = "123456789";
    c.city = "Springfield";
    c.state = "IL";
    c.zip = "62701";
    c.phone = "2175550123";
    EXPECT_EQ(testkit::Hex(p.Read("CLIENT.DB")), testkit::Hex(c.Bytes()));
    EXPECT_EQ(p.Read("CLIENT.NDX"), Entry(1, "AB12", "Miller, John"));
    // After the save the form is empty again, with the defaults.
    ASSERT_GE(p.snaps.size(), 1u);
    EXPECT_EQ(p.snaps[0].Text(10, 19, 11), "Springfield");
    EXPECT_EQ(p.snaps[0].Text(5, 19, 12), std::string(12, ' '));
}

TEST(Clients, TypingOverADefaultCityReplacesIt) {
    Program p;
    p.Write("VOSK15.INI", "CITY=Springfield\nSTATE=IL\nZIP=62701\n");
    // The city field (row 10, from column 19) is reached with a click.
    p.Run(std::string(kClientsItem) + "{Tab}C1{Tab}{Tab}carter{Click 10 19}Chatham{Snap}{F3}{Esc}");
    ASSERT_GE(p.snaps.size(), 1u);
    EXPECT_EQ(p.snaps[0].Text(10, 19, 13), "Chatham      ");
    EXPECT_EQ(p.Read("CLIENT.DB").substr(kCity, 13), "Chatham      ");
}

TEST(Clients, ADuplicateAccountIsRefusedAndNothingIsSavedWithIt) {
    Program p;
    Client onFile;
    onFile.account = " AB1";  // blanks on both sides do not count
    onFile.name = "Adams, Ann";
    p.Write("CLIENT.DB", onFile.Bytes());
    // Left with Tab: "CLIEX", the field is emptied.  Typed and saved at once
    // with F3: "CLIEX" too, and the key is dropped.
    p.Run(std::string(kClientsItem) + "{Tab}AB1{Tab}{Snap}O{Snap}AB1 {F3}{Snap}O{Snap}{Esc}");
    ASSERT_GE(p.snaps.size(), 4u);
    EXPECT_TRUE(p.Shows(0, "Account number in use"));
    EXPECT_EQ(p.snaps[1].Text(4, 38, 4), "    ") << "the account field is emptied";
    EXPECT_TRUE(p.Shows(2, "Account number in use"));
    EXPECT_EQ(p.bells, 2);
    EXPECT_EQ(p.Read("CLIENT.DB"), onFile.Bytes());
    EXPECT_EQ(p.Read("CLIENT.NDX"), Entry(1, " AB1", "Adams, Ann"));
}

TEST(Clients, TheLookUpListsClientsByNameAndShowsTheStoredForms) {
    Program p;
    Client zeta;
    zeta.account = "Z1";
    zeta.name = "Zeta, Zoe";
    zeta.since = 0;  // day 0 is a date like any other: 12-31-1979
    Client adams;
    adams.account = "A1";
    adams.name = "Adams, Ann";
    adams.ssn = "123456789";
    adams.phone = "1234567890";
    adams.since = DateToDays("03-04-1990");
    adams.birth = DateToDays("07-08-1965");
    // CLIENT.NDX holds five old entries that must not stay behind.
    p.Write("CLIENT.NDX", std::string(5 * 34, 'x'));
    p.Write("CLIENT.DB", zeta.Bytes() + adams.Bytes());
    // Add Miller, then F5: Adams, Miller, Zeta.  Adams (the first) is loaded,
    // then Zeta, then Esc in the list loads nothing.
    p.Run(std::string(kClientsItem) + "{Tab}M1{Tab}{Tab}miller, max{F3}" +
          "{F5}{Snap}{Enter}{Snap}{F5}{Down}{Down}{Enter}{Snap}{F5}{Up}{Esc}{Snap}{F5}{Down}{Enter}{Snap}{Esc}");
    ASSERT_GE(p.snaps.size(), 5u);
    const testkit::Snap& list = p.snaps[0];
    EXPECT_EQ(list.Text(13, 22, 10), "Adams, Ann");
    EXPECT_EQ(list.Text(14, 22, 10), "Miller, Ma");
    EXPECT_EQ(list.Text(15, 22, 9), "Zeta, Zoe");
    const testkit::Snap& a = p.snaps[1];
    EXPECT_EQ(a.Text(4, 18, 10), "03-04-1990");
    EXPECT_EQ(a.Text(5, 19, 10), "Adams, Ann");
    EXPECT_EQ(a.Text(6, 36, 11), "123-45-6789");
    EXPECT_EQ(a.Text(13, 19, 14), "(123) 456-7890");
    const testkit::Snap& z = p.snaps[2];
    EXPECT_EQ(z.Text(5, 19, 10), "Zeta, Zoe ");
    EXPECT_EQ(z.Text(4, 18, 10), "12-31-1979") << "day 0, not Adams' date";
    EXPECT_EQ(z.Text(6, 19, 10), "  -  -20  ") << "the stored blank: an empty date";
    EXPECT_EQ(z.Text(6, 36, 11), "   -  -    ");
    EXPECT_EQ(z.Text(13, 19, 14), "(   )    -    ");
    EXPECT_TRUE(p.snaps[3].SameCells(z)) << "Esc in the look-up loads nothing";
    // The client added in this run is loaded from its sorted place.
    EXPECT_EQ(p.snaps[4].Text(5, 19, 11), "Miller, Max");
    EXPECT_EQ(p.snaps[4].Text(4, 38, 4), "M1  ");
    // The index: the three clients sorted by name, cut to three entries.
    EXPECT_EQ(p.Read("CLIENT.NDX"),
              Entry(2, "A1", "Adams, Ann") + Entry(3, "M1", "Miller, Max") + Entry(1, "Z1", "Zeta, Zoe"));
    EXPECT_EQ(p.Read("CLIENT.DB").size(), 3u * kLength);
}

TEST(Clients, F2ClearsTheDefaultsUntilTheNextSave) {
    Program p;
    p.Write("VOSK15.INI", "CITY=Springfield\nSTATE=IL\nZIP=62701\n");
    p.Run(std::string(kClientsItem) + "{F2}{Snap}{Tab}C1{Tab}{Tab}carter{F3}{Snap}{Esc}");
    ASSERT_GE(p.snaps.size(), 2u);
    EXPECT_EQ(p.snaps[0].Text(10, 19, 11), std::string(11, ' '));
    EXPECT_EQ(p.snaps[1].Text(10, 19, 11), "Springfield");
    // The client saved after F2 has no city.
    EXPECT_EQ(p.Read("CLIENT.DB").substr(kCity, 13), std::string(13, ' '));
}

TEST(Clients, UnsavedInputIsOfferedForSavingAndSavedAsAClient) {
    Program p;
    // F2 with a typed client: "SAVENOW", Y saves it as the client command
    // does (into the index too); N drops the next one; Esc with a typed
    // client asks too, and N drops it.
    p.Run(std::string(kClientsItem) + "{Tab}S1{Tab}{Tab}smith{F2}{Snap}Y" + "{Tab}T1{Tab}{Tab}taylor{F2}N" +
          "{Tab}U1{Tab}{Tab}upton{Tab}{Esc}{Snap}N{Snap}");
    ASSERT_GE(p.snaps.size(), 3u);
    EXPECT_TRUE(p.Shows(0, "Save the changes?"));
    EXPECT_TRUE(p.Shows(1, "Save the changes?"));
    EXPECT_FALSE(p.Shows(2, "Client since")) << "the command has ended";
    std::string data = p.Read("CLIENT.DB");
    ASSERT_EQ(data.size(), static_cast<size_t>(kLength));
    EXPECT_EQ(data.substr(kAccount, 4), "S1  ");
    EXPECT_EQ(p.Read("CLIENT.NDX"), Entry(1, "S1", "Smith"));
}

TEST(Clients, SixtyClientsTypedInOneRunAreAllOnFile) {
    Program p;
    std::string script = kClientsItem;
    std::string index;
    // Typed in reverse order of their names, so the index is sorted anew.
    for (int i = 60; i >= 1; --i) {
        char account[8];
        std::snprintf(account, sizeof account, "C%03d", i);
        script += std::string("{Tab}") + account + "{Tab}client " + account + "{F3}";
    }
    for (int i = 1; i <= 60; ++i) {
        char account[8];
        std::snprintf(account, sizeof account, "C%03d", i);
        index += Entry(61 - i, account, std::string("Client ") + account);
    }
    p.Run(script + "{Esc}");
    const std::string data = p.Read("CLIENT.DB");
    ASSERT_EQ(data.size(), 60u * kLength);
    EXPECT_EQ(data.substr(59 * kLength + kAccount, 4), "C001");
    EXPECT_EQ(p.Read("CLIENT.NDX"), index);
}

}  // namespace
