// The "Таблица" window: grid lines, alternating row colours, and the
// columns back as the layout has them. Modeless; every change takes effect
// (and is remembered) at once, so it has no OK button.
#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;

namespace ui {

class TableSettingsWindow : public QWidget {
    Q_OBJECT

public:
    explicit TableSettingsWindow(QWidget* parent = nullptr);

    // Shows the table's state in the boxes without reporting a change.
    void ShowState(bool gridLines, bool alternatingRows);

signals:
    void GridLinesToggled(bool on);
    void AlternatingRowsToggled(bool on);
    void LayoutColumnsRequested();

private:
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QPushButton* Button1;
    QPushButton* Button2;
};

}  // namespace ui
