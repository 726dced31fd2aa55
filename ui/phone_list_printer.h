// The printed phone list: A4 portrait, two columns of contacts per page in
// the order given (the table's), every page headed with the database's file
// name, the date and "стр. N из M". Names are set in the table's font and
// wrap within their column; a number is never cut: it stands whole beside
// the name's first line, or under the name when it is too wide for that,
// and no contact is split between columns or pages. Of a field longer than
// kShownCharacters (cp1251.h) its start is printed with an ellipsis, so that
// one huge field cannot take a page count or a layout without bound.
//
// Drawn on any QPagedPaintDevice: a QPrinter for the print preview, a
// QPdfWriter for the PDF export, so the two give the same pages.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QFont>
#include <QRectF>
#include <QString>
#include <vector>

#include "database/contact_list.h"

class QPagedPaintDevice;

namespace ui {

struct PhoneListHeading {
    QString fileName;  // the database's file name, without its folder
    QDate date;
};

// Where each contact goes, in the device's pixels, relative to the page's
// printable area. Public so that tests can check the geometry.
class PhoneListLayout {
public:
    struct Placed {
        std::size_t contact;  // position in the list given
        QRectF name;          // the wrapped name's box
        QRectF phone;         // the number's box
    };
    struct Page {
        std::vector<Placed> entries;
    };

    PhoneListLayout(const db::ContactList& contacts, const QFont& tableFont,
                    QPagedPaintDevice& device);

    const std::vector<Page>& pages() const { return pages_; }
    QRectF headingArea() const { return heading_; }
    // The two columns' boxes below the heading.
    QRectF column(int index) const { return columns_[index]; }
    QFont nameFont() const { return nameFont_; }
    QFont headingFont() const { return headingFont_; }

private:
    std::vector<Page> pages_;
    QRectF heading_;
    QRectF columns_[2];
    QFont nameFont_;
    QFont headingFont_;
};

// A4 portrait with 15 mm margins, set on the device before it is painted.
void SetPhoneListPage(QPagedPaintDevice& device);

// The font the table's font prints as: the same family, weight and slant,
// its pixel height on screen (at 96 dots per inch) taken as points.
QFont PrintFontOf(const QFont& tableFont);

// Paints every page; returns the number of pages (at least one, which for
// an empty list carries only its heading).
int PrintPhoneList(QPagedPaintDevice& device, const db::ContactList& contacts,
                   const PhoneListHeading& heading, const QFont& tableFont);

// The same pages as a PDF file's bytes, made without a dialog.
QByteArray PhoneListPdf(const db::ContactList& contacts, const PhoneListHeading& heading,
                        const QFont& tableFont);

// "стр. 2 из 5"
QString PageNumberText(int page, int pages);

}  // namespace ui
