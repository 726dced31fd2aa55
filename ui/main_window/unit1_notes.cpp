// The main window's notes that offer the next step: after the new-database
// window made a database, and after an export.
#include <QDir>
#include <QFileInfo>

#include "ui/common/dialogs.h"
#include "ui/common/status_note.h"
#include "ui/main_window/Unit1.h"

namespace {

QString Quoted(const QString& text) {
    return QStringLiteral("«%1»").arg(text);
}

QString FolderOf(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}

}  // namespace

// The new database becomes the one in use at the next start, as it always
// has; the note makes that one click sooner, through the very steps of
// "Открыть".
void TForm1::ShowCreatedNote(const QString& path) {
    const QString text = QStringLiteral(
                             "Создана база %1 в папке %2. Она откроется при следующем "
                             "запуске программы.")
                             .arg(Quoted(QFileInfo(path).fileName()), Quoted(FolderOf(path)));
    note_->Show(text, QStringLiteral("Открыть сейчас"),
                [this, path] { RunEvent([this, &path] { OpenDatabase(path); }); });
}

void TForm1::ShowExportedNote(const QString& path, std::size_t contacts) {
    const QString folder = FolderOf(path);
    const QString text = QStringLiteral("Экспорт: %1 контакта(ов) записано в файл %2 в папке %3.")
                             .arg(contacts)
                             .arg(Quoted(QFileInfo(path).fileName()), Quoted(folder));
    note_->Show(text, QStringLiteral("Открыть папку"), [this, folder] {
        if (!ui::Dialogs::OpenFolder(this, folder)) {
            ui::Dialogs::ShowError(this, QStringLiteral("Не удалось открыть папку %1.").arg(folder),
                                   QStringLiteral("Откройте её в файловом менеджере сами."));
        }
    });
}
