#include "ui/exchange/phone_list_printer.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextLayout>
#include <QUrl>
#include <algorithm>

#include "ui/common/cp1251_boundary.h"

namespace ui {
namespace {

constexpr double kMarginMm = 15;
// Narrow enough that each column is nearly half the page: a usual name and
// number ("Иванов Иван Иванович 8 (495) 123-45-67") stand on one line in
// the table's font.
constexpr double kColumnGapMm = 6;
// Between a name and the number on its line, in average characters.
constexpr double kSpaceCharacters = 1;
constexpr double kHeadingPoints = 9;
// A number takes at most this share of its column beside the name; a wider
// one goes under the name.
constexpr double kPhoneShare = 0.55;

// Of the print run's progress, laying out takes this share, painting the rest.
constexpr double kLayoutShare = 0.6;
// Contacts laid out between two reports of the progress.
constexpr std::size_t kContactsPerReport = 256;

void Report(const PrintProgress& progress, double done) {
    if (progress) progress(done);
}

// A printer's job is given up rather than sent half painted. Not the
// print preview's: its pages are pictures, and Qt's preview cannot take
// an abort.
void AbortPrinting(QPagedPaintDevice& device) {
    auto* printer = dynamic_cast<QPrinter*>(&device);
    if (printer && printer->paintEngine() &&
        printer->paintEngine()->type() != QPaintEngine::Picture)
        printer->abort();
}

double MmToPixels(double mm, int resolution) {
    return mm / 25.4 * resolution;
}

// The text broken into lines of at most `width`, at word boundaries or,
// for a word longer than the line, anywhere.
struct Wrapped {
    std::vector<QString> lines;
    double height = 0;
};

Wrapped Wrap(const QString& text, const QFont& font, QPaintDevice* device, double width) {
    Wrapped wrapped;
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        wrapped.lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (wrapped.lines.empty()) wrapped.lines.push_back(QString());
    wrapped.height =
        static_cast<double>(wrapped.lines.size()) * QFontMetricsF(font, device).lineSpacing();
    return wrapped;
}

}  // namespace

QString PageNumberText(int page, int pages) {
    return QStringLiteral("стр. %1 из %2").arg(page).arg(pages);
}

void SetPhoneListPage(QPagedPaintDevice& device) {
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                     QPageLayout::Millimeter));
}

QFont PrintFontOf(const QFont& tableFont) {
    QFont font = tableFont;
    if (tableFont.pixelSize() > 0) font.setPointSizeF(tableFont.pixelSize() * 72.0 / 96.0);
    return font;
}

// A setter that changes a value makes the copy its own, caches and all;
// the value is then put back.
QFont DetachedFont(const QFont& font) {
    QFont detached = font;
    detached.setKerning(!font.kerning());
    detached.setKerning(font.kerning());
    return detached;
}

PhoneListLayout::PhoneListLayout(const db::ContactList& contacts, const QFont& tableFont,
                                 QPagedPaintDevice& device, const PrintProgress& progress) {
    SetFonts(tableFont);
    SetAreas(device);
    PlaceAll(contacts, device, progress);
}

void PhoneListLayout::SetFonts(const QFont& tableFont) {
    nameFont_ = PrintFontOf(tableFont);
    headingFont_ = nameFont_;
    headingFont_.setBold(false);
    headingFont_.setItalic(false);
    headingFont_.setPointSizeF(kHeadingPoints);
}

void PhoneListLayout::SetAreas(QPagedPaintDevice& device) {
    const int dpi = device.logicalDpiX();
    const QRectF area(QPointF(0, 0), device.pageLayout().paintRectPixels(dpi).size().toSizeF());
    const QFontMetricsF headingMetrics(headingFont_, &device);
    heading_ = QRectF(area.left(), area.top(), area.width(), headingMetrics.lineSpacing() * 1.6);
    const double gap = MmToPixels(kColumnGapMm, dpi);
    const double columnWidth = (area.width() - gap) / 2;
    const double top = heading_.bottom() + headingMetrics.lineSpacing();
    columns_[0] = QRectF(area.left(), top, columnWidth, area.bottom() - top);
    columns_[1] = columns_[0].translated(columnWidth + gap, 0);
}

