#include "ui/Unit2.h"

TForm2::TForm2(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form2"));
    // The program ends with the main window, not with this one.
    setAttribute(Qt::WA_QuitOnClose, false);
}
