/*
 * Gives each drawing program its main and its image writer; the DrawPictures linked in decides
 * which pictures come out.
 */
#include "picture_output.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTextStream>

bool SavePicture(const QImage& image, const QString& path, const char* format, int quality) {
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    if (writer.write(image)) return true;
    QTextStream(stderr) << path << ": " << writer.errorString() << '\n';
    return false;
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: " << QFileInfo(QString::fromLocal8Bit(argv[0])).fileName()
                            << " OUTPUT_FOLDER\n";
        return 2;
    }
    // Status 1 tells a failed picture from wrong arguments, which end with 2 before drawing
    // starts.
    return DrawPictures(QDir(QString::fromLocal8Bit(argv[1]))) ? 0 : 1;
}
