// The main window: the search panel, the contact table, the add and delete
// panel and the menus. It owns its controls and its handlers; the handlers
// of the search, the panel and the "Фаил" and "Справка" menus do their work
// here, the others hand it to a command group (ui::EditCommands,
// ui::UndoCommands, ui::ViewCommands, ui::ExchangeCommands), which is given
// only the controls and the database it works on.
//
// The handlers carry the names the program has always used. Each one runs
// its steps in order and stops at the first failing step by letting the
// error (db::IoError, settings::SettingsError) propagate; the window's own
// wiring of its events catches it there and shows the error box, so what
// was done before the failure stays done. Called directly, the handlers
// throw.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "database/store/directory.h"
#include "ui/table/shown_contacts.h"

class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;

namespace ui {
class BitBtn;
class ChangeNote;
class EditCommands;
class ExchangeCommands;
class FoundTextDelegate;
class StatusNote;
class StringGrid;
class UndoCommands;
class ViewCommands;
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

    // The view and settings commands (ui::ViewCommands).
    void N4Click();   // "Сохранить": a note that every change is already in the file
    void N10Click();  // "Шрифт": the table's font, remembered
    void N12Click();  // "Таблица": the table's settings window
    void N13Click();  // "БД": the database window, filled afresh

    // The table's undo and redo (ui::UndoCommands): every change this run
    // made to the database in use, taken back or made again.
    void N25Click();  // "Отменить"
    void N26Click();  // "Повторить"

    // Changing contacts in the table itself (ui::EditCommands).
    void N17Click();  // "Добавить": a new contact typed into the row after the listing
    void N18Click();  // "Удалить": the contacts of the selected rows, after confirmation
    void N19Click();  // "Редактировать": the current row's contact changed in place

    // Import, export and print (ui::ExchangeCommands).
    void N21Click();  // "Импорт…": merges a CSV, vCard or database file in
    void N22Click();  // "Экспорт…": the database or the search result to a file
    void N23Click();  // "Печать…": the phone list in the print preview

    // A file given to the program rather than chosen in its dialog: on the
    // command line ("Открыть с помощью" of a file manager) or dropped on
    // the window (unit1_drop.cpp). OpenDatabase binds it as "Открыть"
    // does; ImportFile shows it in the import preview as "Импорт…" does. A
    // file dropped opens when it is a database (*.dat) and is imported when
    // not.
    void ImportFile(const QString& path);

    // Notes over the table that offer the next step (unit1_notes.cpp): a
    // database made in the new-database window, to open now; a file an
    // export wrote, whose folder can be opened.
    void ShowCreatedNote(const QString& path);
    void ShowExportedNote(const QString& path, std::size_t contacts);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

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
    void SetShortcuts();
    void PlaceWindow();
    void SetCountLabel(QLabel* label, const QString& text);
    // The command groups, and what each control and menu entry runs.
    void MakeCommands();
    void ConnectEvents();
    // Enter in Edit1 and Edit2, and the added contact shown
    // (unit1_added_contact.cpp).
    void SetUpAddKeys();
    // `position`: the added contact's place in the listed contacts.
    void ShowAddedContact(std::size_t position);
    // The note of another copy's change to the listed database
    // (unit1_change_note.cpp).
    void SetUpChangeNote();

    // Runs one event's handler; a failure ends it and shows the error box.
    // Returns whether the handler ran to its end.
    bool RunEvent(const std::function<void()>& handler);

    // `before`: the box's text before the key.
    void IncrementalSearch(bool phones, const std::string& before, unsigned char key);
    // The table made to show the result for the text a search box now holds
    // (unit1_search_follow.cpp).
    void FollowSearchBox(bool phones, const QString& text, bool removal);
    // Lists the contacts the database's last operation read or wrote in
    // place of the table's listing and reports their count in Label5, as
    // ShowAllContacts does after its read.
    void ListContacts();
    // The steps of a listing: the rows shown emptied, then the contacts the
    // database's last operation left listed, or of them the search result
    // at `matches`, and kept in shown_ as what the table shows.
    void ClearShownRows();
    void ShowListing();
    void ShowResult(std::vector<db::ContactIndex> matches);
    // The name a deletion removes: Edit3's text, or the whole field selected
    // when Edit3 still holds the start it was given of it.
    std::string DeletedName() const;
    // Asks before Save as replaces a file other than the database in use.
    bool ConfirmReplace(const QString& path);
    static void ShowIfHidden(QWidget* window);

    // The database in use.
    db::Directory directory_;
    // What the table shows.
    ui::ShownContacts shown_;
    // The file last chosen in each dialog, offered again the next time.

    // The command groups, children of the window.
    ui::EditCommands* edit_ = nullptr;
    ui::UndoCommands* undo_ = nullptr;
    ui::ViewCommands* view_ = nullptr;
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

    // The entries of the menu bar's menus and of the table's pop-up menu.
    QAction* N2;
    QAction* N3;
    QAction* N4;
    QAction* N5;
    QAction* N6;
    QAction* N8;
    QAction* N10;
    QAction* N12;
    QAction* N13;
    QAction* N15;
    QAction* N16;
    QAction* N21;
    QAction* N22;
    QAction* N23;
    QMenu* PopupMenu1;
    QAction* N17;
    QAction* N18;
    QAction* N19;
    QAction* N25;
    QAction* N26;

    // Notes at the table's bottom edge, for every command group.
    ui::StatusNote* note_ = nullptr;
    // Over the table's top edge: another copy changed the listed database.
    ui::ChangeNote* changeNote_ = nullptr;
    // The found text of an as-you-type search, marked in the table.
    ui::FoundTextDelegate* foundText_ = nullptr;
};
