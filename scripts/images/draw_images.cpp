// Draws the About window's picture (a desk telephone, 189 x 194, baseline
// JPEG) and the application icon (the same telephone on a rounded square,
// PNG in the sizes of the hicolor icon theme).
//
//   draw_images OUTPUT_FOLDER
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <numbers>

#include "picture_output.h"

namespace {

struct PhoneColours {
    QColor bodyLight;
    QColor bodyDark;
    QColor outline;
    QColor dial;
    QColor holes;
    QColor centre;
};

// The telephone is drawn in a 100 x 100 box; the painter's transform puts
// the box where it belongs.
void DrawDeskPhone(QPainter& p, const PhoneColours& c, bool detailed) {
    const QPen outline(c.outline, detailed ? 1.2 : 2.0);

    // Body: a trapezoid with rounded corners.
    QPainterPath body;
    body.moveTo(26, 38);
    body.lineTo(74, 38);
    body.quadTo(80, 38, 82, 44);
    body.lineTo(94, 82);
    body.quadTo(96, 90, 88, 90);
    body.lineTo(12, 90);
    body.quadTo(4, 90, 6, 82);
    body.lineTo(18, 44);
    body.quadTo(20, 38, 26, 38);
    QLinearGradient bodyFill(0, 38, 0, 90);
    bodyFill.setColorAt(0, c.bodyLight);
    bodyFill.setColorAt(1, c.bodyDark);
    p.setPen(outline);
    p.setBrush(bodyFill);
    p.drawPath(body);

    // Cradle forks under the handset's two ends.
    p.setBrush(c.bodyDark);
    p.drawRoundedRect(QRectF(14, 31, 18, 9), 3, 3);
    p.drawRoundedRect(QRectF(68, 31, 18, 9), 3, 3);

    // Handset: a slightly bowed grip with a cup at each end.
    QPainterPath handset;
    handset.moveTo(14, 22);
    handset.quadTo(50, 6, 86, 22);
    handset.lineTo(86, 26);
    handset.quadTo(50, 14, 14, 26);
    handset.closeSubpath();
    handset.addRoundedRect(QRectF(4, 18, 28, 16), 7, 7);
    handset.addRoundedRect(QRectF(68, 18, 28, 16), 7, 7);
    handset.setFillRule(Qt::WindingFill);
    QPainterPath grip;
    grip.addRoundedRect(QRectF(12, 12, 76, 13), 6.5, 6.5);
    const QPainterPath wholeHandset = handset.united(grip);
    QLinearGradient handsetFill(0, 10, 0, 34);
    handsetFill.setColorAt(0, c.bodyLight);
    handsetFill.setColorAt(1, c.bodyDark);
    p.setBrush(handsetFill);
    p.drawPath(wholeHandset);

    // Rotary dial.
    const QPointF centre(50, 64);
    p.setBrush(c.dial);
    p.drawEllipse(centre, 21, 21);
    const int holes = detailed ? 10 : 6;
    const double holeRadius = detailed ? 3.4 : 4.2;
    p.setBrush(c.holes);
    p.setPen(detailed ? QPen(c.outline, 0.8) : Qt::NoPen);
    for (int i = 0; i < holes; ++i) {
        // The holes leave a gap at the lower right, where the finger stop is.
        const double degrees = 60.0 + i * (detailed ? 30.0 : 50.0);
        const double a = degrees * std::numbers::pi / 180.0;
        p.drawEllipse(centre + QPointF(14.5 * std::cos(a), -14.5 * std::sin(a)), holeRadius,
                      holeRadius);
    }
    p.setBrush(c.centre);
    p.setPen(outline);
    p.drawEllipse(centre, 7, 7);
    if (detailed) {
        // Finger stop.
        p.setPen(QPen(c.outline, 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(64, 76), QPointF(70, 81));
    }
}

QImage AboutPicture() {
    QImage image(189, 194, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, 194);
    sky.setColorAt(0, QColor(0xcf, 0xe2, 0xf3));
    sky.setColorAt(1, QColor(0xfb, 0xfd, 0xff));
    p.fillRect(image.rect(), sky);

    // A page of the directory behind the telephone.
    p.save();
    p.translate(118, 28);
    p.rotate(8);
    p.setPen(QPen(QColor(0x9a, 0xa8, 0xb8), 1));
    p.setBrush(QColor(0xff, 0xfe, 0xf6));
    p.drawRect(QRectF(0, 0, 52, 70));
    p.setPen(QPen(QColor(0x7f, 0x9c, 0xc0), 1.5));
    for (int line = 0; line < 7; ++line) {
        const double y = 10 + line * 8.5;
        p.drawLine(QPointF(6, y), QPointF(30, y));
        p.drawLine(QPointF(36, y), QPointF(46, y));
    }
    p.restore();

    // Shadow on the desk.
    QRadialGradient shadow(QPointF(92, 163), 80);
    shadow.setColorAt(0, QColor(0, 0, 0, 90));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(92, 163), 82, 12);

    // Coiled cord from the handset's left end down to the body.
    p.setPen(QPen(QColor(0x4a, 0x1c, 0x1c), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath cord;
    cord.moveTo(20, 84);
    for (int i = 0; i < 6; ++i) {
        const double y = 84 + i * 11;
        cord.cubicTo(QPointF(4, y + 1), QPointF(4, y + 10), QPointF(20, y + 11));
    }
    p.drawPath(cord);

    p.save();
    p.translate(12, 40);
    p.scale(1.65, 1.3);
    const PhoneColours colours{QColor(0xc8, 0x3a, 0x32), QColor(0x7c, 0x16, 0x14),
                               QColor(0x3a, 0x0c, 0x0a), QColor(0xf4, 0xee, 0xde),
                               QColor(0x5a, 0x20, 0x1c), QColor(0xff, 0xff, 0xff)};
    DrawDeskPhone(p, colours, true);
    p.restore();
    return image;
}

QImage Icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 100.0, size / 100.0);
    const bool small = size < 32;

    QLinearGradient tile(0, 0, 0, 100);
    tile.setColorAt(0, QColor(0x4f, 0x8f, 0xdc));
    tile.setColorAt(1, QColor(0x23, 0x55, 0xa0));
    p.setPen(small ? Qt::NoPen : QPen(QColor(0x1a, 0x3f, 0x78), 1.5));
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(3, 3, 94, 94), 18, 18);

    p.translate(9, 6);
    p.scale(0.82, 0.92);
    const PhoneColours colours{QColor(0xff, 0xff, 0xff), QColor(0xdc, 0xe4, 0xef),
                               QColor(0x15, 0x33, 0x66), QColor(0x2a, 0x5c, 0xa8),
                               QColor(0xff, 0xff, 0xff), QColor(0xff, 0xff, 0xff)};
    DrawDeskPhone(p, colours, !small);
    return image;
}

}  // namespace

bool DrawPictures(const QDir& out) {
    bool ok = SavePicture(AboutPicture(), out.filePath(QStringLiteral("about.jpg")), "jpeg", 90);
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        ok = SavePicture(Icon(size), out.filePath(QStringLiteral("phonebook-%1.png").arg(size))) &&
             ok;
    return ok;
}
