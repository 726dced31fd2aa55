/*
 * Measures fonts to set row heights, reads the header's sections out as widths and order, and puts
 * a remembered look back on the grid. Column numbers are logical ones: column 0 is the number
 * column, which has to stand first and whose width is left alone. Widths are indexed by column and
 * order by place from the left, both when read from the header and when applied to it.
 */
#include "ui/table/table_look.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <algorithm>

#include "settings/settings_store.h"
#include "settings/table_view_settings.h"
#include "ui/table/string_grid.h"

namespace ui {
namespace {

// Lines of a font outside these pixel heights make no usable row.
constexpr int kLowestLine = 4;
constexpr int kHighestLine = 400;

// The remembered columns, when both values are there and the number column
// stands first.
void ApplyRememberedColumns(StringGrid* grid) {
    const std::vector<int> widths = settings::ReadColumnWidths(StringGrid::kColumnCount);
    const std::vector<int> order = settings::ReadColumnOrder(StringGrid::kColumnCount);
    if (widths.empty() || order.empty() || order.front() != 0) return;
    QHeaderView* columns = grid->horizontalHeader();
    // Places fill from the left, and each column's place is looked up afresh because a move shifts
    // the sections between. With order 0, 2, 1, column 2 moves from place 2 to 1 and pushes column
    // 1 to place 2, where the last step finds it.
    for (int place = 0; place < StringGrid::kColumnCount; ++place) {
        const int column = order[static_cast<std::size_t>(place)];
        columns->moveSection(columns->visualIndex(column), place);
    }
    for (int column = 1; column < StringGrid::kColumnCount; ++column) {
        columns->resizeSection(column, widths[static_cast<std::size_t>(column)]);
    }
}

}  // namespace

// A layout font with 16 px lines leaves a margin of 8, so a font with 20 px lines gets 28. With
// layout lines of 30 px the margin is -6, and the maximum keeps the cell at 20 rather than 14.
int CellHeightFor(const QFont& font, const QFont& layoutFont) {
    constexpr int kLayoutCellHeight = 24;
    const int line = QFontMetrics(font).height();
    const int margin = kLayoutCellHeight - QFontMetrics(layoutFont).height();
    return std::max(line + margin, line);
}

void SetTableFont(StringGrid* grid, const QFont& font, const QFont& layoutFont) {
    grid->setFont(font);
    grid->SetCellHeight(CellHeightFor(font, layoutFont));
}

std::optional<QFont> FontFromText(const QString& text) {
    QFont font;
    // `font` begins as the application's default, so a text that fails to parse has to leave here,
    // or the default would pass for a stored font.
    if (text.trimmed().isEmpty() || !font.fromString(text)) return std::nullopt;
    if (font.family().trimmed().isEmpty()) return std::nullopt;
    const int line = QFontMetrics(font).height();
    if (line < kLowestLine || line > kHighestLine) return std::nullopt;
    return font;
}

std::vector<int> ColumnWidths(const StringGrid& grid) {
    std::vector<int> widths;
    for (int column = 0; column < StringGrid::kColumnCount; ++column) {
        widths.push_back(grid.horizontalHeader()->sectionSize(column));
    }
    return widths;
}

std::vector<int> ColumnOrder(const StringGrid& grid) {
    std::vector<int> order;
    for (int place = 0; place < StringGrid::kColumnCount; ++place) {
        order.push_back(grid.horizontalHeader()->logicalIndex(place));
    }
    return order;
}

void MakeColumnsResizable(StringGrid* grid) {
    QHeaderView* columns = grid->horizontalHeader();
    for (int column = 1; column < StringGrid::kColumnCount; ++column) {
        columns->setSectionResizeMode(column, QHeaderView::Interactive);
    }
}

void ApplyRememberedLook(StringGrid* grid, const QFont& layoutFont) {
    // A SettingsError ends the sequence where it stands: parts applied before it stay, later ones
    // are skipped.
    try {
        if (const std::optional<QString> text = settings::ReadTableFont()) {
            if (const std::optional<QFont> font = FontFromText(*text)) {
                SetTableFont(grid, *font, layoutFont);
            }
        }
        if (const std::optional<bool> on = settings::ReadGridLines()) grid->setShowGrid(*on);
        if (const std::optional<bool> on = settings::ReadAlternatingRows()) {
            grid->setAlternatingRowColors(*on);
        }
        ApplyRememberedColumns(grid);
    } catch (const settings::SettingsError&) {
        // The same store holds the database path, whose read at start-up
        // shows this failure; the table keeps its layout meanwhile.
    }
}

}  // namespace ui
