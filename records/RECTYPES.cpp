// The record types of the data files, their fields found by name.  See
// RECTYPES.h for the contract.
#include "RECTYPES.h"

#include <initializer_list>
#include <utility>

#include "FILES.h"
#include "RECERROR.h"

namespace {

// Pairs a Field member of T with the name the field has in the library form.
template <class T>
using Names = std::initializer_list<std::pair<Field T::*, const char*>>;

// Fills one of the field structs from a loaded form. Each name is looked up in the table, so
// fields may move or change length in the library without a change here. A name the form lacks
// makes FieldOf throw error 53, so a caller gets either every listed field or an exception.
template <class T>
T Fill(const FieldTable& table, const char* form, Names<T> names) {
    T out;
    out.length = RecordLengthOf(table);
    for (const auto& [member, name] : names) out.*member = FieldOf(table, form, name);
    return out;
}

}  // namespace

// Hands back the field table alone; the form's strings are dropped, since the field structs need
// just positions and lengths.
FieldTable LoadFormTable(const std::string& form, const std::string& library) {
    LoadedForm loaded;
    if (!LoadForm(library, form, loaded)) {
        // The failure is reported by the exception, so the error state is cleared; left set, it
        // would make a later CheckFileState throw for an unrelated file.
        SetDosError(0);
        throw VoskError(ErrorNumbers::FileNotFound, "the library " + library + " has no form " + form);
    }
    return loaded.table;
}

// From works on a table the caller already has, such as that of an open RecordForm, while Load
// fetches the table from the library first. The other structs here follow the same pattern. Some
// library names are shorter than the members, such as CTYPE for type and OCCUP for occupation; the
// string must match the form exactly.
ClientFields ClientFields::From(const FieldTable& t) {
    using C = ClientFields;
    return Fill<C>(t, kForm,
                   {{&C::since, "SINCE"},       {&C::account, "ACCOUNT"},  {&C::type, "CTYPE"},
                    {&C::name, "NAME"},         {&C::birth, "BIRTH"},      {&C::ssn, "SSN"},
                    {&C::spouse, "SPOUSE"},     {&C::spouseBirth, "SPBIRTH"}, {&C::spouseSsn, "SPSSN"},
                    {&C::address, "ADDRESS"},   {&C::city, "CITY"},        {&C::state, "STATE"},
                    {&C::zip, "ZIP"},           {&C::email, "EMAIL"},      {&C::filing, "FILING"},
                    {&C::priorAgi, "PRIORAGI"}, {&C::phone, "PHONE"},      {&C::phone2, "PHONE2"},
                    {&C::contact, "CONTACT"},   {&C::preparer, "PREPARER"}, {&C::notes, "NOTES"},
                    {&C::occupation, "OCCUP"}});
}
ClientFields ClientFields::Load(const std::string& library) { return From(LoadFormTable(kForm, library)); }

// Done in two steps: the single fields go through Fill, the numbered ones through the loop,
// because their names are put together at run time.
EmployeeFields EmployeeFields::From(const FieldTable& t) {
    using E = EmployeeFields;
    E out = Fill<E>(t, kForm,
                    {{&E::number, "EMPNO"}, {&E::hired, "HIRED"}, {&E::name, "NAME"}, {&E::address, "ADDRESS"},
                     {&E::city, "CITY"},    {&E::state, "STATE"}, {&E::zip, "ZIP"},   {&E::ssn, "SSN"},
                     {&E::birth, "BIRTH"},  {&E::ended, "ENDED"}});
    // The form numbers its slots from 1 and the arrays start at 0, so k = 2 looks up RATE2, DESC2
    // and CODE2 and stores them at index 1. A form with fewer than kSlots of these fields fails
    // with error 53; slots beyond kSlots are not looked at.
    for (int k = 1; k <= kSlots; ++k) {
        const std::string n = std::to_string(k);
        out.rate[k - 1] = FieldOf(t, kForm, "RATE" + n);
        out.description[k - 1] = FieldOf(t, kForm, "DESC" + n);
        out.workCode[k - 1] = FieldOf(t, kForm, "CODE" + n);
    }
    return out;
}
EmployeeFields EmployeeFields::Load(const std::string& library) { return From(LoadFormTable(kForm, library)); }

// The return's number is the field RETNO here, in the status change and in the time sheet, but the
// invoice form calls it RETURN.
ReturnFields ReturnFields::From(const FieldTable& t) {
    using R = ReturnFields;
    return Fill<R>(t, kForm,
                   {{&R::number, "RETNO"}, {&R::account, "ACCOUNT"}, {&R::name, "NAME"},
                    {&R::status, "RSTATUS"}, {&R::service, "SERVICE"}, {&R::returnType, "RETTYPE"},
                    {&R::preparer, "PREPARER"}, {&R::done, "DONE"}});
}
ReturnFields ReturnFields::Load(const std::string& library) { return From(LoadFormTable(kForm, library)); }

