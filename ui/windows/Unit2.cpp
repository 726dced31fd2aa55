/*
 * Lays out the About window once, in the constructor, at fixed pixel positions: the picture on the
 * left, the lines of text on the right and the button below. The window owns its children through
 * Qt's parent link, and no code here changes them later.
 */
#include "ui/windows/Unit2.h"

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "ui/common/form_resources.h"
#include "ui/common/window_parts.h"

TForm2::TForm2(QWidget* parent) : QWidget(parent) {
    ui::SetUpSecondaryWindow(this, "Form2", QStringLiteral("О программе"), QSize(459, 275),
                             QPoint(192, 107));

    // Must stay ahead of the pixmap: QPixmap loads its path at once, and a path it cannot find
    // gives a null picture with no error.
    ui::InitFormResources();
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Drawn at its own size from the top-left corner; the box is smaller than
    // the picture and cuts its right and bottom edges.
    Image1->setPixmap(QPixmap(QString::fromLatin1(ui::kAboutPicturePath)));
    Image1->setScaledContents(false);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setGeometry(16, 8, 185, 185);
    // The picture has no text of its own, so this is what a screen reader says for it.
    Image1->setAccessibleName(QStringLiteral("Рисунок: настольный телефон"));

    const QFont titleFont = ui::PixelFont("Palatino Linotype", 13, true, true);
    const QFont textFont = ui::PixelFont("MS Sans Serif", 13);

    Label1 = ui::MakeTextLabel(this, "Label1", QStringLiteral("Программа "), titleFont, 280, 16);
    Label2 = ui::MakeTextLabel(this, "Label2", QStringLiteral("телефонный справочник"), titleFont,
                               240, 38);
    Label3 = ui::MakeTextLabel(this, "Label3", QStringLiteral("версия 1.2"), titleFont, 288, 60);
    Label4 = ui::MakeTextLabel(this, "Label4", QStringLiteral("Разработчик - команда проекта"),
                               textFont, 216, 96);
    Label5 = ui::MakeTextLabel(this, "Label5", QStringLiteral("«Телефонный справочник»"), textFont,
                               216, 120);
    Label6 = ui::MakeTextLabel(this, "Label6", QStringLiteral("Должность - сопровождающие"),
                               textFont, 216, 144);
    Label7 = ui::MakeTextLabel(this, "Label7", QStringLiteral("example.org"), textFont, 216, 168);

    Button1 = ui::MakePushButton(this, "Button1", QStringLiteral("Ok"), 176, 208);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

void TForm2::Button1Click() {
    // Nothing here sets WA_DeleteOnClose, so closing hides the window and leaves its labels and
    // picture ready for the next showing.
    close();
}
