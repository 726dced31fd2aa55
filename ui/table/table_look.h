// How the contact table looks as the user set it up: its font and row
// height, grid lines, alternating row colours, and the widths and order of
// its columns; and reading that back from the settings at start-up.
#pragma once

#include <QFont>
#include <QString>
#include <optional>
#include <vector>

namespace ui {

class StringGrid;

// The cell height for a font: 24 px for the window's own table font, and as
// much more or less as another font's lines are taller or shorter.
int CellHeightFor(const QFont& font, const QFont& layoutFont);

// Sets the table's font and the cell height that goes with it.
void SetTableFont(StringGrid* grid, const QFont& font, const QFont& layoutFont);

// The font a stored text describes; nothing when it describes none, or one
// too small or too large to make a row of.
std::optional<QFont> FontFromText(const QString& text);

// Widths of the logical columns, and the logical column at each place from
// the left.
std::vector<int> ColumnWidths(const StringGrid& grid);
std::vector<int> ColumnOrder(const StringGrid& grid);

// Lets the user drag the data columns wider or narrower; the number column
// keeps its width.
void MakeColumnsResizable(StringGrid* grid);

// Puts back the remembered font, grid lines, row colours and columns over
// the layout's. A value that is missing or bad leaves the layout's; so does
// a store that cannot be read, which the read of the database path reports.
void ApplyRememberedLook(StringGrid* grid, const QFont& layoutFont);

}  // namespace ui
