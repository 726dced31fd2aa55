// The main window's view and settings commands: "Сохранить", "Шрифт",
// "Таблица", "БД", the shortcuts of the menus, the table's pop-up menu from
// the keyboard, and the table's look remembered between runs.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include "database/database_form.h"
#include "settings/file_name_bytes.h"
#include "settings/table_view_settings.h"
#include "ui/Unit1.h"
#include "ui/database_info_window.h"
#include "ui/dialogs.h"
#include "ui/status_note.h"
#include "ui/string_grid.h"
#include "ui/table_look.h"
#include "ui/table_popup.h"
#include "ui/table_settings_window.h"

namespace {

// Long enough for a drag to pause without each pixel being written.
constexpr int kColumnsRestMs = 500;

QString ShownPath(const db::DatabaseFile& database) {
    return settings::FileNameFromBytes(database.path());
}

}  // namespace

void TForm1::SetUpViewCommands() {
    // Keys that a box or the table takes for itself (Ctrl+Z, Ctrl+C, the
    // arrows) are none of these; Qt gives the focused widget the first say
    // over a shortcut, so a box keeps its own keys.
    const auto shortcut = [this](const char* name, const QKeySequence& keys) {
        findChild<QAction*>(QString::fromLatin1(name))->setShortcut(keys);
    };
    shortcut("N2", QKeySequence(Qt::CTRL | Qt::Key_N));
    shortcut("N3", QKeySequence(Qt::CTRL | Qt::Key_O));
    shortcut("N5", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    shortcut("N15", QKeySequence(Qt::Key_F1));
    auto* find = new QAction(this);
    find->setObjectName(QStringLiteral("FindShortcut"));
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    addAction(find);
    connect(find, &QAction::triggered, this, [this] {
        Edit5->setFocus(Qt::ShortcutFocusReason);
        Edit5->end(false);
    });

    ui::OpenPopupFromKeyboard(StringGrid1, PopupMenu1);

    layoutFont_ = StringGrid1->font();
    ui::MakeColumnsResizable(StringGrid1);
    settingColumns_ = true;
    ui::ApplyRememberedLook(StringGrid1, layoutFont_);
    settingColumns_ = false;

    columnsRest_ = new QTimer(this);
    columnsRest_->setSingleShot(true);
    columnsRest_->setInterval(kColumnsRestMs);
    connect(columnsRest_, &QTimer::timeout, this,
            [this] { RunEvent([this] { RememberColumns(); }); });
    const auto columnsMoved = [this] {
        if (!settingColumns_) columnsRest_->start();
    };
    connect(StringGrid1->horizontalHeader(), &QHeaderView::sectionResized, this, columnsMoved);
    connect(StringGrid1->horizontalHeader(), &QHeaderView::sectionMoved, this, columnsMoved);
    // A drag that ends just before the program does is still the user's.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (!columnsRest_->isActive()) return;
        columnsRest_->stop();
        RunEvent([this] { RememberColumns(); });
    });

    note_ = new ui::StatusNote(StringGrid1, client_);
}

void TForm1::RememberColumns() {
    settings::WriteColumns(ui::ColumnWidths(*StringGrid1), ui::ColumnOrder(*StringGrid1));
}

void TForm1::N4Click() {
    // Every change goes to the file as it is made; there is nothing left to
    // save, and a box to say so would only be in the way.
    const QString text =
        DatabaseFile().bound()
            ? QStringLiteral("Все изменения уже записаны в файл %1").arg(ShownPath(DatabaseFile()))
            : QStringLiteral("База данных не выбрана: записывать нечего");
    note_->Show(text);
}

