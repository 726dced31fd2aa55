/*
 * Carries out the table's view commands and the database window's commands. Column moves, the font
 * and the table options are written to the settings and applied to the grid, and the constructor
 * puts the remembered look back at the next start. Handlers connected to signals here run through
 * RunEvent, so an error in a slot goes to the error report. The two secondary windows are made on
 * first use and kept. They hold no state of their own to rely on: the grid and the database are
 * read again each time they are filled.
 */
#include "ui/main_window/view_commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QTimer>

#include "database/store/file_shape.h"
#include "settings/table_view_settings.h"
#include "ui/common/database_names.h"
#include "ui/common/database_subject.h"
#include "ui/common/dialogs.h"
#include "ui/common/error_report.h"
#include "ui/common/status_note.h"
#include "ui/table/string_grid.h"
#include "ui/table/table_look.h"
#include "ui/windows/database_info_window.h"
#include "ui/windows/table_settings_window.h"

namespace ui {
namespace {

// Long enough for a drag to pause without each pixel being written.
constexpr int kColumnsRestMs = 500;

}  // namespace

ViewCommands::ViewCommands(QWidget* window, StringGrid* grid, StatusNote* note,
                           db::Directory& directory, std::function<void()> listChanged)
    : QObject(window),
      window_(window),
      grid_(grid),
      note_(note),
      directory_(directory),
      listChanged_(std::move(listChanged)) {
    // Taken before the remembered look is applied, because ChooseFont later hands this font to
    // SetTableFont along with the chosen one. Read after that call, it could already be the user's
    // font.
    layoutFont_ = grid_->font();
    MakeColumnsResizable(grid_);
    settingColumns_ = true;
    ApplyRememberedLook(grid_, layoutFont_);
    settingColumns_ = false;

    columnsRest_ = new QTimer(this);
    columnsRest_->setSingleShot(true);
    columnsRest_->setInterval(kColumnsRestMs);
    // Starting a running timer begins its wait again, so a drag is written once, after it rests:
    // moves at 0, 200 and 400 ms give one write at about 900 ms.
    connect(columnsRest_, &QTimer::timeout, this,
            [this] { RunEvent([this] { RememberColumns(); }); });
    // Column changes the program makes itself must not be stored as the user's, so they are made
    // with settingColumns_ set.
    const auto columnsMoved = [this] {
        if (!settingColumns_) columnsRest_->start();
    };
    connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this, columnsMoved);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionMoved, this, columnsMoved);
    // A drag that ends just before the program does is still the user's.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        // An active timer means a change not yet written. It is stopped first, so that the same
        // change is not written a second time.
        if (!columnsRest_->isActive()) return;
        columnsRest_->stop();
        RunEvent([this] { RememberColumns(); });
    });
}

// The subject is passed as a callable, so the database is looked up when the subject is asked for,
// not before the handler, which may change it, has run.
bool ViewCommands::RunEvent(const std::function<void()>& handler) {
    return RunReportingErrors(window_, handler,
                              [this] { return DatabaseSubject(directory_.File()); });
}

void ViewCommands::RememberColumns() {
    settings::WriteColumns(ColumnWidths(*grid_), ColumnOrder(*grid_));
}

void ViewCommands::SaveNote() {
    // Every change goes to the file as it is made; there is nothing left to
    // save, and a box to say so would only be in the way.
    const QString text = directory_.File().bound()
                             ? QStringLiteral("Все изменения уже записаны в файл %1")
                                   .arg(DatabasePath(directory_.File()))
                             : QStringLiteral("База данных не выбрана: записывать нечего");
    note_->Show(text);
}

void ViewCommands::ChooseFont() {
    const std::optional<QFont> chosen = Dialogs::ChooseFont(window_, grid_->font());
    if (!chosen) return;
    const QString text = chosen->toString();
    // The same check as at the next start, so that what is taken now is
    // also what comes back then.
    if (!FontFromText(text)) {
        Dialogs::ShowError(window_,
                           QStringLiteral("Шрифт слишком мал или слишком велик для таблицы."),
                           QStringLiteral("Выберите «Вид» → «Шрифт» ещё раз и возьмите "
                                          "шрифт обычного размера."));
        return;
    }
    // Stored before it is applied: if the write throws, the table keeps its present font.
    settings::WriteTableFont(text);
    SetTableFont(grid_, *chosen, layoutFont_);
}

