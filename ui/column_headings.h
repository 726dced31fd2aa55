// The headings of the contact table's two data columns, which every table
// of contacts the windows show carries.
#pragma once

#include <QString>

namespace ui {

inline QString NameHeading() {
    return QStringLiteral("Название организации, отдела, Ф.И.О.");
}

inline QString PhoneHeading() {
    return QStringLiteral("Номер телефона");
}

}  // namespace ui
