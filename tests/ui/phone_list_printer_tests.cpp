// The printed phone list: its geometry on the page, and the PDF as a reader
// sees it, rendered by pdftoppm and read back by pdftotext.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/ui/pdf_reading.h"
#include "ui/common/cp1251_boundary.h"
#include "ui/common/font_substitutions.h"
#include "ui/common/window_parts.h"
#include "ui/exchange/phone_list_printer.h"

namespace {

// The table's font, as the main window sets it.
QFont TableFont() {
    return ui::PixelFont("MS Sans Serif", 16, true, false);
}

// Unique names and numbers, every seventh name long enough to wrap, and
// one number too wide to stand beside its name. No hyphen in the names:
// pdftotext takes one at a line's end for a hyphenation and drops it.
db::ContactList Sample(int count) {
    db::ContactList list;
    for (int i = 1; i <= count; ++i) {
        QString name = QStringLiteral("Контакт %1").arg(i, 3, 10, QLatin1Char('0'));
        if (i % 7 == 0)
            name += QStringLiteral(
                " отдел материального и технического снабжения и складского "
                "хозяйства Северного филиала");
        QString phone =
            QStringLiteral("2-%1-%2").arg(i / 100).arg(i % 100, 2, 10, QLatin1Char('0'));
        if (i == 5) phone = QStringLiteral("+7 (495) 123-45-67, +7 (916) 765-43-21 доб. 5");
        list.push_back(ui::ToCp1251(name), ui::ToCp1251(phone));
    }
    return list;
}

const ui::PhoneListHeading kHeading{QStringLiteral("офис.dat"), QDate(2026, 12, 22)};

TEST(PhoneListLayoutTest, TwoColumnsInOrderEveryEntryWholeInsideItsColumn) {
    QTemporaryDir dir;
    QPdfWriter writer(dir.filePath(QStringLiteral("x.pdf")));
    writer.setResolution(600);
    ui::SetPhoneListPage(writer);
    const db::ContactList contacts = Sample(160);
    const ui::PhoneListLayout layout(contacts, TableFont(), writer);

    ASSERT_GE(layout.pages().size(), 2u);
    EXPECT_LT(layout.column(0).right(), layout.column(1).left());
    EXPECT_GT(layout.column(0).top(), layout.headingArea().bottom());
    std::size_t next = 0;
    for (const ui::PhoneListLayout::Page& page : layout.pages()) {
        int column = 0;
        double bottom = 0;
        for (const ui::PhoneListLayout::Placed& placed : page.entries) {
            SCOPED_TRACE(placed.contact);
            // Column by column, in the order given, none left out.
            EXPECT_EQ(placed.contact, next++);
            const QRectF box = placed.name.united(placed.phone);
            if (column == 0 && box.left() >= layout.column(1).left()) {
                column = 1;
                bottom = 0;
            }
            const QRectF& col = layout.column(column);
            EXPECT_GE(box.left(), col.left() - 0.01);
            EXPECT_LE(box.right(), col.right() + 0.01);
            EXPECT_GE(box.top(), std::max(col.top(), bottom) - 0.01);
            EXPECT_LE(box.bottom(), col.bottom() + 0.01);
            EXPECT_FALSE(placed.name.intersects(placed.phone));
            bottom = box.bottom();
        }
        // Only the last page may leave its second column empty.
        if (&page != &layout.pages().back()) {
            EXPECT_EQ(column, 1);
        }
    }
    EXPECT_EQ(next, contacts.size());
    // The too wide number went under its name.
    const auto& first = layout.pages().front().entries;
    EXPECT_GE(first[4].phone.top(), first[4].name.bottom() - 0.01);
    EXPECT_LT(first[0].phone.top(), first[0].name.bottom());
}

// The columns use the page: a usual name and number share one line at the
// table's own font; a number that does not fit there goes under its name,
// right-aligned, and the name keeps the column's width.
TEST(PhoneListLayoutTest, AUsualContactStandsOnOneLineAndAWideNumberUnderItsName) {
    // The families the program stands in for the table's, as at its start.
    ui::RegisterFontSubstitutions();
    QTemporaryDir dir;
    QPdfWriter writer(dir.filePath(QStringLiteral("x.pdf")));
    writer.setResolution(600);
    ui::SetPhoneListPage(writer);
    db::ContactList contacts;
    contacts.push_back(ui::ToCp1251(QStringLiteral("Иванов Иван Иванович")),
                       ui::ToCp1251(QStringLiteral("8 (495) 123-45-67")));
    contacts.push_back(ui::ToCp1251(QStringLiteral("Медведева Вера Константиновна")),
                       ui::ToCp1251(QStringLiteral("+7 (926) 375-75-75")));
    const ui::PhoneListLayout layout(contacts, TableFont(), writer);
    const double page = writer.pageLayout().paintRectPixels(writer.resolution()).width();
    EXPECT_GT(layout.column(0).width(), page * 0.48);

    const double line = QFontMetricsF(layout.nameFont(), &writer).lineSpacing();
    const auto& entries = layout.pages().front().entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NEAR(entries[0].name.height(), line, 0.01);
    EXPECT_EQ(entries[0].phone.top(), entries[0].name.top());
    EXPECT_NEAR(entries[0].phone.right(), layout.column(0).right(), 0.01);

    EXPECT_GE(entries[1].phone.top(), entries[1].name.bottom() - 0.01);
    EXPECT_NEAR(entries[1].name.width(), layout.column(0).width(), 0.01);
    EXPECT_NEAR(entries[1].phone.right(), layout.column(0).right(), 0.01);
}

TEST(PhoneListLayoutTest, ATelUriPrintsAsItsNumberWithTheExtension) {
    const struct {
        const char* stored;
        const char* printed;
    } cases[] = {
        {"tel:+7-495-123-45-67;ext=102", "+7-495-123-45-67 доб. 102"},
        {"TEL:+7-495-123-45-67", "+7-495-123-45-67"},
        {"+7-495-123-45-67;ext=5", "+7-495-123-45-67 доб. 5"},
        {"tel:1234;phone-context=example.com;ext=7", "1234 доб. 7"},
        {"2-22-22", "2-22-22"},
        {"доб. 3; 2-22-22", "доб. 3; 2-22-22"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::PrintedPhone(QString::fromUtf8(c.stored)), QString::fromUtf8(c.printed))
            << c.stored;
    }
    // And so in the PDF a reader gets.
    QTemporaryDir dir;
    db::ContactList contacts;
    contacts.push_back(ui::ToCp1251(QStringLiteral("Приёмная")), "tel:+7-495-123-45-67;ext=102");
    const QString pdf = dir.filePath(QStringLiteral("tel.pdf"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ui::PhoneListPdf(contacts, kHeading, TableFont()));
    file.close();
    const QString text =
        pdf_reading::RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("+7-495-123-45-67 доб. 102"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("ext="))) << text.toStdString();
}

TEST(PhoneListPdfTest, EveryContactOnceEveryPageHeadedAndNumbered) {
    QTemporaryDir dir;
    const db::ContactList contacts = Sample(160);
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ui::PhoneListPdf(contacts, kHeading, TableFont()));
    file.close();

