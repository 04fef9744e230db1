#include "SNAPDRAW.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

#include "CP437.h"

namespace {

// The 16 colours of the colour text modes, 0xRRGGBB.
constexpr unsigned kPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Line thickness, and the distance of the two strokes of a double line
// from the middle of the cell.
constexpr int kThick = 2;
constexpr int kGap = 2;

void SetColour(cairo_t* cr, int index) {
    unsigned rgb = kPalette[index & 15];
    cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0,
                         (rgb & 255) / 255.0);
}

void Fill(cairo_t* cr, double x, double y, double w, double h) {
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

// ---- Line characters 0xB3-0xDA ----------------------------------------------
//
// Each has four arms (up, down, left, right), each none (0), single (1) or
// double (2).  A single arm is one stroke along the middle of the cell; a
// double arm two strokes kGap away on either side.  Where strokes meet,
// each ends on the stroke it meets (or goes through to the far edge), so
// that corners are square and double lines keep their inner and outer
// corners.

struct Arms {
    int up, down, left, right;
};

constexpr Arms kLines[0xDA - 0xB3 + 1] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0},  // B3 B4 B5 B6
    {0, 2, 1, 0}, {0, 1, 2, 0}, {2, 2, 2, 0}, {2, 2, 0, 0},  // B7 B8 B9 BA
    {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0},  // BB BC BD BE
    {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1},  // BF C0 C1 C2
    {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2},  // C3 C4 C5 C6
    {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2},  // C7 C8 C9 CA
    {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2},  // CB CC CD CE
    {1, 0, 2, 2}, {2, 0, 1, 1}, {0, 1, 2, 2}, {0, 2, 1, 1},  // CF D0 D1 D2
    {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 0, 1},  // D3 D4 D5 D6
    {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},  // D7 D8 D9 DA
};

// Where a stroke ends: on the stroke at offset `at` from the middle (its far
// side included), or through to the opposite edge.
struct End {
    bool through;
    int at;  // -kGap, 0 or +kGap
};
constexpr End kThrough{true, 0};
constexpr End At(int offset) { return End{false, offset}; }

// The ends of the strokes of one arm.  `along` is the arm, `back` the arm
// opposite it, `lo` and `hi` the arms across it (left and right for a
// vertical arm, up and down for a horizontal one).  The two strokes of a
// double arm are the one on the lo side and the one on the hi side.
// `nearSign` is -1 when the arm comes from the lo edge, +1 from the hi edge
// (up and left: -1).
struct ArmEnds {
    End single, loStroke, hiStroke;
};

ArmEnds EndsOf(int along, int back, int lo, int hi, int nearSign) {
    ArmEnds e{kThrough, kThrough, kThrough};
    int across = lo > hi ? lo : hi;
    if (along == 1) {
        if (back == 1)
            e.single = kThrough;
        else if (across == 2)
            // Across a continuous double line the stroke stops at the nearer
            // of its strokes; at a corner it reaches the farther one.
            e.single = At((lo == 2 && hi == 2 ? 1 : -1) * nearSign * kGap);
        else
            e.single = At(0);
        return e;
    }
    if (across != 2) {
        e.loStroke = e.hiStroke = back == 2 ? kThrough : At(0);
        return e;
    }
    // Double meeting double: each stroke turns into the stroke of the arm on
    // its own side (an inner corner), else runs on through, else meets the
    // arm on the other side at its far stroke (an outer corner).
    auto stroke = [&](int ownSide, int otherSide) {
        if (ownSide == 2) return At(nearSign * kGap);
        if (back == 2) return kThrough;
        if (otherSide == 2) return At(-nearSign * kGap);
        return At(0);
    };
    e.loStroke = stroke(lo, hi);
    e.hiStroke = stroke(hi, lo);
    return e;
}

// A stroke along an arm, in cell coordinates: `fromLo` for an arm from the
// top or left edge.  pos is the stroke's offset across, length the cell's
// size along the arm.
void Stroke(cairo_t* cr, double x0, double y0, bool vertical, bool fromLo, int pos, End end) {
    const int length = vertical ? kCellHeight : kCellWidth;
    const int middleAlong = length / 2;
    const int middleAcross = (vertical ? kCellWidth : kCellHeight) / 2;
    int a0 = 0, a1 = length;
    if (!end.through) {
        if (fromLo)
            a1 = middleAlong + end.at + kThick / 2;
        else
            a0 = middleAlong + end.at - kThick / 2;
    }
    int c0 = middleAcross + pos - kThick / 2;
    if (vertical)
        Fill(cr, x0 + c0, y0 + a0, kThick, a1 - a0);
    else
        Fill(cr, x0 + a0, y0 + c0, a1 - a0, kThick);
}

void DrawArm(cairo_t* cr, double x0, double y0, bool vertical, bool fromLo, int weight,
             const ArmEnds& e) {
    if (weight == 1) {
        Stroke(cr, x0, y0, vertical, fromLo, 0, e.single);
    } else if (weight == 2) {
        Stroke(cr, x0, y0, vertical, fromLo, -kGap, e.loStroke);
        Stroke(cr, x0, y0, vertical, fromLo, kGap, e.hiStroke);
    }
}

void DrawLines(cairo_t* cr, double x0, double y0, const Arms& a) {
    DrawArm(cr, x0, y0, true, true, a.up, EndsOf(a.up, a.down, a.left, a.right, -1));
    DrawArm(cr, x0, y0, true, false, a.down, EndsOf(a.down, a.up, a.left, a.right, 1));
    DrawArm(cr, x0, y0, false, true, a.left, EndsOf(a.left, a.right, a.up, a.down, -1));
    DrawArm(cr, x0, y0, false, false, a.right, EndsOf(a.right, a.left, a.up, a.down, 1));
}

