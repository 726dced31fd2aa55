// The main window's undo and redo: "Отменить" and "Повторить" at the end of
// the table's pop-up menu. The database's history does the work; the table
// then lists the file as the step left it, the changed contact current.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "database/directory.h"

class QWidget;

namespace ui {

class StatusNote;
class StringGrid;

class UndoCommands : public QObject {
    Q_OBJECT

public:
    // `listChanged` lists in the table, with its count, the contacts the
    // database's last operation left in directory.contacts();
    // `databaseChanged` runs after every step that read the file, for what
    // else shows the file (the database window).
    UndoCommands(QWidget* window, StringGrid* grid, StatusNote* note, db::Directory& directory,
                 std::function<void()> listChanged, std::function<void()> databaseChanged);

    void Undo();  // "Отменить": every change this run made, taken back
    void Redo();  // "Повторить": every change taken back, made again

private:
    void ShowStep(const db::ChangeResult& result, const QString& nothing, const QString& refusal);

    QWidget* window_;
    StringGrid* grid_;
    StatusNote* note_;
    db::Directory& directory_;
    std::function<void()> listChanged_;
    std::function<void()> databaseChanged_;
};

}  // namespace ui
