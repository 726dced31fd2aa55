#include "ui/Unit2.h"

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "ui/app_icon.h"

namespace {

// The window's outer size less the frame: 4 px left, right and bottom and the
// caption on top.
constexpr int kClientWidth = 459 - 8;
constexpr int kClientHeight = 275 - 32;

QFont PixelFont(const char* family, int pixelHeight) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelHeight);
    return font;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QFont& font,
                  int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->move(left, top);
    label->adjustSize();  // a label takes the width of its text
    return label;
}

}  // namespace

TForm2::TForm2(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form2"));
    // The program ends with the main window, not with this one.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("О программе"));
    resize(kClientWidth, kClientHeight);
    move(192, 107);
    setFont(PixelFont("MS Sans Serif", 11));

    ui::InitFormResources();
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Drawn at its own size from the top-left corner; the box is smaller than
    // the picture and cuts its right and bottom edges.
    Image1->setPixmap(QPixmap(QString::fromLatin1(ui::kAboutPicturePath)));
    Image1->setScaledContents(false);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setGeometry(16, 8, 185, 185);
    Image1->setAccessibleName(QStringLiteral("Рисунок: настольный телефон"));

    QFont titleFont = PixelFont("Palatino Linotype", 13);
    titleFont.setBold(true);
    titleFont.setItalic(true);
    const QFont textFont = PixelFont("MS Sans Serif", 13);

    Label1 = MakeLabel(this, "Label1", QStringLiteral("Программа "), titleFont, 280, 16);
    Label2 = MakeLabel(this, "Label2", QStringLiteral("телефонный справочник"), titleFont, 240, 38);
    Label3 = MakeLabel(this, "Label3", QStringLiteral("версия 1.2"), titleFont, 288, 60);
    Label4 = MakeLabel(this, "Label4", QStringLiteral("Разработчик - команда проекта"), textFont,
                       216, 96);
    Label5 =
        MakeLabel(this, "Label5", QStringLiteral("«Телефонный справочник»"), textFont, 216, 120);
    Label6 =
        MakeLabel(this, "Label6", QStringLiteral("Должность - сопровождающие"), textFont, 216, 144);
    Label7 = MakeLabel(this, "Label7", QStringLiteral("example.org"), textFont, 216, 168);

    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    Button1->setDefault(false);
    Button1->setGeometry(176, 208, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

void TForm2::Button1Click() {
    close();
}
