// For looking at the exchange windows and the printed list without driving
// the main window:
//   ui_exchange_show preview FILE [DATABASE] [--quit-after=N]
//       shows the import preview of FILE (duplicates counted against
//       DATABASE when given) until closed or N milliseconds have passed;
//   ui_exchange_show pdf DATABASE OUT.pdf
//       writes the PDF export of DATABASE, as "Экспорт…" writes it.
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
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

int Preview(QApplication& app, const QStringList& args, int quitAfter) {
    const interchange::ImportSource source(interchange::ReadWholeFile(Bytes(args.at(1))),
                                           args.at(1));
    const db::ContactList existing =
        args.size() > 2 ? db::ReadAllContacts(Bytes(args.at(2))) : db::ContactList();
    ui::ImportPreview preview(source, args.at(1), existing, nullptr);
    preview.move(40, 40);
    preview.show();
    if (quitAfter > 0) QTimer::singleShot(quitAfter, &app, &QApplication::quit);
    QObject::connect(&preview, &QDialog::finished, &app, &QApplication::quit);
    return app.exec();
}

int Pdf(const QStringList& args) {
    const db::ContactList contacts = db::ReadAllContacts(Bytes(args.at(1)));
    const ui::PhoneListHeading heading{QFileInfo(args.at(1)).fileName(), QDate::currentDate()};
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
    int quitAfter = 0;
    for (const QString& arg : QApplication::arguments().mid(1)) {
        if (arg.startsWith(QStringLiteral("--quit-after=")))
            quitAfter = arg.mid(13).toInt();
        else
            args << arg;
    }
    try {
        if (args.size() >= 2 && args[0] == QLatin1String("preview"))
            return Preview(app, args, quitAfter);
        if (args.size() == 3 && args[0] == QLatin1String("pdf")) return Pdf(args);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: ui_exchange_show preview FILE [DATABASE] | pdf DATABASE OUT.pdf\n");
    return 2;
}
