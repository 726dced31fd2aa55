// The main window's view and settings commands: "Сохранить", "Шрифт",
// "Таблица", "БД" with the database window's own buttons, and the table's
// look remembered between runs.
#pragma once

#include <QFont>
#include <QObject>
#include <functional>

#include "database/directory.h"

class QTimer;
class QWidget;

namespace ui {

class DatabaseInfoWindow;
class StatusNote;
class StringGrid;
class TableSettingsWindow;

class ViewCommands : public QObject {
    Q_OBJECT

public:
    // Puts the remembered look back over the table's layout and from then
    // on remembers the columns the user moves. `listChanged` lists in the
    // table, with its count, the contacts the database's last operation
    // left in directory.contacts().
    ViewCommands(QWidget* window, StringGrid* grid, StatusNote* note, db::Directory& directory,
                 std::function<void()> listChanged);

    void SaveNote();    // "Сохранить": a note that every change is already in the file
    void ChooseFont();  // "Шрифт": the table's font, remembered
    void ShowTableSettings();   // "Таблица": the table's settings window
    void ShowDatabaseWindow();  // "БД": the database window, filled afresh

    // The database window, when it is shown, filled afresh after a change
    // made elsewhere.
    void DatabaseChanged();

private:
    void RememberColumns();
    void ConnectTableSettings();
    void ShowDatabaseForm();
    // The database window's buttons: its folder in the file manager; the
    // database rewritten sorted in the written form, after a confirmation.
    void OpenDatabaseFolder();
    void SortDatabase();
    bool RunEvent(const std::function<void()>& handler);

    QWidget* window_;
    StringGrid* grid_;
    StatusNote* note_;
    db::Directory& directory_;
    std::function<void()> listChanged_;
    // The table's font as the layout has it; row heights are measured from it.
    QFont layoutFont_;
    TableSettingsWindow* tableSettings_ = nullptr;
    DatabaseInfoWindow* databaseInfo_ = nullptr;
    // Column drags are remembered once they have come to rest; columns
    // set by the program itself are not the user's.
    QTimer* columnsRest_ = nullptr;
    bool settingColumns_ = false;
};

}  // namespace ui
