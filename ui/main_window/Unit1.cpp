// The main window's controller: its start-up, the wiring of its controls
// and menus to the handlers, and the handlers of the search, the table, the
// add and delete panel and the "Фаил" and "Справка" menus. How the window is
// built is in unit1_layout.cpp; the other handlers hand their work to the
// command groups.
#include "ui/main_window/Unit1.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <string>

#include "database/store/directory.h"
#include "settings/database_path_setting.h"
#include "settings/file_name_bytes.h"
#include "ui/common/bit_btn.h"
#include "ui/common/cp1251_boundary.h"
#include "ui/common/database_names.h"
#include "ui/common/database_subject.h"
#include "ui/common/dialogs.h"
#include "ui/common/error_report.h"
#include "ui/common/file_filters.h"
#include "ui/exchange/exchange_commands.h"
#include "ui/main_window/change_note.h"
#include "ui/main_window/edit_commands.h"
#include "ui/main_window/search_key_filter.h"
#include "ui/main_window/undo_commands.h"
#include "ui/main_window/view_commands.h"
#include "ui/table/column_headings.h"
#include "ui/table/found_text_delegate.h"
#include "ui/table/shown_contacts.h"
#include "ui/table/string_grid.h"
#include "ui/table/table_popup.h"
#include "ui/windows/Unit3.h"

