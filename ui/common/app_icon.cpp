/*
 * Assembles one icon from seven PNG sizes, registering the resources first so their paths can
 * resolve.
 */
#include "ui/common/app_icon.h"

#include "ui/common/form_resources.h"

namespace ui {

QIcon ApplicationIcon() {
    InitFormResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/forms/phonebook-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace ui
