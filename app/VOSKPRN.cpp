// The printed invoice as a byte stream for the printer.
//
// One copy is 59 lines, each ended by CR LF.  The company block (lines 2-4)
// and the column heading (lines 15-16) print emphasized and double-struck;
// the page length is set to 64 lines at the top and the copy ends with a
// form feed.  The amount line and the total line differ between the two
// printing paths: entry prints its form's field texts (columns 67 and 56),
// the batch print the stored numbers through the printer's number images
// (columns 65 and 57).  A discount, other charges and sales tax print on
// lines 19 on, in place of blank lines, so every copy keeps its 59 lines.
#include "VOSKPRN.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "FIELDVAL.h"
#include "RECVALUE.h"
#include "SETTINGS.h"
#include "TEXTLIB.h"

namespace {

constexpr char kEsc = 27;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBoldOn = "\x1b" "E" "\x1b" "G";   // emphasized, double strike
constexpr std::string_view kBoldOff = "\x1b" "F" "\x1b" "H";
constexpr std::string_view kPageLength64 = "\x1b" "C" "\x40";  // 64 lines
constexpr std::string_view kHeading =
    "Description Of Service                                                 Amount";
constexpr int kRuleWidth = 80;
constexpr char kRuleCharacter = static_cast<char>(196);  // ─ in code page 437
constexpr char kFormFeed = 12;

constexpr std::string_view kAmountMask = "$$#######.##";
constexpr std::string_view kTotalMask = "$$########.##";

// The widths a text may take on the paper: the widths of the record fields
// the texts come from.
constexpr int kCompanyNameWidth = 30;
constexpr int kCompanyCityWidth = 20;
constexpr int kStateWidth = 2;
constexpr int kZipWidth = 5;
constexpr int kClientStreetWidth = 28;
constexpr int kClientCityWidth = 13;
constexpr int kDateWidth = 10;
constexpr int kInvoiceNumberWidth = 4;
constexpr int kAccountWidth = 4;
constexpr int kClientNameWidth = 27;
constexpr int kDescriptionWidth = 24;
constexpr int kTermsTextWidth = 35;
// Entry prints its field texts up to the right edge of the paper.
constexpr int kPaperColumns = 80;

// A line being put together: its bytes and the print position reached.
struct PrintLine {
    std::string bytes;
    int printed = 0;  // characters printed since the last line end
};

void Codes(PrintLine& line, std::string_view codes) { line.bytes += codes; }

void Text(PrintLine& line, std::string_view text) {
    line.bytes += text;
    line.printed += static_cast<int>(text.size());
}

// Blanks up to the column, then the text.  The texts are cut to their
// widths, so the position is never past the column already.
void At(PrintLine& line, int column, std::string_view text) {
    if (line.printed < column - 1) Text(line, std::string(column - 1 - line.printed, ' '));
    Text(line, text);
}

void End(std::string& out, PrintLine& line) {
    out += line.bytes;
    out += kLineEnd;
    line = PrintLine{};
}

void EmptyLines(std::string& out, int count) {
    for (int i = 0; i < count; ++i) out += kLineEnd;
}

// A text as it goes on the paper: control characters as blanks, cut to
// width, trailing blanks dropped.
std::string Printable(std::string_view text, int width) {
    std::string s(text);
    for (char& c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) c = ' ';
    }
    if (static_cast<int>(s.size()) > width) s.resize(static_cast<size_t>(width));
    return RTrimText(s);
}

// An amount that prints as more than nothing at two decimals.
bool Owed(double amount) { return amount >= 0.005 || amount <= -0.005; }

