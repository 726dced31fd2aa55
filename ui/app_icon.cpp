#include "ui/app_icon.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the registration function, so it has to be used
// outside any namespace.
static void RegisterFormResources() {
    Q_INIT_RESOURCE(forms);
}

namespace ui {

void InitFormResources() {
    static const bool registered = [] {
        RegisterFormResources();
        return true;
    }();
    (void)registered;
}

QIcon ApplicationIcon() {
    InitFormResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/forms/phonebook-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace ui
