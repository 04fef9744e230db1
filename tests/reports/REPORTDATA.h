// The practice of the shipped-report tests: the compiled library as built
// (VOSK_LIB) and a few records of every data file, written through the
// library's own layouts.  Today is 03-15-2026 for the dates in it.  Header
// only.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include "../report-kit/REPORTKIT.h"
#include "FIELDVAL.h"

namespace reportdata {

using reportkit::RecordBuilder;

// "" when each text appears in out after the one before it; else which
// text is missing or out of order.
inline std::string CheckOrder(const std::string& out, const std::vector<std::string>& texts) {
    // The search position moves past each match, so a text listed twice must occur twice:
    // "390.00", "408.75", "390.00" needs a second 390.00 after the 408.75. Matches are plain
    // substrings anywhere in the file, and an empty list passes.
    size_t at = 0;
    for (const std::string& t : texts) {
        size_t found = out.find(t, at);
        if (found == std::string::npos) return "missing or out of order: '" + t + "'";
        at = found + t.size();
    }
    return "";
}

// Without VOSK_LIB the fallback is a relative path, so it depends on the folder the test is
// started in.
inline std::string LibraryDir() {
    const char* lib = std::getenv("VOSK_LIB");
    return lib != nullptr ? lib : "lib";
}

// Takes the opening picture away, then presses Right on the main program's
// menu bar until the Reports menu is open (its "Invoice........" item
// shows).  False when it never opens.
inline bool OpenReportsMenu(const testkit::Tmux& tmux) {
    // The opening picture waits for a key; then the main menu is up.
    if (!tmux.WaitForText("Release 1.5")) return false;
    tmux.Send("Enter");
    if (!tmux.WaitForText("Reports")) return false;
    // The screen is checked after each press, so the presses stop as soon as the item shows; the
    // bound of eight ends the loop when it does not.
    for (int i = 0; i < 8; ++i) {
        tmux.Send("Right");
        if (tmux.WaitForText("Invoice........", 700)) return true;
    }
    return false;
}

// Each name serves twice: NAME.AFF is the layout that must be present, and WriteRecords fills
// NAME.DB through it. A form added here needs its own block there.
const char* const kDataForms[] = {"EMPLOY", "CLIENT", "RETINP", "TIMESH", "INVINP", "STATUS"};

// The practice folder; complete is false when the library has not got the
// layouts of the data forms (no records are written then).
struct Practice {
    testkit::TempDir dir;
    bool complete = true;

    Practice() {
        testkit::Shell("cp " + testkit::Quote(LibraryDir()) + "/* " + testkit::Quote(dir.path));
        for (const char* form : kDataForms)
            if (!testkit::Exists(dir / (std::string(form) + ".AFF"))) complete = false;
        // WriteRecords loads the layout of each form in kDataForms, so one missing file rules out
        // the whole step; the tests look at complete and skip.
        if (complete) WriteRecords();
    }

    // Reads the copy in the practice folder, so the records are laid out by the same files the
    // programs run there will find.
    Layout LayoutOf(const std::string& form) { return reportkit::LoadFixtureLayout(dir / (form + ".AFF")); }

    // A date field is emptied by storing the blank integer in it. Returns the builder, so the call
    // can be chained like the Put calls.
    static RecordBuilder& NoDate(RecordBuilder& r, const char* field) {
        return r.PutInt(field, kBlankInteger);
    }

