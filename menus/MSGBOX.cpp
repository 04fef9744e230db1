// The message box.
#include "MSGBOX.h"

#include <algorithm>

#include "SCREEN.h"

namespace {

constexpr int kShadowAttr = 8;

// What the removing call needs: the rows saved under the box.
bool shown = false;
int savedTop = 0;
int savedLast = 0;
CellBuffer saved;

void Remove() {
    if (!shown) return;
    RestoreBlock(savedTop, 1, savedLast, kScreenCols, saved);
    CellBuffer().swap(saved);
    shown = false;
}

std::string Border(char left, char fill, char right, int inner) {
    std::string s(1, left);
    s.append(inner, fill);
    s += right;
    return s;
}

}  // namespace

std::vector<std::string> WrapMessage(std::string_view text, int width) {
    std::vector<std::string> lines;
    width = std::max(width, 1);
    const int len = static_cast<int>(text.size());
    auto at = [&](int pos) { return text[pos - 1]; };  // positions from 1
    int p = 1;
    while (static_cast<int>(lines.size()) < kMessageLines) {
        while (p <= len && at(p) == ' ') ++p;
        if (p > len) break;
        int end = p + width;  // the first position that does not fit
        int next = len + 1;
        if (end <= len) {
            int e = end;
            while (e > p && at(e) != ' ') --e;
            if (e > p) {
                end = e;  // break at the blank, which is dropped
                next = e + 1;
            } else {
                next = end;  // one word wider than the box: cut it
            }
        } else {
            end = len + 1;
        }
        lines.emplace_back(text.substr(p - 1, end - p));
        p = next;
    }
    if (lines.empty()) lines.emplace_back();
    return lines;
}

void MessageBox(const std::string& text, int Width, const DisplayConfig& config) {
    if (text.empty()) {
        Remove();
        return;
    }
    Remove();
    // The widest box that still starts on column 1.
    const int width = std::clamp(Width, 1, kScreenCols - 5);
    const std::vector<std::string> lines = WrapMessage(text, width);
    const int n = static_cast<int>(lines.size());
    const int rows = ScreenRows();
    const int top = CursorRow();
    const int boxWidth = width + 4;
    const int left = 40 - boxWidth / 2;

    // Everything drawn lies on rows top .. top + n + 2; the last of them may
    // be below the screen.
    savedTop = top;
    savedLast = std::min(top + n + 1, rows - 1) + 1;
    savedLast = std::max(savedLast, top);
    SaveBlock(savedTop, 1, savedLast, kScreenCols, saved);
    shown = true;

    PrintAt(Border('\xC9', '\xCD', '\xBB', width + 2), top, left, config.BoxColor);
    const std::string middle = Border('\xBA', ' ', '\xBA', width + 2);
    for (int k = 1; k <= n; ++k) {
        PrintAt(middle, top + k, left, config.BoxColor);
        PrintAt(lines[k - 1], top + k, left + 2, config.ItemColor);
    }
    PrintAt(Border('\xC8', '\xCD', '\xBC', width + 2), top + n + 1, left, config.BoxColor);
    PaintBlock(top + 1, left + boxWidth, top + n + 1, left + boxWidth + 1, kShadowAttr);
    PaintBlock(top + n + 2, left + 2, top + n + 2, left + boxWidth + 1, kShadowAttr);
}