// The lines under the service line that lead from the time billed to the
// total, each a label at column 40 and an amount at column 65: on lines 19
// on, within the seven lines that are otherwise empty.  None for an invoice
// without a discount, other charges or sales tax.
std::vector<std::pair<std::string, double>> AdjustmentLines(const InvoicePrint& in) {
    std::vector<std::pair<std::string, double>> lines;
    const bool adjusted = Owed(in.discount) || Owed(in.charges);
    if (Owed(in.discount)) lines.emplace_back("Less discount", in.discount);
    if (Owed(in.charges)) lines.emplace_back("Other charges", in.charges);
    if (adjusted) lines.emplace_back("Net amount", in.net);
    if (Owed(in.tax) || in.taxRate >= 0.0005)
        lines.emplace_back("Sales tax at " + TrimText(NumberText(in.taxRate)) + "%", in.tax);
    return lines;
}

// The same for a code (invoice number, account): outer blanks dropped.
std::string PrintableCode(std::string_view text, int width) {
    return Printable(TrimText(Printable(text, static_cast<int>(text.size()))), width);
}

// A number through a printer image; when it does not fit, the whole image
// after a "%" (the mask is widened until the number fits, so every digit
// is kept).
std::string NumberImage(std::string_view mask, double value) {
    const std::string text = NumberText(value);
    std::string image = FormatNumber(mask, text);
    if (image.empty() || image[0] != '%') return image;
    std::string wide(mask);
    // The widest number text a double can give has a few hundred digits.
    for (int extra = 1; extra <= 400; ++extra) {
        wide.insert(2, "#");  // one more digit position after the "$$"
        std::string fitted = FormatNumber(wide, text);
        if (!fitted.empty() && fitted[0] != '%') return "%" + TrimText(fitted);
    }
    return image;
}

// A number field prints as nothing owed when it holds its blank marker,
// when it is left as blanks (a record stored before the field was used) or
// when the record ends before it.
bool NoNumber(std::string_view record, const Field& field, int bytes, bool blankMarker) {
    if (record.size() < static_cast<size_t>(field.offset + bytes)) return true;
    return blankMarker || RecordBytes(record, field.offset, bytes).find_first_not_of(' ') == std::string::npos;
}

double AmountOf(std::string_view record, const Field& field) {
    return NoNumber(record, field, 8, IsBlankDouble(record, field)) ? 0 : DoubleOf(record, field);
}

float RateOf(std::string_view record, const Field& field) {
    return NoNumber(record, field, 4, IsBlankSingle(record, field)) ? 0 : SingleOf(record, field);
}

int DayAt(std::string_view record, const Field& field) {
    if (record.size() < static_cast<size_t>(field.offset + 2)) return kNoDate;
    return DayOf(record, field);
}

}  // namespace

std::string AmountImage(double amount) { return NumberImage(kAmountMask, amount); }

std::string TotalImage(double total) { return NumberImage(kTotalMask, total); }

