// The practice, the client's address and the two copies of a printed
// invoice.  See VOSKBILL.h for the contract.
#include "VOSKBILL.h"

#include "FILES.h"
#include "LOOKUPS.h"
#include "RECERROR.h"
#include "RECFILE.h"
#include "RECTYPES.h"

// Gathers what a printed invoice needs from the company and client files, then sends it. Each fill
// function reads one record into the shared InvoicePrint, so both must run before PrintTwoCopies.
// Missing data does not stop the print; a failed send throws.
void FillCompanyForPrint(InvoicePrint& p) {
    const CompanyFields f = CompanyFields::Load();
    std::string record(static_cast<size_t>(f.length), ' ');
    RecordFile file;
    if (OpenExistingFile(file, "COMPINF.DB", f.length)) {
        // Blanks replace whatever a failed read left in the buffer.
        if (RecordCount(file) < 1 || !ReadRecord(file, 1, record)) record.assign(static_cast<size_t>(f.length), ' ');
        CloseRecordFile(file);
        SetDosError(0);
    }
    p.companyName = TextOf(record, f.name);
    p.companySecondLine = TextOf(record, f.name2);
    p.companyCity = TextOf(record, f.city);
    p.companyState = TextOf(record, f.state);
    p.companyZip = TextOf(record, f.zip);
}

void FillClientAddressForPrint(const std::string& account, InvoicePrint& p) {
    // Cleared first, so the early return and an unknown account both leave no address from an
    // earlier fill.
    p.clientStreet.clear();
    p.clientCity.clear();
    p.clientState.clear();
    p.clientZip.clear();
    const ClientFields f = ClientFields::Load();
    RecordFile file;
    if (!OpenExistingFile(file, "CLIENT.DB", f.length)) return;
    std::string client;
    if (FindClientByAccount(file, f, account, client)) {
        p.clientStreet = TextOf(client, f.address);
        p.clientCity = TextOf(client, f.city);
        p.clientState = TextOf(client, f.state);
        p.clientZip = TextOf(client, f.zip);
    }
    CloseRecordFile(file);
    SetDosError(0);
}

void PrintTwoCopies(const InvoicePrint& invoice) {
    std::string why;
    // PrintInvoice sets the printed mark and saves only after this returns, so a throw leaves the
    // invoice unsaved and its time unbilled.
    if (!SendInvoice(invoice, &why)) throw VoskError(ErrorNumbers::PrinterFault, "printer: " + why);
}

