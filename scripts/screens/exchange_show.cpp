// For looking at the exchange windows and the printed list without driving
// the main window:
//   ui_exchange_show preview FILE [DATABASE] [--quit-after=N] [--grab=OUT.png]
//       shows the import preview of FILE (duplicates counted against
//       DATABASE when given) until closed or N milliseconds have passed;
//       with --grab, writes the window's picture instead and ends (this
//       works on the offscreen platform too);
//   ui_exchange_show pdf DATABASE OUT.pdf [--date=YYYY-MM-DD]
//       writes the PDF export of DATABASE, as "Экспорт…" writes it, headed
//       with today's date or the one given;
//   ui_exchange_show xlsx DATABASE OUT.xlsx
//       writes the Excel workbook of DATABASE, as "Экспорт…" writes it;
//   ui_exchange_show progress FILE --grab=OUT.png
//       shows the progress dialog of reading FILE for import, stopped at
//       four tenths for the picture, which it writes; then cancels;
//   ui_exchange_show finishing FILE --grab=OUT.png
//       the same for the import's change of the database once the file is
//       being replaced: the finishing text, "Отмена" disabled.
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "database/store/database_io.h"
#include "interchange/exchange_file.h"
#include "interchange/import_source.h"
#include "settings/file_name_bytes.h"
#include "ui/common/font_substitutions.h"
#include "ui/common/progress_run.h"
#include "ui/exchange/import_preview.h"
#include "ui/exchange/phone_list_printer.h"
#if PHONEBOOK_XLSX
#include "interchange/xlsx_export.h"
#endif
#include "ui/common/window_parts.h"

namespace {

std::string Bytes(const QString& path) {
    return settings::FileNameBytes(path);
}

struct Options {
    int quitAfter = 0;
    QString grab;
    QDate date = QDate::currentDate();
};

int Preview(QApplication& app, const QStringList& args, const Options& options) {
    interchange::ImportSource source(interchange::ReadWholeFile(Bytes(args.at(1))), args.at(1));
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

#if PHONEBOOK_XLSX
int Xlsx(const QStringList& args) {
    interchange::WriteExportFile(Bytes(args.at(2)),
                                 interchange::XlsxBytes(db::ReadAllContacts(Bytes(args.at(1)))));
    return 0;
}
#endif

// The work stands still at four tenths until the picture is taken, then
// the picture's taker presses "Отмена".
int Progress(const QStringList& args, const Options& options) {
    ui::SetProgressDelay(0);
    std::atomic<bool> grabbed{false};
    bool saved = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(w);
            if (!dialog || !dialog->isVisible() || dialog->value() < 400 || grabbed) continue;
            saved = dialog->grab().save(options.grab);
            grabbed = true;
            dialog->findChild<QPushButton*>(QStringLiteral("ProgressCancelButton"))->click();
        }
    });
    look.start(20);
    const bool done = ui::RunWithProgress(
        nullptr, QStringLiteral("Чтение файла «%1»…").arg(QFileInfo(args.at(1)).fileName()),
        [&](ui::ProgressReport& report) {
            report.Step(0.4);
            while (!grabbed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            report.Step(0.4);
        });
    if (!saved || done) std::fprintf(stderr, "cannot write %s\n", qPrintable(options.grab));
    return saved && !done ? 0 : 1;
}

// The work stands still once it is finishing, until the dialog says so and
// its picture is taken.
int Finishing(const QStringList& args, const Options& options) {
    ui::SetProgressDelay(0);
    std::atomic<bool> grabbed{false};
    bool saved = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(w);
            if (!dialog || !dialog->isVisible() || grabbed ||
                dialog->labelText() != ui::FinishingText())
                continue;
            saved = dialog->grab().save(options.grab);
            grabbed = true;
        }
    });
    look.start(20);
    const bool done = ui::RunWithProgress(
        nullptr, QStringLiteral("Импорт из файла «%1»…").arg(QFileInfo(args.at(1)).fileName()),
        [&](ui::ProgressReport& report) {
            report.Step(0.8);
            report.Finishing();
            while (!grabbed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    if (!saved || !done) std::fprintf(stderr, "cannot write %s\n", qPrintable(options.grab));
    return saved && done ? 0 : 1;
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
#if PHONEBOOK_XLSX
        if (args.size() == 3 && args[0] == QLatin1String("xlsx")) return Xlsx(args);
#endif
        if (args.size() == 2 && args[0] == QLatin1String("progress") && !options.grab.isEmpty())
            return Progress(args, options);
        if (args.size() == 2 && args[0] == QLatin1String("finishing") && !options.grab.isEmpty())
            return Finishing(args, options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fprintf(
        stderr,
        "usage: ui_exchange_show preview FILE [DATABASE] [--quit-after=N] [--grab=OUT.png]\n"
        "       ui_exchange_show pdf DATABASE OUT.pdf [--date=YYYY-MM-DD]\n"
        "       ui_exchange_show xlsx DATABASE OUT.xlsx\n"
        "       ui_exchange_show progress FILE --grab=OUT.png\n"
        "       ui_exchange_show finishing FILE --grab=OUT.png\n");
    return 2;
}
