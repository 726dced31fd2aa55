/*
 * Derives a display title from the running program's file name, or from the application name when
 * that is empty.
 */
#include "ui/common/application_title.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace ui {

QString ApplicationTitle() {
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (name.isEmpty()) name = QCoreApplication::applicationName();
    // Cuts at the first dot: "PROJECT1.v2.exe" gives "Project1".
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

}  // namespace ui
