// The main window: the search panel, the contact table, the add and delete
// panel, the menus, and every command behind them.
//
// The handlers carry the names the program has always used. Each one runs
// its steps in order and stops at the first failing step by letting the
// error (db::IoError, settings::SettingsError) propagate; the window's own
// wiring of its events catches it there and shows the error box, so what
// was done before the failure stays done. Called directly, the handlers
// throw.
#pragma once

#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "database/directory.h"

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QTimer;

namespace ui {
class BitBtn;
class ChangeNote;
class DatabaseInfoWindow;
class FoundTextDelegate;
class RowEditor;
class StatusNote;
class ExchangeCommands;
class StringGrid;
class TableSettingsWindow;
}  // namespace ui

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    // Builds every control, then runs FormCreate, showing its error at once.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The About (TForm2), new-database (TForm3) and Help (TForm4) windows,
    // created hidden after this one. They do not keep the program running
    // once this window closes. This window only shows them.
    void SetSecondaryWindows(QWidget* form2, QWidget* form3, QWidget* form4);

    // The database in use.
    const db::DatabaseFile& DatabaseFile() const { return directory_.File(); }

    // ---- handlers ------------------------------------------------------

    // Reads the remembered path, binds the database, writes the headings
    // and lists the database.
    void FormCreate();

    // Empties the listed rows, lists every contact of the database with its
    // row number and reports the count in Label5.
    void ShowAllContacts();

    // Copies cell (column, row) and the cell right of it into Edit3, Edit4;
    // of a long field only its start and an ellipsis.
    void StringGrid1SelectCell(int column, int row);

    void BitBtn1Click();  // "Добавить"
    void BitBtn2Click();  // "Удалить", after confirmation
    void BitBtn3Click();  // "Поиск": exact search

    // As-you-type search over names / phones with the key's Windows-1251
    // code (8 Backspace, 13 Enter, 27 Escape), before the box takes it.
    void Edit5KeyPress(unsigned char key);
    void Edit6KeyPress(unsigned char key);

    void N2Click();  // "Создать": shows the new-database window, empties the table
    void N3Click();  // "Открыть"
    // What "Открыть" does with the file chosen: remembered, bound, listed.
    void OpenDatabase(const QString& chosen);
    void N5Click();   // "Сохранить как"
    void N6Click();   // "Закрыть": empties as many rows as the database has contacts
    void N8Click();   // "Выход"
    void N15Click();  // "Помощь"
    void N16Click();  // "О программе"

    // The view and settings commands (unit1_view_commands.cpp).
    void N4Click();   // "Сохранить": a note that every change is already in the file
    void N10Click();  // "Шрифт": the table's font, remembered
    void N12Click();  // "Таблица": the table's settings window
    void N13Click();  // "БД": the database window, filled afresh
    // The database window's buttons: its folder in the file manager; the
    // database rewritten sorted in the written form, after a confirmation.
    void OpenDatabaseFolderClick();
    void SortDatabaseClick();

    // The table's undo and redo (unit1_undo_commands.cpp): every change
    // this run made to the database in use, taken back or made again.
    void N25Click();  // "Отменить"
    void N26Click();  // "Повторить"

    // Changing contacts in the table itself (unit1_edit_commands.cpp).
    void N17Click();  // "Добавить": a new contact typed into the row after the listing
    void N18Click();  // "Удалить": the contacts of the selected rows, after confirmation
    void N19Click();  // "Редактировать": the current row's contact changed in place

    // In unit1_exchange.cpp:
    void N21Click();  // "Импорт…": merges a CSV, vCard or database file in
    void N22Click();  // "Экспорт…": the database or the search result to a file
    void N23Click();  // "Печать…": the phone list in the print preview

    // Notes over the table that offer the next step (unit1_notes.cpp): a
    // database made in the new-database window, to open now; a file an
    // export wrote, whose folder can be opened.
    void ShowCreatedNote(const QString& path);
    void ShowExportedNote(const QString& path, std::size_t contacts);

