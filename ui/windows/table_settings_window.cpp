/*
 * Turns the user's clicks on two check boxes and a button into the window's own signals and leaves
 * acting on them to whoever connects. State comes the other way through ShowState, which sets the
 * boxes silently, so a caller can fill them without hearing its own values back.
 */
#include "ui/windows/table_settings_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ui/common/window_parts.h"

namespace ui {

TableSettingsWindow::TableSettingsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    SetUpSecondaryWindow(this, "TableSettings", QStringLiteral("Таблица"), QSize(320, 170),
                         QPoint(420, 300));

    CheckBox1 = new QCheckBox(QStringLiteral("Линии сетки"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("Чередовать цвет строк"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    Button1 = new QPushButton(QStringLiteral("Столбцы как в начале"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("Закрыть"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    // Built on the window, this layout becomes the window's own; addLayout below hands it the
    // button row, so neither layout needs deleting.
    auto* column = new QVBoxLayout(this);
    column->addWidget(CheckBox1);
    column->addWidget(CheckBox2);
    column->addStretch(1);
    column->addLayout(buttons);

    // toggled also fires when code changes a box, not just on a click, hence the blockers in
    // ShowState.
    connect(CheckBox1, &QCheckBox::toggled, this, &TableSettingsWindow::GridLinesToggled);
    connect(CheckBox2, &QCheckBox::toggled, this, &TableSettingsWindow::AlternatingRowsToggled);
    connect(Button1, &QPushButton::clicked, this, &TableSettingsWindow::LayoutColumnsRequested);
    connect(Button2, &QPushButton::clicked, this, &QWidget::close);
}

void TableSettingsWindow::ShowState(bool gridLines, bool alternatingRows) {
    // With the box off, ShowState(true, false) would otherwise emit GridLinesToggled(true) as if
    // the user had clicked. Both blockers lift on return.
    const QSignalBlocker block1(CheckBox1);
    const QSignalBlocker block2(CheckBox2);
    CheckBox1->setChecked(gridLines);
    CheckBox2->setChecked(alternatingRows);
}

}  // namespace ui