// The contact's boxes with the column's top left corner at (0, 0).
PhoneListLayout::Placed PhoneListLayout::Measure(std::size_t index, const db::ContactList& contacts,
                                                 QPagedPaintDevice& device) const {
    const QString name = FromCp1251Start(contacts.name(index));
    const QString phone = PrintedPhone(FromCp1251Start(contacts.phone(index)));
    const QFontMetricsF metrics(nameFont_, &device);
    const double columnWidth = columns_[0].width();
    const double space = metrics.averageCharWidth() * kSpaceCharacters;
    const double phoneWidth = metrics.horizontalAdvance(phone);
    const double line = metrics.lineSpacing();

    Placed placed{index, {}, {}};
    const Wrapped whole = Wrap(name, nameFont_, &device, columnWidth);
    const Wrapped wrappedPhone = Wrap(phone, nameFont_, &device, columnWidth);
    const double besideWidth = columnWidth - phoneWidth - space;
    const bool oneLine = whole.lines.size() == 1 && metrics.horizontalAdvance(name) <= besideWidth;
    if (oneLine || phoneWidth + space <= columnWidth * kPhoneShare) {
        const Wrapped beside = Wrap(name, nameFont_, &device, besideWidth);
        // Beside the name when that costs the name no line of its own:
        // always so when both fit on one line.
        if (beside.lines.size() < whole.lines.size() + wrappedPhone.lines.size()) {
            placed.name = QRectF(0, 0, besideWidth, beside.height);
            placed.phone = QRectF(columnWidth - phoneWidth, 0, phoneWidth, line);
            return placed;
        }
    }
    placed.name = QRectF(0, 0, columnWidth, whole.height);
    const double width = std::min(phoneWidth, columnWidth);
    placed.phone = QRectF(columnWidth - width, whole.height, width, wrappedPhone.height);
    return placed;
}

void PhoneListLayout::PlaceAll(const db::ContactList& contacts, QPagedPaintDevice& device,
                               const PrintProgress& progress) {
    const double entryGap = QFontMetricsF(nameFont_, &device).lineSpacing() * 0.3;
    pages_.emplace_back();
    int column = 0;
    double y = columns_[0].top();
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        if (i % kContactsPerReport == 0)
            Report(progress, static_cast<double>(i) / static_cast<double>(contacts.size()));
        Placed placed = Measure(i, contacts, device);
        const double height = placed.name.united(placed.phone).height();
        // A contact that does not fit below the last one starts the next
        // column, or the next page; only one taller than a whole column
        // stands alone at a column's top.
        if (y > columns_[column].top() && y + height > columns_[column].bottom()) {
            if (++column == 2) {
                column = 0;
                pages_.emplace_back();
            }
            y = columns_[column].top();
        }
        const QPointF origin(columns_[column].left(), y);
        placed.name.translate(origin);
        placed.phone.translate(origin);
        pages_.back().entries.push_back(placed);
        y += height + entryGap;
    }
}

