// What the drawing programs share: writing a picture, and the main that
// takes the output folder and hands it to the program's own drawing.
#pragma once

#include <QDir>
#include <QImage>
#include <QString>

// Writes the picture in the format; reports a failure on stderr.
bool SavePicture(const QImage& image, const QString& path, const char* format = "png",
                 int quality = -1);

// Each drawing program defines this: draws its pictures into `out` and
// returns whether every one was written.
bool DrawPictures(const QDir& out);