// The code is looked up as CODE in this form, while the status change below keeps its code in
// NEWCODE.
StatusCodeFields StatusCodeFields::From(const FieldTable& t) {
    using S = StatusCodeFields;
    return Fill<S>(t, kForm, {{&S::code, "CODE"}, {&S::meaning, "MEANING"}, {&S::finishes, "FINISHES"}});
}
StatusCodeFields StatusCodeFields::Load(const std::string& library) {
    return From(LoadFormTable(kForm, library));
}

// A form with a single field of interest still goes through Fill, which also sets the record
// length needed to open its file.
ReturnCounterFields ReturnCounterFields::From(const FieldTable& t) {
    using R = ReturnCounterFields;
    return Fill<R>(t, kForm, {{&R::last, "LASTNO"}});
}
ReturnCounterFields ReturnCounterFields::Load(const std::string& library) {
    return From(LoadFormTable(kForm, library));
}

// Account and number are looked up under the same names as in ReturnFields, but in this form's own
// table, so their offsets and lengths may differ between the two.
StatusChangeFields StatusChangeFields::From(const FieldTable& t) {
    using S = StatusChangeFields;
    return Fill<S>(t, kForm, {{&S::account, "ACCOUNT"}, {&S::number, "RETNO"}, {&S::code, "NEWCODE"}});
}
StatusChangeFields StatusChangeFields::Load(const std::string& library) {
    return From(LoadFormTable(kForm, library));
}

// EMPNO and EMPNAME, ACCOUNT and CLIENT, WORKCODE and WORKDESC are separate fields: the sheet has
// room for the texts beside the codes, and each is found on its own.
TimeSheetFields TimeSheetFields::From(const FieldTable& t) {
    using T = TimeSheetFields;
    return Fill<T>(t, kForm,
                   {{&T::employee, "EMPNO"},     {&T::employeeName, "EMPNAME"}, {&T::workDate, "WORKDATE"},
                    {&T::number, "RETNO"},       {&T::account, "ACCOUNT"},      {&T::clientName, "CLIENT"},
                    {&T::workCode, "WORKCODE"},  {&T::workDescription, "WORKDESC"}, {&T::status, "RSTATUS"},
                    {&T::hours, "HOURS"},        {&T::rate, "RATE"},            {&T::comment, "COMMENT"},
                    {&T::amount, "AMOUNT"},      {&T::billed, "BILLED"}});
}
TimeSheetFields TimeSheetFields::Load(const std::string& library) { return From(LoadFormTable(kForm, library)); }

// Several names mean something else here than in the other forms: SERVICE is bound to description
// and BILLED to addedUp, where the time sheet binds BILLED to billed. A field name therefore has
// to be read together with its form.
InvoiceFields InvoiceFields::From(const FieldTable& t) {
    using I = InvoiceFields;
    return Fill<I>(t, kForm,
                   {{&I::date, "INVDATE"},       {&I::number, "RETURN"},     {&I::account, "ACCOUNT"},
                    {&I::clientName, "CLIENT"},  {&I::description, "SERVICE"}, {&I::addedUp, "BILLED"},
                    {&I::amount, "AMOUNT"},      {&I::termsCode, "TERMS"},   {&I::termsText, "TERMSTXT"},
                    {&I::total, "TOTAL"},        {&I::reference, "REF"},     {&I::remark, "REMARK"},
                    {&I::discount, "DISCOUNT"},  {&I::charges, "CHARGES"},   {&I::taxRate, "TAXRATE"},
                    {&I::tax, "TAX"},            {&I::printed, "PRINTED"}});
}
InvoiceFields InvoiceFields::Load(const std::string& library) { return From(LoadFormTable(kForm, library)); }

// NAME and NAME2 are two fields, and the comparison in FieldNamed is of whole names, so the lookup
// of NAME cannot hit NAME2.
CompanyFields CompanyFields::From(const FieldTable& t) {
    using C = CompanyFields;
    return Fill<C>(t, kForm,
                   {{&C::name, "NAME"}, {&C::name2, "NAME2"}, {&C::city, "CITY"}, {&C::state, "STATE"},
                    {&C::zip, "ZIP"},   {&C::phone, "PHONE"}, {&C::fax, "FAX"}});
}
CompanyFields CompanyFields::Load(const std::string& library) { return From(LoadFormTable(kForm, library)); }

namespace {

// What the code of each table means, by the table's form.
const char* MeaningField(const std::string& form) {
    // Any form not named here falls through to DESCR. A further code table whose meaning field is
    // called something else needs its own line, or From throws error 53 for it.
    if (form == kTermsForm) return "TERMS";
    if (form == kStatusForm) return "MEANING";
    return "DESCR";  // RETTYPE, WORKCO
}

}  // namespace

// One struct serves several code tables, so the form is a parameter instead of a kForm constant
// and is kept in the result. The code is CODE in each of them; the name of the meaning field
// depends on the form.
CodeTableFields CodeTableFields::From(const std::string& form, const FieldTable& t) {
    CodeTableFields out;
    out.form = form;
    out.length = RecordLengthOf(t);
    out.code = FieldOf(t, form, "CODE");
    out.text = FieldOf(t, form, MeaningField(form));
    return out;
}
CodeTableFields CodeTableFields::Load(const std::string& form, const std::string& library) {
    return From(form, LoadFormTable(form, library));
}
