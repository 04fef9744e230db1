// A form of one field on a blank record, for the tests of storing and
// loading a single value.
#pragma once
#include <string>

#include "FIELDVAL.h"
#include "FORMFIXTURE.h"

struct OneField {
    TestForm form;
    int index = 0;
    int error = 99;
    explicit OneField(const FieldDef& def) {
        index = form.Add(def);
        form.BlankRecord();
    }
    // Stores text padded to the field's width, as value texts always are.
    void Store(const std::string& text) {
        form.Text(index) = text;
        size_t width = static_cast<size_t>(DisplayWidth(form.table[index]));
        if (form.Text(index).size() < width) form.Text(index).resize(width, ' ');
        StoreField(index, form.strings, form.table, error);
    }
    // The field's bytes in the record.
    std::string Stored() {
        const FieldInfo& f = form.table[index];
        return form.Buffer().substr(static_cast<size_t>(f.Position - 1), static_cast<size_t>(f.StoreLength));
    }
    double Number() {
        bool blank = false;
        return StoredNumber(form.table[index], form.Buffer(), blank);
    }
    // The value text LoadFields gives back, the shown text kept.
    std::string Loaded() {
        std::string shown = form.Text(index);
        form.Text(index).clear();
        LoadFields(index, index, form.strings, form.table);
        std::string loaded = form.Text(index);
        form.Text(index) = shown;
        return loaded;
    }
};
