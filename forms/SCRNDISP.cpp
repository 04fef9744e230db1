#include "SCRNDISP.h"

#include <algorithm>

#include "TIMING.h"

namespace {

EffectPauses gPauses;
int32_t gLoops = 0;

struct Frames {
    const CellBuffer& fresh;  // rows 1..bottom as they will look
    const CellBuffer& old;    // rows 1..bottom as they looked
    int rows;
};

uint16_t CellAt(const CellBuffer& source, int row, int col) {
    size_t i = static_cast<size_t>(row - 1) * kScreenCols + static_cast<size_t>(col - 1);
    return i < source.size() ? source[i] : static_cast<uint16_t>(0x0720);
}

// Screen rectangle r1..r2, c1..c2 receives the source's cells starting at
// (sr, sc): a rectangle copy from a prepared copy to the display.
void Receive(const CellBuffer& source, int r1, int c1, int r2, int c2, int sr, int sc) {
    if (r1 > r2 || c1 > c2) return;
    CellBuffer block;
    block.reserve(static_cast<size_t>(r2 - r1 + 1) * static_cast<size_t>(c2 - c1 + 1));
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) block.push_back(CellAt(source, sr + r - r1, sc + c - c1));
    RestoreBlock(r1, c1, r2, c2, block);
}

// The same rectangle of the source, in place.
void Copy(const CellBuffer& source, int r1, int c1, int r2, int c2) {
    Receive(source, r1, c1, r2, c2, r1, c1);
}

// Pauses sleep, and a sleep lets the terminal show what was drawn so far.
void Pause(int units) {
    if (units <= 0) return;
    gPauses.units += units;
    Delay(units, gLoops);
}

void Calibrate() { gLoops = CalibrateDelay(); }

// 2: the old screen's halves slide apart while the new one opens from the
// middle.
void Doors(const Frames& f) {
    Calibrate();
    for (int d = 40; d >= 2; --d) {
        Pause(d);
        Receive(f.old, 1, 1, f.rows, d - 1, 1, 42 - d);
        Receive(f.old, 1, 82 - d, f.rows, 80, 1, 41);
        Copy(f.fresh, 1, d, f.rows, 81 - d);
    }
    Copy(f.fresh, 1, 1, f.rows, 80);
}

// 3: every fourth cell of every row, in four interleaved passes.
void Dissolve(const Frames& f) {
    for (int pass = 3; pass >= 0; --pass) {
        for (int block = 1; block <= f.rows; block += 4) {
            for (int c = 3; c >= 0; --c) {
                int row = block + c;
                if (row > f.rows) continue;
                for (int d = 1; d <= 77; d += 4) {
                    int col = d + pass + c;
                    if (col > 80) col -= 80;
                    Copy(f.fresh, row, col, row, col);
                }
            }
        }
    }
}

// 4: a rectangle growing from the image's centre.
void Explode(const Frames& f, int top, int left, int bottom, int right) {
    Calibrate();
    int cr = top + (bottom - top) / 2;
    int cc = left + (right - left) / 2;
    int pause = std::min(150 / cr, 480 / cc);
    for (int e = cc; e >= left; e -= 2) {
        int g = std::max(top, e * cr / cc);
        Copy(f.fresh, g, e, 2 * cr - g, 2 * cc - e);
        Pause(pause);
    }
    Copy(f.fresh, top, left, bottom, right);
}

// 5: the new screen pushes the old one down.
void PushDown(const Frames& f) {
    for (int c = 1; c <= f.rows - 1; ++c) {
        ScrollDown(c, 1, f.rows, 80, 1);
        Receive(f.fresh, 1, 1, c, 80, f.rows - c + 1, 1);
    }
    Copy(f.fresh, 1, 1, f.rows, 80);
}

// 6: the new screen pushes the old one right, two columns a step.
void PushRight(const Frames& f) {
    for (int c = 1; c <= 79; c += 2) {
        ScrollRight(1, c, f.rows, 80, 1);
        Receive(f.fresh, 1, 1, f.rows, c, 1, 81 - c);
    }
    Copy(f.fresh, 1, 1, f.rows, 80);
}

// 7: the new screen pushes the old one left.
void PushLeft(const Frames& f) {
    for (int c = 77; c >= 1; c -= 2) {
        ScrollLeft(1, 1, f.rows, c + 2, 1);
        Receive(f.fresh, 1, c, f.rows, 80, 1, 1);
    }
}

// 8: the new screen pushes the old one up.
void PushUp(const Frames& f) {
    for (int c = f.rows; c >= 2; --c) {
        ScrollUp(1, 1, c, 80, 1);
        Receive(f.fresh, c, 1, f.rows, 80, 1, 1);
    }
    Copy(f.fresh, 1, 1, f.rows, 80);
}

// 9: the new screen is revealed from right to left while a band of the old
// one is pushed ahead of it.
void SweepLeft(const Frames& f) {
    Calibrate();
    for (int d = 79; d >= 1; --d) {
        Receive(f.old, 1, d, f.rows, d, 1, d + 1);
        Pause(9);
        if (d > 2) {
            int k = std::clamp(81 - d, 1, 10);
            ScrollLeft(1, std::max(1, d - k), f.rows, d, 2);
        }
        Copy(f.fresh, 1, d, f.rows, d + 1);
    }
}

// 10: ten widening stripes in each band of ten columns, one tick apart.
void Blinds(const Frames& f) {
    for (int b = 0; b <= 9; ++b) {
        for (int c = 1; c <= 71; c += 10) Copy(f.fresh, 1, c, f.rows, c + b);
        WaitTicks(1);
        ++gPauses.ticks;
    }
}

// 11: the new screen slides in from the left.
void SlideIn(const Frames& f) {
    for (int b = 2; b <= 80; b += 2) {
        Receive(f.fresh, 1, 1, f.rows, b, 1, 81 - b);
    }
}

}  // namespace

void RunScreenEffect(int effect, int top, int left, int bottom, int right,
                     const CellBuffer& newRows, const CellBuffer& oldRows) {
    gPauses = EffectPauses{};
    bottom = std::clamp(bottom, 1, kMaxRows);
    top = std::clamp(top, 1, bottom);
    right = std::clamp(right, 1, kScreenCols);
    left = std::clamp(left, 1, right);
    Frames f{newRows, oldRows, bottom};
    switch (effect) {
        case 2: Doors(f); break;
        case 3: Dissolve(f); break;
        case 4: Explode(f, top, left, bottom, right); break;
        case 5: PushDown(f); break;
        case 6: PushRight(f); break;
        case 7: PushLeft(f); break;
        case 8: PushUp(f); break;
        case 9: SweepLeft(f); break;
        case 10: Blinds(f); break;
        case 11: SlideIn(f); break;
        default: Copy(newRows, 1, 1, bottom, 80); break;
    }
}

EffectPauses LastEffectPauses() { return gPauses; }
