// The drawing half of the PDF printing (ESCPPDF): a module of its own,
// loaded the first time a print job is rendered, so that cairo, fontconfig
// and the libraries they bring are loaded only by a program that prints to
// a pdf: destination.  Its one entry point VoskDrawPdfPages draws every page
// of a printer stream (the caller has checked the page count) into PDF
// bytes, one PDF page per printed page; pdf stays empty for a stream that
// prints no page.  False, with the reason, when cairo fails.
//
// Characters are drawn in runs of neighbouring columns of one weight (the
// text of a PDF reads back as words); overprinted characters are drawn over
// each other as on the paper.
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "CP437.h"
#include "ESCP.h"

namespace {

constexpr double kPointsPerInch = 72;
constexpr double kPageWidth = 8.5 * kPointsPerInch;
constexpr double kColumnWidth = kPointsPerInch / 10;  // ten characters an inch
constexpr double kLeftMargin = (kPageWidth - kEscpColumns * kColumnWidth) / 2;
constexpr double kLinePitch = kPointsPerInch / 6;
constexpr const char* kFontFamily = "DejaVu Sans Mono";

void SetText(std::string* errorText, const std::string& text) {
    if (errorText != nullptr) *errorText = text;
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Draws pages on a PDF surface made when the first page comes.
class PdfPages {
public:
    explicit PdfPages(std::string& pdf) : pdf_(pdf) {}
    ~PdfPages() {
        if (cr_ != nullptr) cairo_destroy(cr_);
        if (surface_ != nullptr) cairo_surface_destroy(surface_);
    }

    bool Page(const EscpPage& page) {
        const double height = page.lines * kLinePitch;
        if (surface_ == nullptr) {
            surface_ = cairo_pdf_surface_create_for_stream(AppendBytes, &pdf_, kPageWidth, height);
            cr_ = cairo_create(surface_);
            if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) return false;
            SetUpFont();
        } else {
            cairo_pdf_surface_set_size(surface_, kPageWidth, height);
        }
        Draw(page);
        cairo_show_page(cr_);
        return cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
    }

    // Completes the document; false with the reason when cairo failed.
    bool Finish(std::string* errorText) {
        if (surface_ == nullptr) return true;
        cairo_status_t status = cairo_status(cr_);
        cairo_destroy(cr_);
        cr_ = nullptr;
        cairo_surface_finish(surface_);
        if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface_);
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        // Nothing of cairo or of the font lookup lives between jobs: their
        // caches are let go (the next job loads the font configuration
        // again, a small cost next to printing).
        cairo_debug_reset_static_data();
        FcFini();
        if (status != CAIRO_STATUS_SUCCESS) {
            SetText(errorText, std::string("cannot make the PDF: ") + cairo_status_to_string(status));
            return false;
        }
        return true;
    }

    bool Started() const { return surface_ != nullptr; }

private:
    // The font size at which one character is one column wide, and where
    // the baseline sits in a line.
    void SetUpFont() {
        cairo_select_font_face(cr_, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, 10);
        cairo_text_extents_t m;
        cairo_text_extents(cr_, "M", &m);
        fontSize_ = m.x_advance > 0 ? 10 * kColumnWidth / m.x_advance : 12;
        cairo_set_font_size(cr_, fontSize_);
        cairo_font_extents_t f;
        cairo_font_extents(cr_, &f);
        baseline_ = (kLinePitch - (f.ascent + f.descent)) / 2 + f.ascent;
    }

    void Weight(bool bold) {
        cairo_select_font_face(cr_, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, fontSize_);
    }

    void Draw(const EscpPage& page) {
        std::vector<EscpGlyph> glyphs = page.glyphs;
        std::stable_sort(glyphs.begin(), glyphs.end(), [](const EscpGlyph& a, const EscpGlyph& b) {
            return a.line != b.line ? a.line < b.line : a.column < b.column;
        });
        cairo_set_source_rgb(cr_, 0, 0, 0);
        size_t i = 0;
        while (i < glyphs.size()) {
            const EscpGlyph& first = glyphs[i];
            std::string run;
            size_t j = i;
            int column = first.column;
            while (j < glyphs.size() && glyphs[j].line == first.line && glyphs[j].column == column &&
                   glyphs[j].bold == first.bold) {
                AppendUtf8(run, Cp437ToUnicode(glyphs[j].code));
                ++column;
                ++j;
            }
            Weight(first.bold);
            cairo_move_to(cr_, kLeftMargin + first.column * kColumnWidth,
                          first.line * kLinePitch + baseline_);
            cairo_show_text(cr_, run.c_str());
            i = j;
        }
    }

    std::string& pdf_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    double fontSize_ = 12;
    double baseline_ = 9;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) bool VoskDrawPdfPages(const char* stream, size_t length,
                                                                       std::string* pdf, std::string* errorText) {
    pdf->clear();
    PdfPages pages(*pdf);
    bool drawn = true;
    ReadEscpPages(std::string_view(stream, length), [&](const EscpPage& page) { return drawn = pages.Page(page); });
    const bool finished = pages.Finish(errorText);
    if (!drawn && finished) SetText(errorText, "cannot draw the printed page");
    return drawn && finished;
}
