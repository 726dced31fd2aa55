// A short note at the bottom edge of a widget that goes away by itself:
// news that needs no answer and so no modal box. It is a status bar to
// assistive technology, which is told when its text changes. A note may
// offer one thing to do next as a button beside its text; it then stays
// longer, so that the button can be reached.
#pragma once

#include <QStatusBar>
#include <functional>

class QPushButton;

namespace ui {

class StatusNote : public QStatusBar {
    Q_OBJECT

public:
    static constexpr int kShownForMs = 4000;
    static constexpr int kShownWithActionForMs = 15000;

    // Lies over the bottom edge of `over`, a child of `parent` like itself.
    StatusNote(QWidget* over, QWidget* parent);

    void Show(const QString& text);
    // With a button captioned `action` that runs `run` and closes the note.
    void Show(const QString& text, const QString& action, std::function<void()> run);

    // The note's button ("NoteButton"), hidden while the note has none.
    QPushButton* actionButton() const { return button_; }

private:
    void ShowFor(const QString& text, int milliseconds);

    QWidget* over_;
    QPushButton* button_;
    std::function<void()> run_;
};

}  // namespace ui
