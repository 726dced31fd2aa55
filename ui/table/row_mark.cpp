/*
 * Lays a frame over one row as a child of the viewport, then leaves its removal to whichever comes
 * first: the next mark, the timer or a scroll.
 */
#include "ui/table/row_mark.h"

#include <QFrame>
#include <QScrollBar>
#include <QTimer>

#include "ui/table/string_grid.h"

namespace ui {

void MarkRow(StringGrid* grid, int row, int milliseconds) {
    QWidget* viewport = grid->viewport();
    delete viewport->findChild<QFrame*>(QStringLiteral("RowMark"), Qt::FindDirectChildrenOnly);
    // Row 0 is the heading, outside the model, so grid row 1 is model row 0.
    const int modelRow = row - 1;
    auto* mark = new QFrame(viewport);
    mark->setObjectName(QStringLiteral("RowMark"));
    mark->setFrameStyle(QFrame::Box | QFrame::Plain);
    mark->setLineWidth(2);
    QPalette palette = mark->palette();
    palette.setColor(QPalette::WindowText, grid->palette().color(QPalette::Highlight));
    mark->setPalette(palette);
    // Only drawn over the row: clicks and the wheel reach the table.
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark->setGeometry(0, grid->rowViewportPosition(modelRow), viewport->width(),
                      grid->rowHeight(modelRow));
    mark->show();
    // The mark is the context object, so deleting it early also cancels this pending call.
    QTimer::singleShot(milliseconds, mark, &QObject::deleteLater);
    QObject::connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, mark,
                     &QObject::deleteLater);
}

}  // namespace ui
