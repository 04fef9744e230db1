// Transition effects of the screen library: the prepared new screen is moved
// onto the display in a pattern (doors, dissolve, explode, pushes, sweep,
// blinds, slide).
#pragma once
#include "SCREEN.h"

// Effect codes 2..11.  newRows and oldRows hold screen rows 1 .. bottom, 80
// cells each: newRows as the screen will look once the image is drawn over
// it, oldRows as it looks now.  top, left, bottom, right are the image's
// rectangle.  Other codes draw newRows at once.
void RunScreenEffect(int effect, int top, int left, int bottom, int right,
                     const CellBuffer& newRows, const CellBuffer& oldRows);

// What the last effect waited: pause units (about 1.25 ms each, calibrated
// once per effect) and whole clock ticks.
struct EffectPauses {
    long units = 0;
    int ticks = 0;
};
EffectPauses LastEffectPauses();
