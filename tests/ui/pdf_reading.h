// A PDF of the printed list as a reader sees it, through poppler-utils:
// its page count (pdfinfo), the text of each page (pdftotext) and the
// pages rendered to pictures (pdftoppm).
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "database/format/contact_list.h"
#include "ui/common/cp1251_boundary.h"
#include "ui/exchange/phone_list_printer.h"

namespace pdf_reading {

inline QString RunTool(const QString& program, const QStringList& arguments) {
    const QString path = QStandardPaths::findExecutable(program);
    EXPECT_FALSE(path.isEmpty()) << program.toStdString() << " missing (poppler-utils)";
    QProcess process;
    process.start(path, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline int PageCount(const QString& pdf) {
    static const QRegularExpression pagesLine(QStringLiteral("Pages:\\s+(\\d+)"));
    return pagesLine.match(RunTool(QStringLiteral("pdfinfo"), {pdf})).captured(1).toInt();
}

inline QString PageText(const QString& pdf, int page) {
    return RunTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                    QString::number(page), pdf, QStringLiteral("-")});
}

inline QString Squeezed(QString text) {
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

// Every page carries the file name, the date and "стр. N из M"; returns
// the text of all pages.
inline QString ExpectHeadedPages(const QString& pdf, int pages, const QString& fileName,
                                 const QString& date) {
    QString all;
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE(p);
        const QString text = PageText(pdf, p);
        EXPECT_TRUE(text.contains(fileName)) << text.toStdString();
        EXPECT_TRUE(text.contains(date)) << text.toStdString();
        EXPECT_TRUE(text.contains(ui::PageNumberText(p, pages))) << text.toStdString();
        all += text;
    }
    return all;
}

// Every contact's number and name appear exactly once in the text. A number
// stands on the line of its name's first line, so the two interleave in the
// text: numbers are counted and taken out first, then the names, each on
// its own whatever lines it was wrapped into.
inline void ExpectEveryContactOnce(const QString& pagesText, const db::ContactList& contacts) {
    QString text = Squeezed(pagesText);
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        if (contacts.phone(i).empty()) continue;
        const QRegularExpression phone(
            QStringLiteral("(?<![\\d-])") +
            QRegularExpression::escape(ui::FromCp1251(contacts.phone(i))) +
            QStringLiteral("(?!\\d)"));
        EXPECT_EQ(text.count(phone), 1) << contacts.phone(i);
        text.replace(phone, QStringLiteral(" "));
    }
    text = Squeezed(text);
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const QString name = ui::FromCp1251(contacts.name(i));
        const QRegularExpression whole(QRegularExpression::escape(name) +
                                       QStringLiteral("(?!\\d)"));
        EXPECT_EQ(text.count(whole), 1) << name.toStdString();
    }
}

// Renders every page with pdftoppm into `folder` and returns the pictures'
// names, "page-1.png" ... (the number as wide as the page count's).
inline QStringList RenderPages(const QString& pdf, const QString& folder, int resolution) {
    RunTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(resolution), QStringLiteral("-png"), pdf,
             QDir(folder).filePath(QStringLiteral("page"))});
    return QDir(folder).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
}

}  // namespace pdf_reading