    const int pages = pdf_reading::PageCount(pdf);
    ASSERT_GE(pages, 2);
    const QString all = pdf_reading::ExpectHeadedPages(pdf, pages, QStringLiteral("офис.dat"),
                                                       QStringLiteral("22.12.2026"));
    pdf_reading::ExpectEveryContactOnce(all, contacts);
    EXPECT_EQ(pdf_reading::RenderPages(pdf, dir.path(), 30).size(), pages);
}

TEST(PhoneListPdfTest, AnEmptyListIsOneHeadedPage) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("empty.pdf"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ui::PhoneListPdf({}, kHeading, TableFont()));
    file.close();
    EXPECT_TRUE(pdf_reading::RunTool(QStringLiteral("pdfinfo"), {pdf})
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
    EXPECT_TRUE(pdf_reading::RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
                    .contains(ui::PageNumberText(1, 1)));
}

// A huge field is laid out as its start and an ellipsis, so it takes the
// room of a few thousand characters, not of millions.
TEST(PhoneListLayoutTest, AHugeFieldTakesTheRoomOfItsStart) {
    QTemporaryDir dir;
    QPdfWriter writer(dir.filePath(QStringLiteral("x.pdf")));
    writer.setResolution(600);
    ui::SetPhoneListPage(writer);
    const std::size_t limit = ui::kShownCharacters;
    db::ContactList huge, start;
    huge.push_back(std::string(400000, '\xDF'), "1-11");
    huge.push_back("\xC0", std::string(400000, '5'));
    start.push_back(std::string(limit, '\xDF') + "\x85", "1-11");  // \x85: the ellipsis
    start.push_back("\xC0", std::string(limit, '5') + "\x85");
    const ui::PhoneListLayout hugeLayout(huge, TableFont(), writer);
    const ui::PhoneListLayout startLayout(start, TableFont(), writer);
    ASSERT_EQ(hugeLayout.pages().size(), startLayout.pages().size());
    for (std::size_t p = 0; p < hugeLayout.pages().size(); ++p) {
        const auto& entries = hugeLayout.pages()[p].entries;
        const auto& expected = startLayout.pages()[p].entries;
        ASSERT_EQ(entries.size(), expected.size());
        for (std::size_t e = 0; e < entries.size(); ++e) {
            EXPECT_EQ(entries[e].name, expected[e].name);
            EXPECT_EQ(entries[e].phone, expected[e].phone);
        }
    }
}

}  // namespace