QString PrintedPhone(const QString& phone) {
    static const QRegularExpression kScheme(QStringLiteral("^\\s*tel:"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kExtension(QStringLiteral(";ext=([^;]*)"),
                                               QRegularExpression::CaseInsensitiveOption);
    const bool uri = kScheme.match(phone).hasMatch();
    if (!uri && !kExtension.match(phone).hasMatch()) return phone;
    QString number = phone;
    number.remove(kScheme);
    const QRegularExpressionMatch extension = kExtension.match(number);
    // What stands after the number's first ";" are the URI's parameters:
    // the extension is shown, the others (phone-context, isub) are not.
    number = number.left(number.indexOf(QLatin1Char(';'))).trimmed();
    if (extension.hasMatch() && !extension.captured(1).isEmpty())
        number +=
            QStringLiteral(" доб. ") + QUrl::fromPercentEncoding(extension.captured(1).toUtf8());
    return number;
}

namespace {

// Every page: its heading, then its contacts where the layout put them;
// `pageBegins` is told of each page before it is painted.
void PaintPages(QPainter& painter, QPagedPaintDevice& device, const PhoneListLayout& layout,
                const db::ContactList& contacts, const PhoneListHeading& heading,
                const std::function<void(int page)>& pageBegins) {
    const int pages = static_cast<int>(layout.pages().size());
    const QRectF head = layout.headingArea();
    const QString date = heading.date.toString(QStringLiteral("dd.MM.yyyy"));
    for (int p = 0; p < pages; ++p) {
        pageBegins(p);
        if (p > 0) device.newPage();
        painter.setFont(layout.headingFont());
        const QFontMetricsF headingMetrics(layout.headingFont(), &device);
        const QString number = PageNumberText(p + 1, pages);
        const double side = (head.width() - headingMetrics.horizontalAdvance(date)) / 2 -
                            headingMetrics.averageCharWidth() * 2;
        painter.drawText(head, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                         headingMetrics.elidedText(heading.fileName, Qt::ElideMiddle, side));
        painter.drawText(head, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, date);
        painter.drawText(head, Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip, number);
        const double rule = head.bottom() - headingMetrics.lineSpacing() * 0.3;
        painter.drawLine(QPointF(head.left(), rule), QPointF(head.right(), rule));

        painter.setFont(layout.nameFont());
        const double lineHeight = QFontMetricsF(layout.nameFont(), &device).lineSpacing();
        for (const PhoneListLayout::Placed& placed :
             layout.pages()[static_cast<std::size_t>(p)].entries) {
            const QString name = FromCp1251Start(contacts.name(placed.contact));
            const QString phone = PrintedPhone(FromCp1251Start(contacts.phone(placed.contact)));
            double y = placed.name.top();
            for (const QString& line :
                 Wrap(name, layout.nameFont(), &device, placed.name.width()).lines) {
                painter.drawText(QRectF(placed.name.left(), y, placed.name.width(), lineHeight),
                                 Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, line);
                y += lineHeight;
            }
            y = placed.phone.top();
            for (const QString& line :
                 Wrap(phone, layout.nameFont(), &device, placed.phone.width() + 1).lines) {
                painter.drawText(QRectF(placed.phone.left(), y, placed.phone.width(), lineHeight),
                                 Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip, line);
                y += lineHeight;
            }
        }
    }
}

}  // namespace

int PrintPhoneList(QPagedPaintDevice& device, const db::ContactList& contacts,
                   const PhoneListHeading& heading, const QFont& tableFont,
                   const PrintProgress& progress) {
    // Laid out before anything is painted: a stop while laying out sends
    // no page at all.
    const PhoneListLayout layout(contacts, tableFont, device, [&progress](double done) {
        Report(progress, done * kLayoutShare);
    });
    const int pages = static_cast<int>(layout.pages().size());
    QPainter painter;
    if (!painter.begin(&device)) return 0;
    try {
        PaintPages(painter, device, layout, contacts, heading, [&](int page) {
            Report(progress, kLayoutShare + (1 - kLayoutShare) * page / pages);
        });
    } catch (...) {
        AbortPrinting(device);
        throw;
    }
    painter.end();
    return pages;
}

QByteArray PhoneListPdf(const db::ContactList& contacts, const PhoneListHeading& heading,
                        const QFont& tableFont, const PrintProgress& progress) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(heading.fileName);
        writer.setCreator(QStringLiteral("Телефонный справочник"));
        writer.setResolution(600);
        SetPhoneListPage(writer);
        PrintPhoneList(writer, contacts, heading, tableFont, progress);
    }
    return bytes;
}

}  // namespace ui
