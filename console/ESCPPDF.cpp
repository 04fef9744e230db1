// Printed pages as PDF files.
//
// The stream is read page by page (ESCP) and each page drawn with cairo at
// once, so a long job never holds more than one page of characters.  The
// PDF is made in memory and then written to a new file opened exclusively,
// so a job never overwrites another and a failed job leaves no half file.
// Characters are drawn in runs of neighbouring columns of one weight (the
// text of a PDF reads back as words); overprinted characters are drawn
// over each other as on the paper.
#include "ESCPPDF.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <dirent.h>
#include <fontconfig/fontconfig.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CP437.h"
#include "ESCP.h"
#include "SETTINGS.h"
#include "TIMING.h"

namespace {

constexpr double kPointsPerInch = 72;
constexpr double kPageWidth = 8.5 * kPointsPerInch;
constexpr double kColumnWidth = kPointsPerInch / 10;  // ten characters an inch
constexpr double kLeftMargin = (kPageWidth - kEscpColumns * kColumnWidth) / 2;
constexpr double kLinePitch = kPointsPerInch / 6;
constexpr const char* kFontFamily = "DejaVu Sans Mono";
constexpr const char* kDefaultPrefix = "PRINT";
// Tries at a free job number when another program takes one at the same time.
constexpr int kNameTries = 100;

std::string gPrefix = kDefaultPrefix;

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

// Writes bytes into a new file; 0, or the errno of the failure (EEXIST when
// the name is taken).  A failed write leaves no file behind.
int WriteNewFile(const std::string& path, const std::string& bytes) {
    int fd;
    do {
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    size_t done = 0;
    int err = 0;
    while (done < bytes.size()) {
        ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            err = w < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(w);
    }
    if (err == 0 && fsync(fd) != 0 && errno != EINVAL) err = errno;
    if (close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err != 0) unlink(path.c_str());
    return err;
}

bool WriteNewFile(const std::string& path, const std::string& bytes, std::string* errorText) {
    const int err = WriteNewFile(path, bytes);
    if (err != 0) SetText(errorText, "cannot write " + path + ": " + std::strerror(err));
    return err == 0;
}

std::string CleanPrefix(std::string_view prefix) {
    std::string out;
    for (char c : prefix) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_')
            out += c;
    }
    return out.empty() ? std::string(kDefaultPrefix) : out;
}

// The job number of a file named PREFIX-YYYY-MM-DD-HHMM-NNNN.pdf, else 0.
long JobNumberOf(const std::string& name, const std::string& prefix) {
    const std::string head = prefix + "-";
    constexpr std::string_view tail = ".pdf";
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return 0;
    const std::string stem = name.substr(0, name.size() - tail.size());
    const size_t dash = stem.rfind('-');
    if (dash == std::string::npos || dash < head.size()) return 0;
    const std::string digits = stem.substr(dash + 1);
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stol(digits);
}

long HighestJobNumber(const std::string& folder, const std::string& prefix) {
    long highest = 0;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return 0;
    while (dirent* e = readdir(dir)) highest = std::max(highest, JobNumberOf(e->d_name, prefix));
    closedir(dir);
    return highest;
}

// "YYYY-MM-DD-HHMM" of now, date and time taken from one moment.
std::string JobStamp() {
    std::string date, time;
    do {
        date = DateText();
        time = TimeText();
    } while (DateText() != date);
    if (date.size() < 10 || time.size() < 5) return "0000-00-00-0000";
    return date.substr(6, 4) + "-" + date.substr(0, 2) + "-" + date.substr(3, 2) + "-" + time.substr(0, 2) +
           time.substr(3, 2);
}

std::string JobName(const std::string& prefix, const std::string& stamp, long job) {
    char number[24];
    std::snprintf(number, sizeof number, "%04ld", job);
    return prefix + "-" + stamp + "-" + number + ".pdf";
}

bool EnsureFolder(const std::string& folder, std::string* errorText) {
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        SetText(errorText, folder + " is not a folder");
        return false;
    }
    if (mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) return true;
    SetText(errorText, "cannot make the folder " + folder + ": " + std::strerror(errno));
    return false;
}

// Renders the stream into PDF bytes; pdf stays empty for a stream that
// prints no page.
bool RenderToBytes(std::string_view stream, std::string& pdf, std::string* errorText) {
    pdf.clear();
    // A first reading counts the pages, so a job too long is refused before
    // any page is drawn.
    int count = 0;
    ReadEscpPages(stream, [&](const EscpPage&) { return ++count <= kMaxPdfPages; });
    if (count > kMaxPdfPages) {
        SetText(errorText, "the print job has more than " + std::to_string(kMaxPdfPages) + " pages");
        return false;
    }
    PdfPages pages(pdf);
    bool drawn = true;
    ReadEscpPages(stream, [&](const EscpPage& page) { return drawn = pages.Page(page); });
    const bool finished = pages.Finish(errorText);
    if (!drawn && finished) SetText(errorText, "cannot draw the printed page");
    return drawn && finished;
}

bool RenderJob(const std::string& stream, const std::string& folder, std::string* errorText) {
    std::string pdf;
    if (!RenderToBytes(stream, pdf, errorText)) return false;
    if (pdf.empty()) return true;  // nothing printed
    if (!EnsureFolder(folder, errorText)) return false;
    const std::string stamp = JobStamp();
    long job = HighestJobNumber(folder, gPrefix) + 1;
    for (int attempt = 0; attempt < kNameTries; ++attempt, ++job) {
        const std::string path = folder + "/" + JobName(gPrefix, stamp, job);
        const int err = WriteNewFile(path, pdf);
        if (err == 0) return true;
        if (err != EEXIST) {
            SetText(errorText, "cannot write " + path + ": " + std::strerror(err));
            return false;
        }
    }
    SetText(errorText, "no free job file name in " + folder);
    return false;
}

}  // namespace

void RegisterPdfPrinting(std::string_view prefix) {
    gPrefix = CleanPrefix(prefix);
    SetPdfRenderer(RenderJob);
}

bool RenderEscpToPdf(std::string_view stream, const std::string& path, std::string* errorText) {
    std::string pdf;
    if (!RenderToBytes(stream, pdf, errorText)) return false;
    if (pdf.empty()) return true;
    return WriteNewFile(path, pdf, errorText);
}

std::string NextPdfJobName(const std::string& folder, std::string_view prefix) {
    const std::string clean = CleanPrefix(prefix);
    return JobName(clean, JobStamp(), HighestJobNumber(folder, clean) + 1);
}