    // Each block below joins its records into one string without separators and writes the file in
    // one go. The tests for the reports rely on these values and totals, so a changed row usually
    // means changed expectations.
    void WriteRecords() {
        Layout employ = LayoutOf("EMPLOY");
        std::string e;
        struct Employee {
            const char *no, *name, *ssn, *hired;
            double rate1, rate2;
        } employees[] = {
            {"0002", "Miller, Ann", "123456789", "01-15-2019", 85, 40},
            {"0001", "Baker, Tom", "987654321", "06-01-2015", 120, 0},
            {"0003", "Garcia, Luis", "555443333", "09-01-2023", 65.5, 30},
        };
        // The rows are neither in name order nor in number order, and sorting by number would give
        // Baker, Miller, Garcia; the expected Baker, Garcia, Miller comes only from sorting by
        // name.
        for (const Employee& x : employees) {
            RecordBuilder r(employ);
            r.Put("EMPNO", x.no).Put("NAME", x.name).Put("ADDRESS", "12 Elm Street").Put("CITY", "Austin")
                .Put("STATE", "TX").Put("ZIP", "787010203").Put("SSN", x.ssn).PutDate("HIRED", x.hired)
                .PutDate("BIRTH", "04-02-1985");
            NoDate(r, "ENDED");
            // Only the first two of the eight slots can get a rate. Baker, with 120 and 0, fills
            // slot 1 and leaves slots 2 to 8 blank.
            for (int k = 1; k <= 8; ++k) {
                std::string n = std::to_string(k);
                double rate = k == 1 ? x.rate1 : k == 2 ? x.rate2 : 0;
                // An empty rate slot is stored as the main program stores an empty amount.
                r.PutDouble("RATE" + n, rate > 0 ? rate : BlankDouble());
                // Code and description go only with a filled slot: Garcia gets 01 at 65.50 and 02
                // at 30.00. The "0" prefix gives two digits because k stays below 10.
                if (rate > 0) r.Put("CODE" + n, "0" + n).Put("DESC" + n, k == 1 ? "Tax preparation" : "Bookkeeping");
            }
            e += r.bytes;
        }
        testkit::WriteFile(dir / "EMPLOY.DB", e);

        Layout client = LayoutOf("CLIENT");
        std::string c;
        struct Client {
            const char *account, *name, *spouse, *city, *state, *zip;
        } clients[] = {
            {"C100", "Young, Paul", "Young, Rita", "Dallas", "TX", "75201"},
            {"C101", "Adams, Mary", "", "Austin", "TX", "78702"},
            {"C102", "Lopez, Ana", "", "Tulsa", "OK", "74103"},
        };
        for (const Client& x : clients) {
            RecordBuilder r(client);
            // The filing code follows from the spouse: Young has one and gets MJ, Adams and Lopez
            // get S. The test reads the first character, so a client without a spouse needs "" and
            // not a null pointer.
            r.Put("ACCOUNT", x.account).Put("NAME", x.name).Put("SPOUSE", x.spouse).Put("CITY", x.city)
                .Put("STATE", x.state).Put("ZIP", x.zip).Put("ADDRESS", "4 Main St").Put("SSN", "111223333")
                .Put("PHONE", "5125550101").PutDate("BIRTH", "05-06-1970").Put("FILING", *x.spouse ? "MJ" : "S");
            NoDate(r, "SINCE");
            NoDate(r, "CONTACT");
            NoDate(r, "SPBIRTH");
            c += r.bytes;
        }
        testkit::WriteFile(dir / "CLIENT.DB", c);

        // The status codes, not in the order of their codes.
        Layout status = LayoutOf("STATUS");
        std::string st;
        const char* const statuses[][2] = {{"W", "Work in progress"}, {"R", "Papers received"},
                                           {"F", "Filed, waiting for acceptance"}, {"M", "Needs more information"}};
        // The builder is a temporary, so its bytes are appended within the same statement, before
        // it goes away.
        for (const auto& x : statuses) st += RecordBuilder(status).Put("CODE", x[0]).Put("MEANING", x[1]).bytes;
        testkit::WriteFile(dir / "STATUS.DB", st);

        // Today is 03-15-2026: due in 31, 5 days, overdue, done, in 10 days,
        // no due date.
        Layout ret = LayoutOf("RETINP");
        std::string rs;
        struct Return {
            const char *no, *account, *name, *status, *due, *done;
        } returns[] = {
            {"1001", "C100", "Young, Paul", "W", "04-15-2026", nullptr},
            {"1002", "C101", "Adams, Mary", "M", "03-20-2026", nullptr},
            {"1003", "C102", "Lopez, Ana", "R", "03-01-2026", nullptr},
            {"1004", "C100", "Young, Paul", "F", "03-10-2026", "03-09-2026"},
            {"1005", "C102", "Lopez, Ana", "M", "03-25-2026", nullptr},
            {"1006", "C101", "Adams, Mary", "M", nullptr, nullptr},
        };
        // With today at 03-15-2026 the urgent list is expected to hold 1003, 1002 and 1005. 1001
        // is due too late, 1004 is done and 1006 has no due date, yet 1006 still counts as active.
        for (const Return& x : returns) {
            RecordBuilder r(ret);
            r.Put("RETNO", x.no).Put("ACCOUNT", x.account).Put("NAME", x.name).Put("RSTATUS", x.status)
                .Put("RETTYPE", "1040").Put("PREPARER", "0002").Put("SERVICE", "Income tax return 2025")
                .PutDate("RECEIVED", "02-01-2026").PutInt("TAXYEAR", 2025).Put("EXTEND", "N");
            // A null pointer in the table means no date, and the field is then blanked explicitly.
            // 1001 gets a due date only, 1004 gets both dates and 1006 neither.
            if (x.due != nullptr) r.PutDate("DUEDATE", x.due);
            else NoDate(r, "DUEDATE");
            if (x.done != nullptr) r.PutDate("DONE", x.done);
            else NoDate(r, "DONE");
            rs += r.bytes;
        }
        testkit::WriteFile(dir / "RETINP.DB", rs);

        Layout time = LayoutOf("TIMESH");
        std::string ts;
        struct Sheet {
            const char *emp, *name, *date, *ret;
            float hours;
            double rate;
        } sheets[] = {
            {"0002", "Miller, Ann", "03-03-2026", "1002", 2.5f, 85},
            {"0001", "Baker, Tom", "03-02-2026", "1001", 1.0f, 120},
            {"0002", "Miller, Ann", "03-01-2026", "1001", 1.5f, 85},
            {"0001", "Baker, Tom", "03-04-2026", "1003", 0.75f, 120},
            {"0002", "Miller, Ann", "03-05-2026", "1005", 4.0f, 40},
        };
        // Employees and dates are mixed, so the totals come out right only after grouping. Baker
        // has 1.0 + 0.75 = 1.75 hours at 120, giving 210.00; Miller has 212.50 + 127.50 + 160.00 =
        // 500.00 for 8 hours; together 710.00.
        for (const Sheet& x : sheets) {
            RecordBuilder r(time);
            float h = x.hours;
            // HOURS takes the four raw bytes of the float. The explicit length 4 matters, because
            // a value such as 2.5 contains zero bytes that would otherwise end the string early.
            r.Put("EMPNO", x.emp).Put("EMPNAME", x.name).PutDate("WORKDATE", x.date).Put("RETNO", x.ret)
                .Put("CLIENT", "Client of " + std::string(x.ret)).Put("WORKCODE", "01")
                .Put("WORKDESC", "Tax preparation").Put("HOURS", std::string(reinterpret_cast<const char*>(&h), 4))
                .PutDouble("RATE", x.rate).PutDouble("AMOUNT", x.hours * x.rate).Put("BILLED", " ");
            ts += r.bytes;
        }
        testkit::WriteFile(dir / "TIMESH.DB", ts);

        Layout inv = LayoutOf("INVINP");
        std::string is;
        struct Invoice {
            const char *date, *ret, *account, *client, *printed;
            double amount, total;
        } invoices[] = {
            {"03-10-2026", "1004", "C100", "Young, Paul", "P", 300, 318.75},
            {"03-12-2026", "1001", "C100", "Young, Paul", " ", 247.5, 247.5},
            {"03-10-2026", "1003", "C102", "Lopez, Ana", "P", 90, 90},
            {"03-11-2026", "1002", "C101", "Adams, Mary", " ", 1212.5, 1288.28},
            {"03-02-2026", "1005", "C102", "Lopez, Ana", "P", 150, 150},
            {"03-14-2026", "1006", "C101", "Adams, Mary", "P", 80, 80},
        };
        // The pending rows 1001 and 1002 add up to 1,460.00 billed and 1,535.78 in total. Of the
        // printed ones, 1003 and 1004 share 03-10 and give that day 390.00 and 408.75, while 1006
        // of 03-14 lies beyond the ranges the tests type.
        for (const Invoice& x : invoices) {
            RecordBuilder r(inv);
            // BILLED and AMOUNT get the same figure; only TOTAL may differ, as with 300 and 318.75
            // for 1004. PRINTED is "P" for a printed invoice and a space for a pending one.
            r.PutDate("INVDATE", x.date).Put("RETURN", x.ret).Put("ACCOUNT", x.account).Put("CLIENT", x.client)
                .Put("SERVICE", "Income tax return").PutDouble("BILLED", x.amount).PutDouble("AMOUNT", x.amount)
                .PutDouble("TOTAL", x.total).Put("PRINTED", x.printed);
            is += r.bytes;
        }
        testkit::WriteFile(dir / "INVINP.DB", is);
    }
};

}  // namespace reportdata
