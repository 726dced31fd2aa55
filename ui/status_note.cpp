#include "ui/status_note.h"

namespace ui {

StatusNote::StatusNote(QWidget* over, QWidget* parent) : QStatusBar(parent), over_(over) {
    setObjectName(QStringLiteral("StatusNote"));
    setSizeGripEnabled(false);
    // Drawn over the table's last row, so it needs a background of its own.
    setAutoFillBackground(true);
    hide();
    connect(this, &QStatusBar::messageChanged, this, [this](const QString& text) {
        if (text.isEmpty()) hide();
    });
}

void StatusNote::Show(const QString& text) {
    const int height = sizeHint().height();
    const QRect area = over_->geometry();
    setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
    raise();
    show();
    showMessage(text, kShownForMs);
    // The accessible name is the note: setting it tells assistive
    // technology that it changed.
    setAccessibleName(text);
}

}  // namespace ui
