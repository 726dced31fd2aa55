// For looking at the exchange windows and the printed list without driving
// the main window:
//   ui_exchange_show preview FILE [DATABASE] [--quit-after=N] [--grab=OUT.png]
//       shows the import preview of FILE (duplicates counted against
//       DATABASE when given) until closed or N milliseconds have passed;
//       with --grab, writes the window's picture instead and ends (this
//       works on the offscreen platform too);
//   ui_exchange_show pdf DATABASE OUT.pdf [--date=YYYY-MM-DD]
//       writes the PDF export of DATABASE, as "Экспорт…" writes it, headed
//       with today's date or the one given.
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "database/database_io.h"
#include "interchange/exchange_file.h"
#include "interchange/import_source.h"
#include "ui/font_substitutions.h"
#include "ui/import_preview.h"
#include "ui/phone_list_printer.h"
#include "ui/window_parts.h"

namespace {

std::string Bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

struct Options {
    int quitAfter = 0;
    QString grab;
    QDate date = QDate::currentDate();
};

int Preview(QApplication& app, const QStringList& args, const Options& options) {
    const interchange::ImportSource source(interchange::ReadWholeFile(Bytes(args.at(1))),
                                           args.at(1));
    const db::ContactList existing =
        args.size() > 2 ? db::ReadAllContacts(Bytes(args.at(2))) : db::ContactList();
    ui::ImportPreview preview(source, args.at(1), existing, nullptr);
    preview.move(40, 40);
    preview.show();
    if (!options.grab.isEmpty()) {
        // Laid out and painted at the size it opens with.
        QApplication::processEvents();
        if (!preview.grab().save(options.grab)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(options.grab));
            return 1;
        }
        return 0;
    }
    if (options.quitAfter > 0) QTimer::singleShot(options.quitAfter, &app, &QApplication::quit);
    QObject::connect(&preview, &QDialog::finished, &app, &QApplication::quit);
    return app.exec();
}

int Pdf(const QStringList& args, const Options& options) {
    const db::ContactList contacts = db::ReadAllContacts(Bytes(args.at(1)));
    const ui::PhoneListHeading heading{QFileInfo(args.at(1)).fileName(), options.date};
    // The table's font, as the main window sets it.
    const QByteArray pdf =
        ui::PhoneListPdf(contacts, heading, ui::PixelFont("MS Sans Serif", 16, true, false));
    interchange::WriteExportFile(
        Bytes(args.at(2)), std::string(pdf.constData(), static_cast<std::size_t>(pdf.size())));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::RegisterFontSubstitutions();
    QStringList args;
    Options options;
    for (const QString& arg : QApplication::arguments().mid(1)) {
        if (arg.startsWith(QStringLiteral("--quit-after=")))
            options.quitAfter = arg.mid(13).toInt();
        else if (arg.startsWith(QStringLiteral("--grab=")))
            options.grab = arg.mid(7);
        else if (arg.startsWith(QStringLiteral("--date=")))
            options.date = QDate::fromString(arg.mid(7), Qt::ISODate);
        else
            args << arg;
    }
    if (!options.date.isValid()) args.clear();  // to the usage below
    try {
        if (args.size() >= 2 && args[0] == QLatin1String("preview"))
            return Preview(app, args, options);
        if (args.size() == 3 && args[0] == QLatin1String("pdf")) return Pdf(args, options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fprintf(
        stderr,
        "usage: ui_exchange_show preview FILE [DATABASE] [--quit-after=N] [--grab=OUT.png]\n"
        "       ui_exchange_show pdf DATABASE OUT.pdf [--date=YYYY-MM-DD]\n");
    return 2;
}
