// Draws the pictures of the main window: the three buttons (a green plus
// sign 32 x 30, a red bar 32 x 32, a yellow folder with a magnifying glass
// 16 x 16) and two menu entries (a blank sheet 16 x 16, an arrow leaving
// through a door 16 x 16), as PNG with transparency.
//
//   draw_main_window_images OUTPUT_FOLDER
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "picture_output.h"

namespace {

QImage Canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A plus sign of two bars with rounded ends, lit from the top left.
QImage GreenPlus() {
    QImage image = Canvas(32, 30);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plus;
    plus.setFillRule(Qt::WindingFill);
    plus.addRoundedRect(QRectF(3, 11, 26, 8), 2, 2);
    plus.addRoundedRect(QRectF(12, 2, 8, 26), 2, 2);
    plus = plus.simplified();
    QLinearGradient fill(0, 2, 0, 28);
    fill.setColorAt(0, QColor(0x7c, 0xe0, 0x5a));
    fill.setColorAt(1, QColor(0x1f, 0x8f, 0x1c));
    p.setPen(QPen(QColor(0x12, 0x5c, 0x10), 1.2));
    p.setBrush(fill);
    p.drawPath(plus);
    // A highlight along the top of the cross bar.
    p.setPen(QPen(QColor(255, 255, 255, 150), 1.0));
    p.drawLine(QPointF(5, 12.5), QPointF(11, 12.5));
    p.drawLine(QPointF(21, 12.5), QPointF(27, 12.5));
    p.drawLine(QPointF(13.5, 4), QPointF(13.5, 10));
    return image;
}

// A horizontal red bar, the minus sign beside the plus of "Добавить".
QImage RedBar() {
    QImage image = Canvas(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 12, 0, 20);
    fill.setColorAt(0, QColor(0xff, 0x6a, 0x5a));
    fill.setColorAt(1, QColor(0xb0, 0x10, 0x10));
    p.setPen(QPen(QColor(0x70, 0x08, 0x08), 1.2));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(3, 12, 26, 8), 2, 2);
    p.setPen(QPen(QColor(255, 255, 255, 140), 1.0));
    p.drawLine(QPointF(5, 13.5), QPointF(27, 13.5));
    return image;
}

// An opened yellow folder with a magnifying glass in front of it.
QImage FolderWithGlass() {
    QImage image = Canvas(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen outline(QColor(0x8a, 0x66, 0x08), 1.0);
    p.setPen(outline);
    // Back of the folder with its tab.
    QPainterPath back;
    back.moveTo(0.5, 3.5);
    back.lineTo(5.0, 3.5);
    back.lineTo(6.5, 5.0);
    back.lineTo(12.5, 5.0);
    back.lineTo(12.5, 13.5);
    back.lineTo(0.5, 13.5);
    back.closeSubpath();
    p.setBrush(QColor(0xe8, 0xb8, 0x28));
    p.drawPath(back);
    // Front flap, lighter.
    QPainterPath front;
    front.moveTo(0.5, 13.5);
    front.lineTo(2.5, 7.5);
    front.lineTo(14.5, 7.5);
    front.lineTo(12.5, 13.5);
    front.closeSubpath();
    p.setBrush(QColor(0xff, 0xdc, 0x50));
    p.drawPath(front);
    // The glass: a ring with a pale lens and a dark handle to the lower right.
    p.setPen(QPen(QColor(0x20, 0x20, 0x30), 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12.0, 12.0), QPointF(15.0, 15.0));
    p.setPen(QPen(QColor(0x30, 0x30, 0x40), 1.3));
    p.setBrush(QColor(0xc8, 0xe8, 0xff, 220));
    p.drawEllipse(QPointF(9.5, 9.5), 3.3, 3.3);
    p.setPen(QPen(QColor(255, 255, 255, 200), 0.8));
    p.drawArc(QRectF(7.4, 7.4, 3.2, 3.2), 90 * 16, 90 * 16);
    return image;
}

// A blank white sheet with its top right corner folded over.
QImage BlankSheet() {
    QImage image = Canvas(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    sheet.moveTo(2.5, 0.5);
    sheet.lineTo(9.5, 0.5);
    sheet.lineTo(13.5, 4.5);
    sheet.lineTo(13.5, 15.5);
    sheet.lineTo(2.5, 15.5);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(0x60, 0x60, 0x68), 1.0));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    QPainterPath corner;
    corner.moveTo(9.5, 0.5);
    corner.lineTo(9.5, 4.5);
    corner.lineTo(13.5, 4.5);
    p.setBrush(QColor(0xdc, 0xdc, 0xe0));
    p.drawPath(corner);
    return image;
}

// An open door in its frame and a green arrow pointing out through it.
QImage ExitDoor() {
    QImage image = Canvas(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Door frame: the dark opening.
    p.setPen(QPen(QColor(0x50, 0x30, 0x10), 1.0));
    p.setBrush(QColor(0x30, 0x24, 0x18));
    p.drawRect(QRectF(6.5, 0.5, 8, 15));
    // The door leaf, swung open towards the viewer on its left hinge.
    QPainterPath leaf;
    leaf.moveTo(6.5, 0.5);
    leaf.lineTo(10.5, 2.5);
    leaf.lineTo(10.5, 15.5);
    leaf.lineTo(6.5, 15.5);
    leaf.closeSubpath();
    p.setBrush(QColor(0xb0, 0x70, 0x30));
    p.drawPath(leaf);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xd8, 0x40));
    p.drawEllipse(QPointF(9.3, 9.0), 0.8, 0.8);
    // The arrow, leaving to the left.
    QPainterPath arrow;
    arrow.moveTo(0.5, 8.0);
    arrow.lineTo(4.5, 4.0);
    arrow.lineTo(4.5, 6.3);
    arrow.lineTo(8.5, 6.3);
    arrow.lineTo(8.5, 9.7);
    arrow.lineTo(4.5, 9.7);
    arrow.lineTo(4.5, 12.0);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(0x10, 0x60, 0x10), 0.9));
    p.setBrush(QColor(0x40, 0xc0, 0x30));
    p.drawPath(arrow);
    return image;
}

}  // namespace

bool DrawPictures(const QDir& out) {
    bool ok = SavePicture(GreenPlus(), out.filePath(QStringLiteral("main-add.png")));
    ok = SavePicture(RedBar(), out.filePath(QStringLiteral("main-delete.png"))) && ok;
    ok = SavePicture(FolderWithGlass(), out.filePath(QStringLiteral("main-search.png"))) && ok;
    ok = SavePicture(BlankSheet(), out.filePath(QStringLiteral("main-new.png"))) && ok;
    ok = SavePicture(ExitDoor(), out.filePath(QStringLiteral("main-exit.png"))) && ok;
    return ok;
}
