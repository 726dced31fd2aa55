#include "ui/exchange/exchange_commands.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScopeGuard>
#include <QWindow>
#include <exception>
#include <optional>
#include <string>

#include "database/platform/file_platform.h"
#include "database/store/database_io.h"
#include "interchange/contact_export.h"
#include "interchange/exchange_file.h"
#include "interchange/import_source.h"
#if PHONEBOOK_XLSX
#include "interchange/xlsx_export.h"
#endif
#include "settings/file_name_bytes.h"
#include "ui/common/database_names.h"
#include "ui/common/dialogs.h"
#include "ui/common/error_subject.h"
#include "ui/common/file_filters.h"
#include "ui/common/progress_run.h"
#include "ui/exchange/export_dialog.h"
#include "ui/exchange/import_preview.h"
#include "ui/exchange/phone_list_printer.h"
#include "ui/table/shown_contacts.h"

namespace ui {
namespace {

// Both name one existing file, also through links.
bool IsSameFile(const QString& a, const QString& b) {
    return db::platform::SameFile(settings::SystemFileNameBytes(a),
                                  settings::SystemFileNameBytes(b));
}

QString WithSuffix(const QString& path, const QString& suffix) {
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QLatin1Char('.') + suffix);
}

// `printFont` shares nothing with the windows' fonts (DetachedFont), and
// `progress` hears of the PDF's pages.
std::string ExportBytes(ExportFormat format, const db::ContactList& contacts,
                        const PhoneListHeading& heading, const QFont& printFont,
                        const PrintProgress& progress) {
    switch (format) {
        case ExportFormat::CsvUtf8:
            return interchange::CsvBytes(contacts, interchange::CsvFlavour::Utf8Comma);
        case ExportFormat::CsvWindows1251:
            return interchange::CsvBytes(contacts, interchange::CsvFlavour::Windows1251Semicolon);
        case ExportFormat::Xlsx:
#if PHONEBOOK_XLSX
            return interchange::XlsxBytes(contacts);
#else
            break;
#endif
        case ExportFormat::VCard:
            return interchange::VCardBytes(contacts);
        case ExportFormat::Pdf: {
            const QByteArray pdf = PhoneListPdf(contacts, heading, printFont, progress);
            return std::string(pdf.constData(), static_cast<std::size_t>(pdf.size()));
        }
    }
    return {};
}

}  // namespace

ExchangeCommands::ExchangeCommands(QWidget* window) : QObject(window), window_(window) {}

// In the folder of the last file imported, or exported, or of the database;
// with the filter of the last file's format, CSV the first time.
bool ExchangeCommands::Import(db::Directory& database) {
    QString last = !lastImported_.isEmpty() ? lastImported_ : lastExported_;
    if (last.isEmpty() && database.File().bound()) last = DatabasePath(database.File());
    const QString folder =
        last.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(last).absolutePath());
    const QString filter =
        lastImported_.isEmpty() ? kCsvFilter : FilterFitting(lastImported_, ImportFilters());
    const std::optional<QString> chosen =
        Dialogs::OpenFileName(window_, QStringLiteral("Импорт"), folder, ImportFilters(), filter);
    return chosen && ImportFile(database, *chosen);
}

