#include "ui/Unit3.h"

TForm3::TForm3(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form3"));
    // The program ends with the main window, not with this one.
    setAttribute(Qt::WA_QuitOnClose, false);
}