private:
    // The controls, menus and layout, and the window's first size and place
    // (unit1_layout.cpp).
    void BuildWindow();
    void BuildSearchPanel();
    void BuildGrid();
    void BuildEditPanel();
    void BuildMenus();
    void BuildLayout();
    void SetFocusOrder();
    void PlaceWindow();
    // What each control and menu entry runs.
    void ConnectEvents();
    // Shortcuts, the pop-up from the keyboard, the remembered look of the
    // table and the note area (unit1_view_commands.cpp).
    void SetUpViewCommands();
    void RememberColumns();
    void ShowDatabaseForm();
    void ConnectTableSettings();
    // Enter in Edit1 and Edit2, and the added contact shown
    // (unit1_added_contact.cpp).
    void SetUpAddKeys();
    // `position`: the added contact's place in the listed contacts.
    void ShowAddedContact(std::size_t position);
    // The keys of "Отменить" and "Повторить".
    void SetUpUndoCommands();
    // The note of another copy's change to the listed database
    // (unit1_change_note.cpp).
    void SetUpChangeNote();
    void ShowStep(const db::ChangeResult& result, const QString& nothing, const QString& refusal);
    // The table's editing, its shortcuts and the found text marked
    // (unit1_edit_commands.cpp).
    void SetUpEditCommands();
    void SaveRowEdit();
    void ShowFoundText(bool phones, db::IncrementalResult& result);

    // Runs one event's handler; a failure ends it and shows the error box.
    // Returns whether the handler ran to its end.
    bool RunEvent(const std::function<void()>& handler);
    // The database's path as the user names it; empty when none is bound.
    QString ShownDatabasePath() const;

    // `before`: the box's text before the key.
    void IncrementalSearch(bool phones, const std::string& before, unsigned char key);
    // The table made to show the result for the text a search box now holds
    // (unit1_search_follow.cpp).
    void FollowSearchBox(bool phones, const QString& text, bool removal);
    // Lists contacts already read (or just written) in place of the table's
    // listing and reports their count in Label5, as ShowAllContacts does
    // after its read.
    void ListContacts(const db::ContactList& contacts);
    // The question before a deletion, with what goes under it when told;
    // only Yes goes on.
    bool ConfirmDelete(const QString& details = QString());
    // The name a deletion removes: Edit3's text, or the whole field selected
    // when Edit3 still holds the start it was given of it.
    std::string DeletedName() const;
    // Asks before Save as replaces a file other than the database in use.
    bool ConfirmReplace(const QString& path);
    void SetCountLabel(QLabel* label, const QString& text);  // unit1_layout.cpp
    static void ShowIfHidden(QWidget* window);
    // Import, export and print, made on first use (unit1_exchange.cpp).
    ui::ExchangeCommands* Exchange();
    db::ContactList ListedContacts() const;

    // The database in use; the contacts the table shows live in it.
    db::Directory directory_;
    // The file last chosen in each dialog, offered again the next time.

    ui::ExchangeCommands* exchange_ = nullptr;

    QPointer<QWidget> form2_;
    QPointer<QWidget> form3_;
    QPointer<QWidget> form4_;

    // Everything below the menu bar.
    QWidget* client_;

    QFrame* Panel1;
    QLabel* Label1;
    QLabel* Label2;
    ui::BitBtn* BitBtn3;
    QLineEdit* Edit5;
    QLineEdit* Edit6;

    ui::StringGrid* StringGrid1;
    QFrame* ClientArea;

    QFrame* Panel2;
    QLabel* Label3;
    QLabel* Label4;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    ui::BitBtn* BitBtn1;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    ui::BitBtn* BitBtn2;
    // A field longer than Edit3 takes, as selected, and the text Edit3 was
    // given for it: while the box still holds that text, a deletion names
    // the whole field, not its start. Empty for a field the box holds whole;
    // the copy is kept until the next selection, as only such fields need it.
    std::string cutField_;
    QString cutFieldShown_;
    QLabel* Label5;
    QLabel* Label6;

    QMenu* PopupMenu1;

    // The table's font as the layout has it; row heights are measured from it.
    QFont layoutFont_;
    ui::StatusNote* note_ = nullptr;
    ui::ChangeNote* changeNote_ = nullptr;
    ui::TableSettingsWindow* tableSettings_ = nullptr;
    ui::DatabaseInfoWindow* databaseInfo_ = nullptr;
    // Column drags are remembered once they have come to rest; columns
    // set by the program itself are not the user's.
    QTimer* columnsRest_ = nullptr;
    bool settingColumns_ = false;
    ui::RowEditor* rowEditor_ = nullptr;
    // The contact an open edit changes, as its row showed it.
    db::ShownContact editShown_;
    ui::FoundTextDelegate* foundText_ = nullptr;
};
