// Fixtures of the invoice tests: a practice folder with the records an
// invoice is made from (company, terms, clients with addresses, returns with
// their service, time sheets with amounts and billed marks, stored
// invoices), VOSK15 run on the headless console at a set moment, and the
// print helper's fixtures of the printed invoice read into bytes.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "../returns/PRACTICE.h"
#include "../returns/RECORDS.h"
#include "CP437.h"
#include "../support/RECORDLAYOUT.h"
#include "TEXTLIB.h"

namespace invfix {

using fixtures::Put;
using fixtures::PutBytes;

// The keys from the opening picture into "Enter Invoices." (1) or
// "Print Invoices." (2).
inline std::string InvoicesMenuItem(int item) {
    std::string keys = "{Enter}{Right}{Right}{Right}";
    for (int i = 1; i < item; ++i) keys += "{Down}";
    return keys + "{Enter}";
}
// A date typed into a date field, the year typed whole over the century
// the field presets: "12-20-2026" is 1220, back two, 2026.
inline std::string TypeDate(const std::string& mmddyyyy) {
    return mmddyyyy.substr(0, 2) + mmddyyyy.substr(3, 2) + "{Left}{Left}" + mmddyyyy.substr(6);
}

// "Print Invoices.", the answer to "PRINTRE" (P print, R reprint), the
// date range and F10.
inline std::string PrintRange(char answer, const std::string& from, const std::string& to) {
    return InvoicesMenuItem(2) + std::string(1, answer) + TypeDate(from) + "{Tab}" + TypeDate(to) + "{F10}";
}

inline std::string Company() {
    std::string c(CompanyRec::kLength, ' ');
    Put(c, CompanyRec::kName, CompanyRec::kNameWidth, "Harbor Tax & Books");
    Put(c, CompanyRec::kName2, CompanyRec::kName2Width, "Bookkeeping and Returns");
    Put(c, CompanyRec::kCity, CompanyRec::kCityWidth, "Springfield");
    Put(c, CompanyRec::kState, CompanyRec::kStateWidth, "IL");
    Put(c, CompanyRec::kZip, CompanyRec::kZipWidth, "62704");
    return c;
}

inline std::string Terms(const std::string& code, const std::string& text) {
    std::string t(TermsRec::kLength, ' ');
    Put(t, TermsRec::kCode, TermsRec::kCodeWidth, code);
    Put(t, TermsRec::kText, TermsRec::kTextWidth, text);
    return t;
}

inline std::string Client(const std::string& account, const std::string& name, const std::string& street,
                          const std::string& city, const std::string& state, const std::string& zip) {
    std::string c = fixtures::Client(account, name);
    Put(c, ClientRec::kAddress, ClientRec::kAddressWidth, street);
    Put(c, ClientRec::kCity, ClientRec::kCityWidth, city);
    Put(c, ClientRec::kState, ClientRec::kStateWidth, state);
    Put(c, ClientRec::kZip, ClientRec::kZipWidth, zip);
    return c;
}

inline std::string Return(const std::string& number, const std::string& account, const std::string& name,
                          const std::string& service) {
    std::string r = fixtures::Return(number, account, name);
    Put(r, ReturnRec::kService, ReturnRec::kServiceWidth, service);
    return r;
}

inline std::string Sheet(const std::string& number, const std::string& code, double amount, char billed = ' ') {
    std::string t = fixtures::TimeSheet("E1", number, "");
    Put(t, TimeSheetRec::kWorkCode, TimeSheetRec::kWorkCodeWidth, code);
    PutBytes(t, TimeSheetRec::kAmount, fixtures::Double(amount));
    t[TimeSheetRec::kBilled] = billed;
    return t;
}

// A stored invoice.
struct Invoice {
    std::string date;  // mm-dd-yyyy
    std::string number, account, client, service;
    double amount = 0, total = 0;
    std::string terms;
    char printed = ' ';
};
inline std::string InvoiceRecord(const Invoice& in) {
    using namespace InvoiceRecord;
    std::string r(kLength, ' ');
    PutBytes(r, kDate.offset, fixtures::Word(static_cast<int16_t>(DateToDays(in.date))));
    Put(r, kNumber.offset, kNumber.width, in.number);
    Put(r, kAccount.offset, kAccount.width, in.account);
    Put(r, kClientName.offset, kClientName.width, in.client);
    Put(r, kDescription.offset, kDescription.width, in.service);
    PutBytes(r, kAddedUp.offset, fixtures::Double(in.amount));
    PutBytes(r, kAmount.offset, fixtures::Double(in.amount));
    Put(r, kTermsText.offset, kTermsText.width, in.terms);
    PutBytes(r, kTotal.offset, fixtures::Double(in.total));
    r[static_cast<size_t>(kPrinted.offset)] = in.printed;
    return r;
}

// A fixture of the printed invoice (tests/print/fixtures): one printed line
// a text line, CR LF implied, {ESC} and {FF} for the control characters,
// UTF-8 for code page 437.
inline std::string PrintFixture(const std::string& name) {
    const std::string text = testkit::ReadFile(std::string(VOSK_SOURCE_DIR) + "/tests/print/fixtures/" + name);
    std::string bytes;
    for (std::string line : testkit::Lines(text)) {
        for (auto [mark, code] : {std::pair{"{ESC}", "\x1b"}, std::pair{"{FF}", "\f"}})
            for (size_t at; (at = line.find(mark)) != std::string::npos;) line.replace(at, std::strlen(mark), code);
        bytes += Utf8ToCp437(line) + "\r\n";
    }
    return bytes;
}

// A practice folder run at 09:00 on 12-20-2026, printing to PRINTED.PRN.
struct Office : practice::Folder {
    std::string now = "2026-12-20T09:00:00";
    Office() { Write("VOSK15.INI", "LPT1=file:PRINTED.PRN\n"); }
    // env: more environment entries (a file fault, VOSK_FAIL=...).
    void Run(const std::string& script, const std::vector<std::string>& env = {}) {
        testkit::WriteFile(dir / ".keys", script);
        std::vector<std::string> all = {"VOSK_CONSOLE=headless", "VOSK_KEYS=" + dir / ".keys",
                                        "VOSK_SCREEN=" + dir / ".snaps", "VOSK_NOW=" + now};
        all.insert(all.end(), env.begin(), env.end());
        testkit::RunResult r = testkit::Run({testkit::Bin("VOSK15")}, dir.path, all);
        status = r.status;
        out = r.out;
        snaps = testkit::ReadSnaps(dir / ".snaps");
        if (status == 3 && !snaps.empty()) snaps.pop_back();
    }
    std::string Printed() const { return testkit::Exists(dir / "PRINTED.PRN") ? Read("PRINTED.PRN") : ""; }
};

inline std::string Hex(const std::string& s) { return testkit::Hex(s, " "); }

}  // namespace invfix
