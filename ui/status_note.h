// A short note at the bottom edge of a widget that goes away by itself:
// news that needs no answer and so no modal box. It is a status bar to
// assistive technology, which is told when its text changes.
#pragma once

#include <QStatusBar>

namespace ui {

class StatusNote : public QStatusBar {
    Q_OBJECT

public:
    static constexpr int kShownForMs = 4000;

    // Lies over the bottom edge of `over`, a child of `parent` like itself.
    StatusNote(QWidget* over, QWidget* parent);

    void Show(const QString& text);

private:
    QWidget* over_;
};

}  // namespace ui
