#include "ui/common/status_note.h"

#include <QPushButton>

namespace ui {

StatusNote::StatusNote(QWidget* over, QWidget* parent)
    : QStatusBar(parent), over_(over), button_(new QPushButton(this)) {
    setObjectName(QStringLiteral("StatusNote"));
    setSizeGripEnabled(false);
    // Drawn over the table's last row, so it needs a background of its own.
    setAutoFillBackground(true);
    // A permanent widget stays beside the note's text.
    button_->setObjectName(QStringLiteral("NoteButton"));
    button_->setAutoDefault(false);
    button_->hide();
    addPermanentWidget(button_);
    connect(button_, &QPushButton::clicked, this, [this] {
        // Taken first: what it runs may show another note.
        const std::function<void()> run = std::move(run_);
        run_ = nullptr;
        clearMessage();
        if (run) run();
    });
    hide();
    connect(this, &QStatusBar::messageChanged, this, [this](const QString& text) {
        if (text.isEmpty()) hide();
    });
}

void StatusNote::Show(const QString& text) {
    run_ = nullptr;
    button_->hide();
    ShowFor(text, kShownForMs);
}

void StatusNote::Show(const QString& text, const QString& action, std::function<void()> run) {
    run_ = std::move(run);
    button_->setText(action);
    button_->setAccessibleName(action);
    button_->show();
    ShowFor(text, kShownWithActionForMs);
}

void StatusNote::ShowFor(const QString& text, int milliseconds) {
    const int height = sizeHint().height();
    const QRect area = over_->geometry();
    setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
    raise();
    show();
    showMessage(text, milliseconds);
    // The accessible name is the note: setting it tells assistive
    // technology that it changed.
    setAccessibleName(text);
}

}  // namespace ui