// ---- Shades 0xB0-0xB2 and blocks 0xDB-0xDF ------------------------------------

// A shade sets 1, 2 or 3 pixels of every 2 x 2, counted from the picture's
// corner so that neighbouring cells continue the pattern.
void DrawShade(cairo_t* cr, double x0, double y0, int level) {
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x) {
            int px = static_cast<int>(x0) + x, py = static_cast<int>(y0) + y;
            bool on = level == 1   ? (px % 2 == 0 && py % 2 == 0)
                      : level == 2 ? (px + py) % 2 == 0
                                   : !(px % 2 == 1 && py % 2 == 1);
            if (on) cairo_rectangle(cr, px, py, 1, 1);
        }
    cairo_fill(cr);
}

// Draws the drawn characters; false for a character the font draws.
bool DrawShape(cairo_t* cr, double x0, double y0, uint8_t code) {
    const int w = kCellWidth, h = kCellHeight;
    switch (code) {
        case 0xB0: DrawShade(cr, x0, y0, 1); return true;
        case 0xB1: DrawShade(cr, x0, y0, 2); return true;
        case 0xB2: DrawShade(cr, x0, y0, 3); return true;
        case 0xDB: Fill(cr, x0, y0, w, h); return true;
        case 0xDC: Fill(cr, x0, y0 + h / 2, w, h - h / 2); return true;
        case 0xDD: Fill(cr, x0, y0, w / 2, h); return true;
        case 0xDE: Fill(cr, x0 + w / 2, y0, w - w / 2, h); return true;
        case 0xDF: Fill(cr, x0, y0, w, h / 2); return true;
        default: break;
    }
    if (code >= 0xB3 && code <= 0xDA) {
        DrawLines(cr, x0, y0, kLines[code - 0xB3]);
        return true;
    }
    return false;
}

// ---- The font -------------------------------------------------------------------

struct Font {
    FT_Face face = nullptr;
    cairo_font_face_t* cairoFace = nullptr;
    double size = 0;
};

// The font stays loaded for the rest of the run.
bool LoadFont(const std::string& file, Font& font, std::string& error) {
    static FT_Library library = nullptr;
    if (library == nullptr && FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        error = "the font library could not be started";
        return false;
    }
    if (FT_New_Face(library, file.c_str(), 0, &font.face) != 0) {
        error = "the font " + file + " could not be read";
        return false;
    }
    // The size at which one advance is exactly one cell wide.
    if (FT_Load_Char(font.face, 'M', FT_LOAD_NO_SCALE) != 0 ||
        font.face->glyph->advance.x <= 0 || !FT_IS_FIXED_WIDTH(font.face)) {
        error = "the font " + file + " is not a monospaced font";
        return false;
    }
    font.size = static_cast<double>(kCellWidth) * font.face->units_per_EM /
                static_cast<double>(font.face->glyph->advance.x);
    font.cairoFace = cairo_ft_font_face_create_for_ft_face(font.face, 0);
    return cairo_font_face_status(font.cairoFace) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool WriteSnapshotPng(const Snapshot& snap, const DrawOptions& options, const std::string& path,
                      std::string& error) {
    static Font font;
    if (font.cairoFace == nullptr && !LoadFont(options.fontFile, font, error)) return false;

    int first = options.firstRow, last = options.lastRow == 0 ? snap.rows : options.lastRow;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, Snapshot::kCols * kCellWidth,
                                   (last - first + 1) * kCellHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_font_face(cr, font.cairoFace);
    cairo_set_font_size(cr, font.size);
    cairo_font_options_t* fontOptions = cairo_font_options_create();
    cairo_font_options_set_antialias(fontOptions, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, fontOptions);
    cairo_font_options_destroy(fontOptions);
    cairo_font_extents_t extents;
    cairo_font_extents(cr, &extents);
    double baseline =
        std::round((kCellHeight - (extents.ascent + extents.descent)) / 2 + extents.ascent);

    for (int r = first; r <= last; ++r) {
        double y0 = (r - first) * kCellHeight;
        for (int c = 0; c < Snapshot::kCols; ++c) {
            double x0 = c * kCellWidth;
            uint8_t code = snap.ch[r - 1][c], attr = snap.attr[r - 1][c];
            int background = (attr >> 4) & 7;
            if (attr & 0x80) background += 8;
            SetColour(cr, background);
            Fill(cr, x0, y0, kCellWidth, kCellHeight);
            SetColour(cr, attr & 15);
            if (code == 0 || code == ' ' || code == 0xFF || DrawShape(cr, x0, y0, code)) continue;
            cairo_glyph_t glyph{FT_Get_Char_Index(font.face, Cp437ToUnicode(code)), x0,
                                y0 + baseline};
            if (glyph.index != 0) cairo_show_glyphs(cr, &glyph, 1);
        }
    }
    if (options.cursor && snap.cursorVisible && snap.cursorRow >= first &&
        snap.cursorRow <= last && snap.cursorCol >= 1 && snap.cursorCol <= Snapshot::kCols) {
        SetColour(cr, snap.attr[snap.cursorRow - 1][snap.cursorCol - 1] & 15);
        Fill(cr, (snap.cursorCol - 1) * kCellWidth, (snap.cursorRow - first + 1) * kCellHeight - 3,
             kCellWidth, 2);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = "could not write " + path + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}
