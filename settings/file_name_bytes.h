// File names as the database layer and the stored setting carry them: the
// file system's own bytes on POSIX, which QFile::encodeName gives, and UTF-8
// on Windows, where the file layer turns them into the UTF-16 of the wide
// calls. QFile::encodeName on Windows gives the ANSI code page instead,
// which cannot name every file there.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <string>

namespace settings {

inline std::string FileNameBytes(const QString& name) {
#ifdef Q_OS_WIN
    return name.toUtf8().toStdString();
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

// A name as the system writes it: on Windows with backslashes, where Qt and
// its dialogs give forward slashes, which the file calls take but which the
// stored setting and every window would then show. The program binds,
// stores and shows names in this form; a stored name with forward slashes
// is still read, and comes out with backslashes. Elsewhere the bytes stay
// as they are.
inline std::string SystemFileNameBytes(const QString& name) {
    return FileNameBytes(QDir::toNativeSeparators(name));
}

inline std::string SystemFileNameBytes(const std::string& bytes) {
#ifdef Q_OS_WIN
    return SystemFileNameBytes(FileNameFromBytes(bytes));
#else
    return bytes;
#endif
}

}  // namespace settings
