// File names as the database layer and the stored setting carry them: the
// file system's own bytes on POSIX, which QFile::encodeName gives, and UTF-8
// on Windows, where the file layer turns them into the UTF-16 of the wide
// calls. QFile::encodeName on Windows gives the ANSI code page instead,
// which cannot name every file there.
//
// On Windows a name goes in as the system writes it, with backslashes: Qt
// and its dialogs give forward slashes, which the file calls take but which
// the stored setting and every window would then show. A stored name with
// forward slashes is read the same way, so it comes out with backslashes.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <string>

namespace settings {

inline std::string FileNameBytes(const QString& name) {
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(name).toUtf8().toStdString();
#else
    return QFile::encodeName(name).toStdString();
#endif
}

inline QString FileNameFromBytes(const std::string& bytes) {
#ifdef Q_OS_WIN
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
#else
    return QFile::decodeName(QByteArray::fromStdString(bytes));
#endif
}

}  // namespace settings
