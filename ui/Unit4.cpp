#include "ui/Unit4.h"

TForm4::TForm4(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form4"));
    // The program ends with the main window, not with this one.
    setAttribute(Qt::WA_QuitOnClose, false);
}
