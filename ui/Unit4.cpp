#include "ui/Unit4.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

namespace {

// The window's outer size less the frame: 4 px left, right and bottom and the
// caption on top.
constexpr int kClientWidth = 379 - 8;
constexpr int kClientHeight = 162 - 32;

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

TForm4::TForm4(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form4"));
    // The program ends with the main window, not with this one.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Помощь"));
    resize(kClientWidth, kClientHeight);
    move(328, 260);
    setFont(PixelFont("MS Sans Serif", 11));

    const QFont textFont = PixelFont("MS Sans Serif", 13);
    Label1 =
        MakeLabel(this, "Label1", QStringLiteral("По вопросам пишите на E-mail: help@example.org"),
                  textFont, 24, 24);
    Label2 =
        MakeLabel(this, "Label2", QStringLiteral("или стучите в icq:000000000"), textFont, 88, 56);

    // Cyrillic О and К, unlike the Latin "Ok" of the About window.
    Button1 = new QPushButton(QStringLiteral("\u041E\u041A"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    Button1->setDefault(false);
    Button1->setGeometry(136, 96, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
}

void TForm4::Button1Click() {
    close();
}
