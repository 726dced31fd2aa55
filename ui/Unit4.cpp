/*
 * Builds the help window from two text labels and one button, all placed at fixed pixel positions.
 * The constructor does all the work, and afterwards only the button's click leads back into this
 * class, to close the window.
 */
#include "ui/Unit4.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

#include "ui/window_parts.h"

TForm4::TForm4(QWidget* parent) : QWidget(parent) {
    ui::SetUpSecondaryWindow(this, "Form4", QStringLiteral("Помощь"), QSize(379, 162),
                             QPoint(328, 260));

    const QFont textFont = ui::PixelFont("MS Sans Serif", 13);
    Label1 = ui::MakeTextLabel(this, "Label1",
                               QStringLiteral("По вопросам пишите на E-mail: help@example.org"),
                               textFont, 24, 24);
    Label2 = ui::MakeTextLabel(this, "Label2", QStringLiteral("или стучите в icq:000000000"),
                               textFont, 88, 56);

    // Cyrillic О and К, unlike the Latin "Ok" of the About window.
    Button1 = ui::MakePushButton(this, "Button1", QStringLiteral("\u041E\u041A"), 136, 96);
    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
}

void TForm4::Button1Click() {
    // Goes through the window's close event, as the title bar's close button does, which a plain
    // hide() would skip.
    close();
}