std::string InvoiceCopy(const InvoicePrint& in) {
    std::string out;
    PrintLine line;

    Codes(line, kPageLength64);  // 1
    End(out, line);

    Codes(line, kBoldOn);  // 2
    At(line, 2, Printable(in.companyName, kCompanyNameWidth));
    At(line, 60, "Invoice #: " + PrintableCode(in.invoiceNumber, kInvoiceNumberWidth));
    End(out, line);

    At(line, 2, Printable(in.companySecondLine, kCompanyNameWidth));  // 3
    At(line, 60, "Date: " + Printable(in.dateText, kDateWidth));
    End(out, line);

    At(line, 2, Printable(in.companyCity, kCompanyCityWidth));  // 4
    At(line, 22, Printable(in.companyState, kStateWidth));
    At(line, 27, Printable(in.companyZip, kZipWidth));
    At(line, 60, "Cust Id:" + PrintableCode(in.clientAccount, kAccountWidth));
    End(out, line);

    Codes(line, kBoldOff);  // 5
    End(out, line);
    EmptyLines(out, 5);  // 6-10

    At(line, 5, Printable(in.clientName, kClientNameWidth));  // 11
    End(out, line);
    At(line, 5, Printable(in.clientStreet, kClientStreetWidth));  // 12
    End(out, line);
    At(line, 5, Printable(in.clientCity, kClientCityWidth));  // 13
    At(line, 24, Printable(in.clientState, kStateWidth));
    At(line, 28, Printable(in.clientZip, kZipWidth));
    End(out, line);
    EmptyLines(out, 1);  // 14

    Codes(line, kBoldOn);  // 15
    Text(line, kHeading);
    End(out, line);
    Text(line, std::string(kRuleWidth, kRuleCharacter));  // 16
    End(out, line);

    const auto adjustments = AdjustmentLines(in);
    Codes(line, kBoldOff);  // 17
    Text(line, Printable(in.description, kDescriptionWidth));
    if (Owed(in.discount) || Owed(in.charges)) {
        At(line, 65, AmountImage(in.billed));
    } else if (in.source == InvoiceSource::Entry) {
        At(line, 67, Printable(in.amountText, kPaperColumns - 66));
    } else {
        At(line, 65, AmountImage(in.amount));
    }
    End(out, line);
    if (adjustments.empty()) {
        EmptyLines(out, 7);  // 18-24
    } else {
        EmptyLines(out, 1);  // 18
        for (const auto& [label, value] : adjustments) {  // 19 on
            At(line, 40, label);
            At(line, 65, AmountImage(value));
            End(out, line);
        }
        EmptyLines(out, 6 - static_cast<int>(adjustments.size()));  // up to 24
    }

    if (in.source == InvoiceSource::Entry) {  // 25
        At(line, 56, "Total: " + Printable(in.totalText, kPaperColumns - 62));
    } else {
        At(line, 57, "Total: " + TotalImage(in.total));
    }
    End(out, line);
    EmptyLines(out, 31);  // 26-56

    Text(line, " Terms:   " + Printable(in.termsText, kTermsTextWidth));  // 57
    End(out, line);
    Codes(line, std::string(1, kFormFeed));  // 58
    End(out, line);
    Codes(line, std::string(1, kEsc));  // 59
    End(out, line);
    return out;
}

std::string InvoiceCopies(const InvoicePrint& invoice, int copies) {
    const std::string one = InvoiceCopy(invoice);
    std::string out;
    for (int i = 0; i < copies; ++i) out += one;
    return out;
}

void FillFromInvoiceRecord(std::string_view record, const InvoiceFields& f, InvoicePrint& invoice) {
    invoice.invoiceNumber = CodeOf(record, f.number);
    invoice.dateText = DaysToDate(DayAt(record, f.date));
    invoice.clientAccount = TextOf(record, f.account);
    invoice.clientName = TextOf(record, f.clientName);
    invoice.description = TextOf(record, f.description);
    invoice.termsText = TextOf(record, f.termsText);
    invoice.source = InvoiceSource::Batch;
    invoice.amount = AmountOf(record, f.amount);
    invoice.total = AmountOf(record, f.total);
    FillAdjustmentsFromInvoiceRecord(record, f, invoice);
}

void FillAdjustmentsFromInvoiceRecord(std::string_view record, const InvoiceFields& f, InvoicePrint& invoice) {
    invoice.billed = AmountOf(record, f.addedUp);
    invoice.net = AmountOf(record, f.amount);
    invoice.discount = AmountOf(record, f.discount);
    invoice.charges = AmountOf(record, f.charges);
    invoice.taxRate = RateOf(record, f.taxRate);
    invoice.tax = AmountOf(record, f.tax);
}

bool SendInvoice(const InvoicePrint& invoice, std::string* errorText) {
    PortOutput out;
    if (!OpenPortOutput("Lpt1:", out, errorText)) return false;
    const bool written = PortWrite(out, InvoiceCopies(invoice, 2));
    const int writeError = errno;
    std::string closeError;
    const bool closed = ClosePortOutput(out, &closeError);
    if (!written) {
        // A command stopped for taking too long says so when it is closed.
        if (errorText != nullptr)
            *errorText = !closed && !closeError.empty() ? closeError
                                                        : std::string("cannot print: ") + std::strerror(writeError);
        return false;
    }
    if (!closed && errorText != nullptr) *errorText = closeError;
    return closed;
}