void ViewCommands::ShowTableSettings() {
    // The connections are made only together with the window. Connecting again at a later opening
    // would run each handler twice for one click.
    if (tableSettings_ == nullptr) {
        tableSettings_ = new TableSettingsWindow(window_);
        ConnectTableSettings();
    }
    tableSettings_->ShowState(grid_->showGrid(), grid_->alternatingRowColors());
    if (!tableSettings_->isVisible()) tableSettings_->show();
}

void ViewCommands::ConnectTableSettings() {
    // Each change is stored first; one that cannot be stored is not made,
    // and the window shows the table as it stays.
    const auto showState = [this] {
        tableSettings_->ShowState(grid_->showGrid(), grid_->alternatingRowColors());
    };
    // showState is captured by value because the slot outlives this function's locals. It runs
    // after RunEvent and reads the grid, so it shows the outcome whether or not the write
    // succeeded.
    connect(tableSettings_, &TableSettingsWindow::GridLinesToggled, this,
            [this, showState](bool on) {
                RunEvent([&] {
                    settings::WriteGridLines(on);
                    grid_->setShowGrid(on);
                });
                showState();
            });
    connect(tableSettings_, &TableSettingsWindow::AlternatingRowsToggled, this,
            [this, showState](bool on) {
                RunEvent([&] {
                    settings::WriteAlternatingRows(on);
                    grid_->setAlternatingRowColors(on);
                });
                showState();
            });
    connect(tableSettings_, &TableSettingsWindow::LayoutColumnsRequested, this, [this] {
        RunEvent([this] {
            settings::ForgetColumns();
            // A drag still waiting to be written would otherwise store its columns again just
            // after they were forgotten. The flag below keeps the restoring itself from starting
            // the timer anew.
            columnsRest_->stop();
            settingColumns_ = true;
            grid_->RestoreLayoutColumns();
            settingColumns_ = false;
        });
    });
}

void ViewCommands::ShowDatabaseWindow() {
    if (databaseInfo_ == nullptr) {
        databaseInfo_ = new DatabaseInfoWindow(window_);
        connect(databaseInfo_, &DatabaseInfoWindow::OpenFolderClicked, this,
                [this] { RunEvent([this] { OpenDatabaseFolder(); }); });
        connect(databaseInfo_, &DatabaseInfoWindow::SortClicked, this,
                [this] { RunEvent([this] { SortDatabase(); }); });
    }
    ShowFileShape();
    if (!databaseInfo_->isVisible()) databaseInfo_->show();
}

// Needs databaseInfo_ to exist: callers make the window first, check for it, or are reached from
// its own buttons. The file's shape is read anew at each call.
void ViewCommands::ShowFileShape() {
    databaseInfo_->ShowForm(DatabasePath(directory_.File()), db::ReadFileShape(directory_.File()));
}

void ViewCommands::OpenDatabaseFolder() {
    const QString folder =
        QDir::toNativeSeparators(QFileInfo(DatabasePath(directory_.File())).absolutePath());
    if (!Dialogs::OpenFolder(databaseInfo_, folder)) {
        Dialogs::ShowError(databaseInfo_,
                           QStringLiteral("Не удалось открыть папку %1.").arg(folder),
                           QStringLiteral("Откройте её в файловом менеджере сами: путь "
                                          "можно выделить и скопировать в этом окне."));
    }
}

void ViewCommands::SortDatabase() {
    const QMessageBox::StandardButton answer = Dialogs::Ask(
        databaseInfo_, QStringLiteral("Упорядочить"),
        QStringLiteral("Переписать файл по порядку имён, с концом строки CR LF после каждого "
                       "поля? Всё, что стоит в файле за знаком конца (байт 26), пропадёт."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Anything but an explicit Yes leaves the file as it is, and No is the default button.
    if (answer != QMessageBox::Yes) return;
    // The history keeps what the rewrite replaced, for "Отменить".
    directory_.Sort();
    // Reached only when the sort did not throw. The owner is told first, then the open window is
    // filled from the rewritten file.
    listChanged_();
    ShowFileShape();
}

// A hidden window is skipped without loss, since ShowDatabaseWindow reads the shape again before
// showing it.
void ViewCommands::DatabaseChanged() {
    if (databaseInfo_ != nullptr && databaseInfo_->isVisible()) ShowFileShape();
}

}  // namespace ui