void TForm1::N10Click() {
    const std::optional<QFont> chosen = ui::Dialogs::ChooseFont(this, StringGrid1->font());
    if (!chosen) return;
    const QString text = chosen->toString();
    // The same check as at the next start, so that what is taken now is
    // also what comes back then.
    if (!ui::FontFromText(text)) {
        ui::Dialogs::ShowError(this,
                               QStringLiteral("Шрифт слишком мал или слишком велик для таблицы."),
                               QStringLiteral("Выберите «Вид» → «Шрифт» ещё раз и возьмите "
                                              "шрифт обычного размера."));
        return;
    }
    settings::WriteTableFont(text);
    ui::SetTableFont(StringGrid1, *chosen, layoutFont_);
}

void TForm1::N12Click() {
    if (tableSettings_ == nullptr) {
        tableSettings_ = new ui::TableSettingsWindow(this);
        ConnectTableSettings();
    }
    tableSettings_->ShowState(StringGrid1->showGrid(), StringGrid1->alternatingRowColors());
    ShowIfHidden(tableSettings_);
}

void TForm1::ConnectTableSettings() {
    // Each change is stored first; one that cannot be stored is not made,
    // and the window shows the table as it stays.
    const auto showState = [this] {
        tableSettings_->ShowState(StringGrid1->showGrid(), StringGrid1->alternatingRowColors());
    };
    connect(tableSettings_, &ui::TableSettingsWindow::GridLinesToggled, this,
            [this, showState](bool on) {
                RunEvent([&] {
                    settings::WriteGridLines(on);
                    StringGrid1->setShowGrid(on);
                });
                showState();
            });
    connect(tableSettings_, &ui::TableSettingsWindow::AlternatingRowsToggled, this,
            [this, showState](bool on) {
                RunEvent([&] {
                    settings::WriteAlternatingRows(on);
                    StringGrid1->setAlternatingRowColors(on);
                });
                showState();
            });
    connect(tableSettings_, &ui::TableSettingsWindow::LayoutColumnsRequested, this, [this] {
        RunEvent([this] {
            settings::ForgetColumns();
            columnsRest_->stop();
            settingColumns_ = true;
            StringGrid1->RestoreLayoutColumns();
            settingColumns_ = false;
        });
    });
}

void TForm1::N13Click() {
    if (databaseInfo_ == nullptr) {
        databaseInfo_ = new ui::DatabaseInfoWindow(this);
        connect(databaseInfo_, &ui::DatabaseInfoWindow::OpenFolderClicked, this,
                [this] { RunEvent([this] { OpenDatabaseFolderClick(); }); });
        connect(databaseInfo_, &ui::DatabaseInfoWindow::SortClicked, this,
                [this] { RunEvent([this] { SortDatabaseClick(); }); });
    }
    ShowDatabaseForm();
    ShowIfHidden(databaseInfo_);
}

void TForm1::ShowDatabaseForm() {
    databaseInfo_->ShowForm(ShownPath(DatabaseFile()), db::ReadDatabaseForm(DatabaseFile()));
}

void TForm1::OpenDatabaseFolderClick() {
    const QString folder =
        QDir::toNativeSeparators(QFileInfo(ShownPath(DatabaseFile())).absolutePath());
    if (!ui::Dialogs::OpenFolder(databaseInfo_, folder)) {
        ui::Dialogs::ShowError(databaseInfo_,
                               QStringLiteral("Не удалось открыть папку %1.").arg(folder),
                               QStringLiteral("Откройте её в файловом менеджере сами: путь "
                                              "можно выделить и скопировать в этом окне."));
    }
}

void TForm1::SortDatabaseClick() {
    const QMessageBox::StandardButton answer = ui::Dialogs::Ask(
        databaseInfo_, QStringLiteral("Упорядочить"),
        QStringLiteral("Переписать файл по порядку имён, с концом строки CR LF после каждого "
                       "поля? Всё, что стоит в файле за знаком конца (байт 26), пропадёт."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    // The history keeps what the rewrite replaced, for "Отменить".
    directory_.Sort();
    ListContacts(directory_.contacts());
    ShowDatabaseForm();
}
