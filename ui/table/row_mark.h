// A row of the contact table marked for a moment: a frame in the highlight
// colour over it, so that the eye finds a row the program just put there
// (an added contact) without the selection or the current cell moving.
#pragma once

namespace ui {

class StringGrid;

inline constexpr int kRowMarkMs = 2000;

// Marks grid row `row` (1 or more) where the table shows it now; the mark
// goes after `milliseconds`, or at once when the table scrolls. A new mark
// takes the place of an earlier one.
void MarkRow(StringGrid* grid, int row, int milliseconds = kRowMarkMs);

}  // namespace ui