namespace {

struct Stop {};

// Laying out, then painting page by page: the progress only grows and
// reaches the last page; it may stop the pages at any report, and painted
// in a thread of its own with a detached font they come out as on the
// window thread.
TEST(PhoneListPdfTest, TheProgressGrowsMayStopAndPaintsTheSameOffTheWindowThread) {
    const db::ContactList contacts = Sample(600);
    std::vector<double> reports;
    const QByteArray here = ui::PhoneListPdf(contacts, kHeading, TableFont(),
                                             [&reports](double done) { reports.push_back(done); });
    ASSERT_GE(reports.size(), 4u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_GE(reports.front(), 0.0);
    EXPECT_LT(reports.back(), 1.0);
    EXPECT_GT(reports.back(), 0.9);

    for (const std::size_t stopAt : {std::size_t{0}, reports.size() / 2, reports.size() - 1}) {
        std::size_t seen = 0;
        EXPECT_THROW(ui::PhoneListPdf(contacts, kHeading, TableFont(),
                                      [&](double) {
                                          if (seen++ == stopAt) throw Stop{};
                                      }),
                     Stop);
    }

    QByteArray there;
    const QFont font = ui::DetachedFont(TableFont());
    std::thread painter([&] { there = ui::PhoneListPdf(contacts, kHeading, font); });
    painter.join();
    // The same pages; only the file's creation stamp and its identifier may
    // differ.
    QTemporaryDir dir;
    for (const auto& [name, bytes] : {std::pair{"here.pdf", here}, std::pair{"there.pdf", there}}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    EXPECT_EQ(
        pdf_reading::RunTool(QStringLiteral("pdftotext"),
                             {dir.filePath(QStringLiteral("here.pdf")), QStringLiteral("-")}),
        pdf_reading::RunTool(QStringLiteral("pdftotext"),
                             {dir.filePath(QStringLiteral("there.pdf")), QStringLiteral("-")}));
}

}  // namespace