bool ExchangeCommands::ImportFile(db::Directory& database, const QString& path) {
    lastImported_ = path;
    const FileSubject file{FileSubject::Role::ImportSource, path};
    // Read off the window thread, behind the progress bar. A file that
    // cannot be read as it was recognised is refused here, with its
    // message, before any window asks anything.
    std::optional<interchange::ImportSource> source;
    std::optional<ImportPreview::FirstRead> first;
    db::ContactList existing;
    const bool read = RunWithProgress(
        window_, QStringLiteral("Чтение файла «%1»…").arg(QFileInfo(path).fileName()),
        [&](ProgressReport& report) {
            source.emplace(
                OnFile(file,
                       [&] {
                           return interchange::ReadWholeFile(settings::SystemFileNameBytes(path));
                       }),
                path);
            source->SetProgress([&report](std::size_t done, std::size_t total) {
                report.Step(total == 0 ? -1.0
                                       : static_cast<double>(done) / static_cast<double>(total));
            });
            const interchange::Encoding encoding = source->detectedEncoding();
            first.emplace();
            first->result = source->Read(encoding);
            if (source->format() == interchange::Format::Csv)
                first->layout = source->Layout(encoding);
            source->SetProgress({});
            // The database as it is now, for the count of those it holds
            // already; the addition looks again under its lock.
            existing = db::ReadAllContacts(database.File());
            first->there = db::AlreadyThere(existing, first->result.contacts);
        });
    if (!read) return false;

    ImportPreview preview(*source, path, existing, window_, std::move(first));
    if (Dialogs::Exec(preview) != QDialog::Accepted || !preview.readable()) return false;
    // The change, too, runs off the window thread: in a list of its own,
    // under the file's lock from its read to its replace; "Отмена" stops
    // it until the replace begins, with the file as it was.
    const db::ContactList& incoming = preview.contacts();
    const bool skipExisting = !preview.keepDuplicates();
    const bool changed = RunWithProgress(
        window_, QStringLiteral("Импорт из файла «%1»…").arg(QFileInfo(path).fileName()),
        [&](ProgressReport& report) {
            const db::Directory::ChangeSteps steps{[&report](double done) { report.Step(done); },
                                                   [&report] { report.Finishing(); }};
            database.AddManyAside(incoming, skipExisting, steps);
        });
    if (!changed) return false;
    database.AdoptAside();
    return true;
}

std::optional<ExchangeCommands::Exported> ExchangeCommands::Export(const db::DatabaseFile& database,
                                                                   const ShownContacts& shown,
                                                                   const QFont& tableFont) {
    const db::ContactList all = db::ReadAllContacts(database);
    const bool result = shown.IsSearchResult();
    ExportDialog dialog(all.size(), result ? std::optional(shown.size()) : std::nullopt, window_);
    if (Dialogs::Exec(dialog) != QDialog::Accepted) return std::nullopt;

    const ExportFormat format = dialog.format();
    const QString path = SavePath(database, SuffixOf(format));
    if (path.isEmpty()) return std::nullopt;
    const db::ContactList contacts = dialog.onlyResult() ? shown.Rows() : all;
    const PhoneListHeading heading{DatabaseFileName(database), QDate::currentDate()};
    const FileSubject target{FileSubject::Role::ExportTarget, path};
    const QFont printFont = DetachedFont(tableFont);
    // Made and written off the window thread (the PDF too: its pages are
    // laid out and painted there); the file is replaced only at the end,
    // so "Отмена" leaves an existing one whole and makes none.
    const bool written = RunWithProgress(
        window_, QStringLiteral("Экспорт в файл «%1»…").arg(QFileInfo(path).fileName()),
        [&](ProgressReport& report) {
            const std::string bytes =
                ExportBytes(format, contacts, heading, printFont,
                            [&report](double done) { report.Step(0.5 * done); });
            report.Step(0.5);
            OnFile(target, [&] {
                interchange::WriteExportFile(
                    settings::SystemFileNameBytes(path), bytes, [&](std::size_t done) {
                        report.Step(0.5 + 0.5 * static_cast<double>(done) /
                                              static_cast<double>(bytes.size()));
                    });
            });
        });
    if (!written) return std::nullopt;
    lastExported_ = path;
    return Exported{path, contacts.size()};
}

