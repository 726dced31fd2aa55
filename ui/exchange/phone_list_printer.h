// The printed phone list: A4 portrait, two columns of contacts per page in
// the order given (the table's), every page headed with the database's file
// name, the date and "стр. N из M". The two columns share the page's width
// with a narrow gap, so that a usual name and number stand on one line.
// Names are set in the table's font and wrap within their column; a number
// is never cut: it stands on the name's line when both fit, beside the
// wrapped name's first line when that costs the name no line, or else
// under the name, right-aligned; no contact is split between columns or
// pages. A number written as a tel: URI prints as a number ("доб. 102" for
// its extension). Of a field longer than
// kShownCharacters (cp1251.h) its start is printed with an ellipsis, so that
// one huge field cannot take a page count or a layout without bound.
//
// Drawn on any QPagedPaintDevice: a QPrinter for the print preview, a
// QPdfWriter for the PDF export, so the two give the same pages. Laying
// out and painting use only what Qt lets a thread of its own use (fonts,
// text layout, a painter on a printer, a picture or a PDF writer), so both
// may run off the window thread, given a font that shares nothing with the
// windows' (DetachedFont).
#pragma once

#include <QByteArray>
#include <QDate>
#include <QFont>
#include <QRectF>
#include <QString>
#include <functional>
#include <vector>

#include "database/format/contact_list.h"

class QPagedPaintDevice;

namespace ui {

// Told how far laying out and painting are, 0 to 1, between contacts and
// between pages; it may throw to stop them. Pages not yet painted are then
// not sent, and a printer's job is aborted where its system can.
using PrintProgress = std::function<void(double done)>;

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
                    QPagedPaintDevice& device, const PrintProgress& progress = {});

    const std::vector<Page>& pages() const { return pages_; }
    QRectF headingArea() const { return heading_; }
    // The two columns' boxes below the heading.
    QRectF column(int index) const { return columns_[index]; }
    QFont nameFont() const { return nameFont_; }
    QFont headingFont() const { return headingFont_; }

private:
    // The steps of laying out: the fonts from the table's, the heading and
    // the columns on the page, where each contact goes in its column, and
    // the columns and pages the contacts fill in turn.
    void SetFonts(const QFont& tableFont);
    void SetAreas(QPagedPaintDevice& device);
    Placed Measure(std::size_t index, const db::ContactList& contacts,
                   QPagedPaintDevice& device) const;
    void PlaceAll(const db::ContactList& contacts, QPagedPaintDevice& device,
                  const PrintProgress& progress);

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

// The same font with nothing shared with `font`, for a thread of its own:
// the copies of one font share the caches the window thread fills as it
// paints.
QFont DetachedFont(const QFont& font);

// Paints every page; returns the number of pages (at least one, which for
// an empty list carries only its heading).
int PrintPhoneList(QPagedPaintDevice& device, const db::ContactList& contacts,
                   const PhoneListHeading& heading, const QFont& tableFont,
                   const PrintProgress& progress = {});

// The same pages as a PDF file's bytes, made without a dialog.
QByteArray PhoneListPdf(const db::ContactList& contacts, const PhoneListHeading& heading,
                        const QFont& tableFont, const PrintProgress& progress = {});

// "стр. 2 из 5"
QString PageNumberText(int page, int pages);

// A number as it prints: a tel: URI ("tel:+7-495-123-45-67;ext=102") as the
// number it names, its extension as "доб. 102"; any other text unchanged.
QString PrintedPhone(const QString& phone);

}  // namespace ui
