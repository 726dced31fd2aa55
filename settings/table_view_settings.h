// How the user set up the contact table, remembered next to the database
// path in the same store (settings_store.h): the font (value Font), grid
// lines (GridLines), alternating row colours (AlternatingRows), and the
// column widths and order made by dragging the headings (ColumnWidths,
// ColumnOrder).
//
// A value that is missing or that this program would not have written (of
// another type, a list of the wrong length, a number out of range) reads as
// nothing stored: the table then keeps its layout. Reading and writing fail
// as the path does, with the value's own name.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace settings {

// The font as QFont::toString() writes it; nothing when no text is stored.
std::optional<QString> ReadTableFont();
void WriteTableFont(const QString& font);

std::optional<bool> ReadGridLines();
void WriteGridLines(bool on);

std::optional<bool> ReadAlternatingRows();
void WriteAlternatingRows(bool on);

// Widths in pixels, by logical column; and for each place on screen from the
// left, the logical column shown there. Each `count` long when stored so;
// empty otherwise.
std::vector<int> ReadColumnWidths(int count);
std::vector<int> ReadColumnOrder(int count);
void WriteColumns(const std::vector<int>& widths, const std::vector<int>& order);
// Back to the layout's columns: both values removed.
void ForgetColumns();

}  // namespace settings