// The file to export to, offered beside the database under its name the
// first time, later under the last one exported, or beside the last file
// imported; an existing file is replaced only when the user says so, and
// the database in use never. Empty when the user cancels.
QString ExchangeCommands::SavePath(const db::DatabaseFile& database, const QString& suffix) {
    QString offered = WithSuffix(DatabasePath(database), suffix);
    if (!lastExported_.isEmpty()) {
        offered = WithSuffix(lastExported_, suffix);
    } else if (!lastImported_.isEmpty()) {
        offered = QFileInfo(lastImported_).dir().filePath(QFileInfo(offered).fileName());
    }
    offered = QDir::toNativeSeparators(offered);
    const QStringList filters = ExportFilters(suffix);
    const std::optional<QString> chosen = Dialogs::SaveFileName(
        window_, QStringLiteral("Экспорт"), offered, filters, filters.constFirst(), suffix);
    if (!chosen) return {};
    // Replacing the database in use by its own export would lose it: the
    // program reads the file again for every command.
    if (IsSameFile(*chosen, DatabasePath(database))) {
        Dialogs::ShowError(window_,
                           QStringLiteral("Файл «%1» — база данных, открытая в программе. "
                                          "Экспорт в него заменил бы её; выберите другой файл.")
                               .arg(QFileInfo(*chosen).fileName()),
                           QStringLiteral("Выберите «Фаил» → «Экспорт…» ещё раз и укажите "
                                          "другое имя файла."));
        return {};
    }
    if (QFileInfo::exists(*chosen)) {
        const QMessageBox::StandardButton answer =
            Dialogs::Ask(window_, QStringLiteral("Экспорт"),
                         QStringLiteral("Файл «%1» уже существует. Заменить его?")
                             .arg(QFileInfo(*chosen).fileName()),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) return {};
    }
    return *chosen;
}

void ExchangeCommands::Print(const db::DatabaseFile& database, const ShownContacts& shown,
                             const QFont& tableFont) {
    const db::ContactList all = db::ReadAllContacts(database);
    bool onlyResult = false;
    if (shown.IsSearchResult()) {
        const QMessageBox::StandardButton answer = Dialogs::Ask(
            window_, QStringLiteral("Печать"),
            QStringLiteral("В таблице показан результат поиска: %1 контакта(ов). Напечатать "
                           "только его?\n\n«Нет» — напечатать весь справочник (%2 контакта(ов)).")
                .arg(shown.size())
                .arg(all.size()),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Cancel) return;
        onlyResult = answer == QMessageBox::Yes;
    }
    const db::ContactList contacts = onlyResult ? shown.Rows() : all;
    const PhoneListHeading heading{DatabaseFileName(database), QDate::currentDate()};
    const QFont printFont = DetachedFont(tableFont);

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(heading.fileName);
    SetPhoneListPage(printer);
    QPrintPreviewDialog preview(&printer, window_);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    // "Отмена" of the preview's pages closes the preview; an error of
    // painting them is shown once it has closed.
    bool stopped = false;
    std::exception_ptr error;
    connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* target) {
        if (stopped) return;
        try {
            if (!PaintWithProgress(preview, *target, contacts, heading, printFont)) stopped = true;
        } catch (...) {
            error = std::current_exception();
            stopped = true;
        }
        if (stopped) QMetaObject::invokeMethod(&preview, &QDialog::reject, Qt::QueuedConnection);
    });
    Dialogs::Exec(preview);
    if (error) std::rethrow_exception(error);
}

// The pages painted off the window thread behind the progress dialog, for
// the preview or for the printer. The preview's own view of its pages
// stays unpainted meanwhile: Qt drops the old pages as the new ones are
// painted.
bool ExchangeCommands::PaintWithProgress(QDialog& preview, QPrinter& printer,
                                         const db::ContactList& contacts,
                                         const PhoneListHeading& heading, const QFont& printFont) {
    auto* pages = preview.findChild<QPrintPreviewWidget*>();
    const bool updates = pages && pages->updatesEnabled();
    if (pages) pages->setUpdatesEnabled(false);
    const auto restore = qScopeGuard([&] {
        if (pages) pages->setUpdatesEnabled(updates);
    });
    const bool previewing =
        printer.paintEngine() && printer.paintEngine()->type() == QPaintEngine::Picture;
    // Over the preview once it is on the screen; its first pages are
    // painted while it is still being shown.
    const bool shown = preview.windowHandle() && preview.windowHandle()->isVisible();
    return RunWithProgress(shown ? static_cast<QWidget*>(&preview) : window_,
                           previewing ? QStringLiteral("Подготовка страниц к просмотру…")
                                      : QStringLiteral("Печать: страницы передаются принтеру…"),
                           [&](ProgressReport& report) {
                               PrintPhoneList(printer, contacts, heading, printFont,
                                              [&report](double done) { report.Step(done); });
                           });
}

}  // namespace ui
