// The commands that move contacts between the database and other files:
// "Импорт…", "Экспорт…" and "Печать…" of the main window's file menu.
//
// Each runs as one event of the main window and stops at its first failing
// step by letting the error propagate (db::IoError, interchange::ImportError),
// which the window shows in its error box; nothing is written before every
// question is answered, and a bad file writes nothing at all.
#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <cstddef>
#include <optional>

#include "database/format/contact_list.h"
#include "database/store/database_file.h"
#include "database/store/directory.h"
#include "ui/exchange/phone_list_printer.h"

class QDialog;
class QPrinter;
class QWidget;

namespace ui {

class ShownContacts;

class ExchangeCommands : public QObject {
    Q_OBJECT

public:
    explicit ExchangeCommands(QWidget* window);

    // Chooses a file, shows what it gives in the preview and, once the user
    // agrees, merges it into the database in one locked replace, sorted.
    // Returns whether contacts were added (the database is then listed
    // again by the caller).
    // The contacts go in through `database`, whose history can take the
    // import back.
    bool Import(db::Directory& database);
    // The same for a file given, not chosen: dropped or on the command line.
    bool ImportFile(db::Directory& database, const QString& path);

    // What an export wrote, and where.
    struct Exported {
        QString path;
        std::size_t contacts = 0;
    };

    // `shown`: what the table shows now; its rows may go out instead of
    // the whole database when they are a search result. Nothing when the
    // user cancelled.
    std::optional<Exported> Export(const db::DatabaseFile& database, const ShownContacts& shown,
                                   const QFont& tableFont);
    void Print(const db::DatabaseFile& database, const ShownContacts& shown,
               const QFont& tableFont);

private:
    QString SavePath(const db::DatabaseFile& database, const QString& suffix);
    // False when the user pressed "Отмена".
    bool PaintWithProgress(QDialog& preview, QPrinter& printer, const db::ContactList& contacts,
                           const PhoneListHeading& heading, const QFont& printFont);

    QWidget* window_;
    QString lastImported_;
    QString lastExported_;
};

}  // namespace ui
