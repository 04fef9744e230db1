// The layout writer: the ".AFF" field layout of a data form (its fields from
// the record's second byte on; the first byte is the record's status byte)
// or of a criteria form (all its fields), with linked forms and their field
// numbers filled in.
//
// A layout is a memory image of 40-byte records: record 0 holds the field
// count and the record length, records 1..n are the first 40 bytes of the
// fields' form records (LinkField in bytes 20-21, Indexed in 22-23), with
// NameText and ListChoice fields listed as Text, the type their stored
// bytes have for the report program.
#include <cstring>
#include <string>

#include "DESIGN.h"
#include "FORMTYPES.h"

namespace {

constexpr size_t kLayoutRecord = 40;

const FormSource* FindForm(const Sources& sources, const std::string& name) {
    for (const FormSource& f : sources.forms)
        if (f.Name() == name) return &f;
    return nullptr;
}

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::vector<const FieldSource*> LayoutFields(const FormSource& form) {
    std::vector<const FieldSource*> fields;
    bool skipStatus = form.data;
    for (const PageSource& page : form.pages)
        for (const FieldSource& f : page.fields) {
            if (skipStatus) {
                skipStatus = false;
                continue;
            }
            if (f.type == FieldTypes::Button) continue;
            fields.push_back(&f);
        }
    return fields;
}

void ResolveLinks(Sources& sources, Diagnostics& d) {
    for (FormSource& form : sources.forms)
        for (PageSource& page : form.pages)
            for (FieldSource& f : page.fields) {
                if (f.linkForm.empty()) continue;
                const FormSource* linked = FindForm(sources, f.linkForm);
                if (linked && !linked->data) linked = nullptr;
                std::vector<const FieldSource*> fields;
                if (linked) fields = LayoutFields(*linked);
                if (AllDigits(f.linkField)) {
                    f.linkNumber = std::stoi(f.linkField.substr(0, 6));
                    if (linked && (f.linkNumber < 1 || f.linkNumber > static_cast<int>(fields.size())))
                        d.Error(f.file, f.linkLine, f.linkCol, "form " + f.linkForm + " has no field number " + f.linkField);
                    continue;
                }
                if (!linked) {
                    d.Error(f.file, f.linkLine, f.linkCol,
                            "linked form " + f.linkForm + " is not a data form of this library (give the field's number)");
                    continue;
                }
                const FieldSource* target = nullptr;
                for (size_t i = 0; i < fields.size(); ++i)
                    if (fields[i]->name == f.linkField) {
                        target = fields[i];
                        f.linkNumber = static_cast<int>(i) + 1;
                    }
                if (!target) {
                    d.Error(f.file, f.linkLine, f.linkCol, "form " + f.linkForm + " has no field " + f.linkField);
                } else if (f.type == FieldTypes::Indirect && target->type != f.asType) {
                    d.Error(f.file, f.linkLine, f.linkCol,
                            "field " + f.name + " behaves as " + TypeName(f.asType) + " but " + f.linkForm + "." +
                                f.linkField + " is " + TypeName(target->type));
                }
            }
}

std::string EncodeLayout(const FormSource& form) {
    std::vector<const FieldSource*> fields = LayoutFields(form);
    std::string image(kLayoutRecord, '\0');
    int16_t count = static_cast<int16_t>(fields.size()), length = static_cast<int16_t>(form.recordLength);
    std::memcpy(image.data(), &count, 2);
    std::memcpy(image.data() + 2, &length, 2);
    for (const FieldSource* f : fields) {
        PageSource one;
        one.fields.push_back(*f);
        // The form record as the form library stores it, cut to 40 bytes.
        std::string record = EncodeForm(one, false, 0).substr(64, kLayoutRecord);
        std::memset(record.data() + 34, 0, 2);  // LinkSet: filled in by the reader
        // The report program knows text by the types it prints; a name or a
        // choice from a list is stored as plain text and is listed as Text.
        if (f->type == FieldTypes::NameText || f->type == FieldTypes::ListChoice) {
            int16_t text = FieldTypes::Text;
            std::memcpy(record.data() + 10, &text, 2);
        }
        image += record;
    }
    return MemoryImage(image);
}