namespace {

// What a box takes of a longer field: a box lays out its whole text, so a
// field of any length must not reach it whole.
constexpr std::size_t kBoxCharacters = 65536;

QString CountText(const char* before, std::size_t count) {
    return QString::fromUtf8(before) + QString::number(count) + QStringLiteral(" контакта(ов)");
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    BuildWindow();
    ConnectEvents();
    PlaceWindow();
    RunEvent([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::SetSecondaryWindows(QWidget* form2, QWidget* form3, QWidget* form4) {
    form2_ = form2;
    form3_ = form3;
    form4_ = form4;
    for (QWidget* window : {form2, form3, form4}) {
        if (window) window->setAttribute(Qt::WA_QuitOnClose, false);
    }
    if (auto* newDatabase = qobject_cast<TForm3*>(form3))
        connect(newDatabase, &TForm3::DatabaseCreated, this, &TForm1::ShowCreatedNote);
}

void TForm1::MakeCommands() {
    const auto listChanged = [this] { ListContacts(); };
    view_ = new ui::ViewCommands(this, StringGrid1, note_, directory_, listChanged);
    edit_ = new ui::EditCommands(this, StringGrid1, note_, directory_, shown_, listChanged);
    undo_ = new ui::UndoCommands(this, StringGrid1, note_, directory_, listChanged,
                                 [this] { view_->DatabaseChanged(); });
    exchange_ = new ui::ExchangeCommands(this);
    foundText_ = new ui::FoundTextDelegate(StringGrid1);
}

void TForm1::ConnectEvents() {
    MakeCommands();
    const auto on = [this](QAction* action, void (TForm1::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { RunEvent([&] { (this->*handler)(); }); });
    };
    on(N2, &TForm1::N2Click);
    on(N3, &TForm1::N3Click);
    on(N5, &TForm1::N5Click);
    on(N6, &TForm1::N6Click);
    on(N8, &TForm1::N8Click);
    on(N21, &TForm1::N21Click);
    on(N22, &TForm1::N22Click);
    on(N23, &TForm1::N23Click);
    on(N15, &TForm1::N15Click);
    on(N16, &TForm1::N16Click);
    on(N4, &TForm1::N4Click);
    on(N10, &TForm1::N10Click);
    on(N12, &TForm1::N12Click);
    on(N13, &TForm1::N13Click);
    on(N17, &TForm1::N17Click);
    on(N18, &TForm1::N18Click);
    on(N19, &TForm1::N19Click);
    on(N25, &TForm1::N25Click);
    on(N26, &TForm1::N26Click);
    ui::EditOnDoubleClick(StringGrid1, [this] { RunEvent([this] { N19Click(); }); });

    connect(BitBtn1, &QPushButton::clicked, this, [this] { RunEvent([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { RunEvent([this] { BitBtn2Click(); }); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { RunEvent([this] { BitBtn3Click(); }); });

    new ui::SearchKeyFilter(
        Edit5, [this](unsigned char key) { return RunEvent([this, key] { Edit5KeyPress(key); }); },
        [this](const QString& text, bool removal) {
            return RunEvent([&] { FollowSearchBox(false, text, removal); });
        });
    new ui::SearchKeyFilter(
        Edit6, [this](unsigned char key) { return RunEvent([this, key] { Edit6KeyPress(key); }); },
        [this](const QString& text, bool removal) {
            return RunEvent([&] { FollowSearchBox(true, text, removal); });
        });

    connect(StringGrid1, &ui::StringGrid::SelectCell, this,
            [this](int column, int row) { RunEvent([&] { StringGrid1SelectCell(column, row); }); });

    // A right click on the table, its cells or its headings, opens the
    // table's menu.
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        ui::TakeRightClick(StringGrid1, pos);
        PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(pos));
    });
    for (QHeaderView* header : {StringGrid1->horizontalHeader(), StringGrid1->verticalHeader()}) {
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(header, &QWidget::customContextMenuRequested, this,
                [this, header](const QPoint& pos) { PopupMenu1->popup(header->mapToGlobal(pos)); });
    }
    SetUpAddKeys();
    SetUpChangeNote();
}

bool TForm1::RunEvent(const std::function<void()>& handler) {
    return ui::RunReportingErrors(this, handler,
                                  [this] { return ui::DatabaseSubject(DatabaseFile()); });
}

// ---- handlers --------------------------------------------------------------

void TForm1::FormCreate() {
    directory_.Bind(settings::SystemFileNameBytes(settings::ReadDatabasePath()));
    StringGrid1->SetCell(1, 0, ui::ToCp1251(ui::NameHeading()));
    StringGrid1->SetCell(2, 0, ui::ToCp1251(ui::PhoneHeading()));
    ShowAllContacts();
}

void TForm1::ShowAllContacts() {
    ui::StringGrid::Update update(StringGrid1);
    ClearShownRows();
    directory_.List();
    ShowListing();
}

void TForm1::ListContacts() {
    ui::StringGrid::Update update(StringGrid1);
    ClearShownRows();
    ShowListing();
}

void TForm1::ClearShownRows() {
    StringGrid1->ClearShownRows();
    shown_.Clear();
}

void TForm1::ShowListing() {
    shown_.TakeListing(directory_.contacts());
    {
        ui::StringGrid::Update update(StringGrid1);
        StringGrid1->ShowListing(shown_.contacts());
        changeNote_->Listed(true);
    }
    SetCountLabel(Label5, CountText("В базе данный содержится ", shown_.size()));
}

void TForm1::ShowResult(std::vector<db::ContactIndex> matches) {
    // The indices shown before go back to the directory, for the next
    // search to fill.
    directory_.KeepMatchRoom(shown_.TakeResult(directory_.contacts(), std::move(matches)));
    StringGrid1->ShowResultAt(shown_.contacts(), shown_.matches());
    changeNote_->Listed(false);
}

void TForm1::StringGrid1SelectCell(int column, int row) {
    Edit3->setText(StringGrid1->CellText(column, row, kBoxCharacters));
    cutField_.clear();
    cutFieldShown_.clear();
    if (StringGrid1->CellSize(column, row) > kBoxCharacters) {
        cutField_ = StringGrid1->Cell(column, row);
        cutFieldShown_ = Edit3->text();
    }
    const bool hasRight = column + 1 < ui::StringGrid::kColumnCount;
    Edit4->setText(hasRight ? StringGrid1->CellText(column + 1, row, kBoxCharacters) : QString());
}

void TForm1::BitBtn1Click() {
    // The table shows what was written: the file is not read again.
    const db::ChangeResult added =
        directory_.Add({ui::ToCp1251(Edit1->text()), ui::ToCp1251(Edit2->text())});
    ListContacts();
    if (added.shown) ShowAddedContact(*added.shown);
}

void TForm1::BitBtn2Click() {
    if (!ui::ConfirmDelete(this)) {
        ShowAllContacts();
        return;
    }
    directory_.Delete(DeletedName());
    ListContacts();
}

std::string TForm1::DeletedName() const {
    const QString box = Edit3->text();
    if (!cutField_.empty() && box == cutFieldShown_) return cutField_;
    return ui::ToCp1251(box);
}

void TForm1::BitBtn3Click() {
    std::vector<db::ContactIndex> matches =
        directory_.ExactSearch(ui::ToCp1251(Edit5->text()), ui::ToCp1251(Edit6->text()));
    ShowResult(std::move(matches));
}

void TForm1::Edit5KeyPress(unsigned char key) {
    IncrementalSearch(false, ui::ToCp1251(Edit5->text()), key);
}

void TForm1::Edit6KeyPress(unsigned char key) {
    IncrementalSearch(true, ui::ToCp1251(Edit6->text()), key);
}

void TForm1::IncrementalSearch(bool phones, const std::string& before, unsigned char key) {
    db::IncrementalResult result = directory_.IncrementalSearch(
        phones ? db::SearchField::Phone : db::SearchField::Name, before, key);
    std::size_t found = 0;
    if (result.showAll) {
        // Rows 1 to n go, then the whole list comes back from the same read:
        // the listing's own emptying takes every row written, those too.
        ListContacts();
    } else {
        found = result.matches.size();
        ShowResult(std::move(result.matches));
        foundText_->Show(phones ? 2 : 1, std::move(result.text), result.caseFree);
    }
    SetCountLabel(Label6, CountText("Найдено ", found));
}

void TForm1::N2Click() {
    // A new database is on its way: the changes so far are not to be
    // taken back into it.
    directory_.ForgetHistory();
    ShowIfHidden(form3_);
    ClearShownRows();
}

// Both dialogs start where the database in use is; Save as proposes its
// name.
void TForm1::N3Click() {
    const QString current = ui::BoundDatabasePath(DatabaseFile());
    const QString folder =
        current.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(current).absolutePath());
    const std::optional<QString> chosen = ui::Dialogs::OpenFileName(
        this, QStringLiteral("Открыть базу"), folder, ui::DatabaseFilters(), ui::kDatabaseFilter);
    if (chosen) OpenDatabase(*chosen);
}

void TForm1::OpenDatabase(const QString& chosen) {
    const std::string path = settings::SystemFileNameBytes(chosen);
    settings::WriteDatabasePath(path);
    directory_.Bind(path);
    ShowAllContacts();
}

// The path is remembered and the copy becomes the database in use only once
// the copy is on the disk: a failure on the way leaves the user's database
// in sight, bound and remembered as before.
void TForm1::N5Click() {
    const QString current = ui::BoundDatabasePath(DatabaseFile());
    const std::optional<QString> chosen = ui::Dialogs::SaveFileName(
        this, QStringLiteral("Сохранить базу как"), current, ui::DatabaseFilters(),
        ui::FilterFitting(current, ui::DatabaseFilters()), QStringLiteral("dat"));
    if (!chosen) return;
    const std::string path = settings::SystemFileNameBytes(*chosen);
    // The copy's own failures name the copy: with the database in use a
    // file that reads, they are hardly the database's.
    const QFileInfo database(current);
    const bool readable = database.isFile() && database.isReadable();
    const ui::FileSubject copy{
        readable ? ui::FileSubject::Role::SaveCopy : ui::FileSubject::Role::Database,
        readable ? *chosen : database.filePath()};
    const db::Directory::SaveResult saved = ui::OnFile(copy, [&] {
        return directory_.SaveAs(
            path, [&] { return ConfirmReplace(*chosen); },
            [&] { settings::WriteDatabasePath(path); });
    });
    if (saved == db::Directory::SaveResult::Saved) ListContacts();
}

bool TForm1::ConfirmReplace(const QString& path) {
    // The wording of the file dialog's own question.
    const QString text =
        QStringLiteral("%1 уже существует.\nЗаменить его?").arg(QFileInfo(path).fileName());
    return ui::Dialogs::Ask(this, QStringLiteral("Сохранить как"), text,
                            QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No) == QMessageBox::Yes;
}

void TForm1::N6Click() {
    const std::size_t count = directory_.Count();
    StringGrid1->ClearRows(std::size_t{1}, count);
    // Rows from the first on are empty now: nothing is listed above them.
    if (count > 0) shown_.Clear();
    changeNote_->Listed(false);
}

void TForm1::N8Click() {
    close();
}

void TForm1::N15Click() {
    ShowIfHidden(form4_);
}

void TForm1::N16Click() {
    ShowIfHidden(form2_);
}

void TForm1::ShowIfHidden(QWidget* window) {
    // A window already shown stays where it is, behind others or not.
    if (window && !window->isVisible()) window->show();
}

// ---- the command groups' handlers ------------------------------------------

void TForm1::N4Click() {
    view_->SaveNote();
}

void TForm1::N10Click() {
    view_->ChooseFont();
}

void TForm1::N12Click() {
    view_->ShowTableSettings();
}

void TForm1::N13Click() {
    view_->ShowDatabaseWindow();
}

void TForm1::N17Click() {
    edit_->AddRow();
}

void TForm1::N18Click() {
    edit_->DeleteRows();
}

void TForm1::N19Click() {
    edit_->EditRow();
}

void TForm1::N25Click() {
    undo_->Undo();
}

void TForm1::N26Click() {
    undo_->Redo();
}

void TForm1::N21Click() {
    // The import's change leaves the database as written: it is not read again.
    if (exchange_->Import(directory_)) ListContacts();
}

void TForm1::ImportFile(const QString& path) {
    if (exchange_->ImportFile(directory_, path)) ListContacts();
}

void TForm1::N22Click() {
    if (const auto exported = exchange_->Export(DatabaseFile(), shown_, StringGrid1->font()))
        ShowExportedNote(exported->path, exported->contacts);
}

void TForm1::N23Click() {
    exchange_->Print(DatabaseFile(), shown_, StringGrid1->font());
}
