// The main window's controller: its start-up, the wiring of its controls
// and menus to the handlers, and the handlers of the search, the table, the
// add and delete panel and the "Фаил" and "Справка" menus. How the window is
// built is in unit1_layout.cpp; the view and the exchange commands have
// files of their own.
#include "ui/Unit1.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <string>

#include "database/directory.h"
#include "settings/database_path_setting.h"
#include "settings/file_name_bytes.h"
#include "ui/bit_btn.h"
#include "ui/change_note.h"
#include "ui/cp1251.h"
#include "ui/dialogs.h"
#include "ui/error_report.h"
#include "ui/file_filters.h"
#include "ui/string_grid.h"
#include "ui/unit1_search_keys.h"

namespace {

// What a box takes of a longer field: a box lays out its whole text, so a
// field of any length must not reach it whole.
constexpr std::size_t kBoxCharacters = 65536;

const char* const kNameHeading = "Название организации, отдела, Ф.И.О.";
const char* const kPhoneHeading = "Номер телефона";

std::string FileSystemBytes(const QString& path) {
    return settings::SystemFileNameBytes(path);
}

// Empty while no database is bound.
QString PathOf(const db::DatabaseFile& database) {
    return database.bound() ? settings::FileNameFromBytes(database.path()) : QString();
}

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
}

void TForm1::ConnectEvents() {
    const auto on = [this](const char* name, void (TForm1::*handler)()) {
        QAction* action = findChild<QAction*>(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this,
                [this, handler] { RunEvent([&] { (this->*handler)(); }); });
    };
    on("N2", &TForm1::N2Click);
    on("N3", &TForm1::N3Click);
    on("N5", &TForm1::N5Click);
    on("N6", &TForm1::N6Click);
    on("N8", &TForm1::N8Click);
    on("N21", &TForm1::N21Click);
    on("N22", &TForm1::N22Click);
    on("N23", &TForm1::N23Click);
    on("N15", &TForm1::N15Click);
    on("N16", &TForm1::N16Click);
    on("N4", &TForm1::N4Click);
    on("N10", &TForm1::N10Click);
    on("N12", &TForm1::N12Click);
    on("N13", &TForm1::N13Click);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { RunEvent([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { RunEvent([this] { BitBtn2Click(); }); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { RunEvent([this] { BitBtn3Click(); }); });

    new ui::SearchKeyFilter(
        Edit5, [this](unsigned char key) { return RunEvent([this, key] { Edit5KeyPress(key); }); });
    new ui::SearchKeyFilter(
        Edit6, [this](unsigned char key) { return RunEvent([this, key] { Edit6KeyPress(key); }); });

    connect(StringGrid1, &ui::StringGrid::SelectCell, this,
            [this](int column, int row) { RunEvent([&] { StringGrid1SelectCell(column, row); }); });

    // A right click on the table, its cells or its headings, opens the
    // table's menu.
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(pos));
    });
    for (QHeaderView* header : {StringGrid1->horizontalHeader(), StringGrid1->verticalHeader()}) {
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(header, &QWidget::customContextMenuRequested, this,
                [this, header](const QPoint& pos) { PopupMenu1->popup(header->mapToGlobal(pos)); });
    }
    SetUpViewCommands();
    SetUpEditCommands();
    SetUpUndoCommands();
    SetUpChangeNote();
}

bool TForm1::RunEvent(const std::function<void()>& handler) {
    return ui::RunReportingErrors(this, handler);
}

// ---- handlers --------------------------------------------------------------

void TForm1::FormCreate() {
    directory_.Bind(settings::SystemFileNameBytes(settings::ReadDatabasePath()));
    StringGrid1->SetCell(1, 0, ui::ToCp1251(QString::fromUtf8(kNameHeading)));
    StringGrid1->SetCell(2, 0, ui::ToCp1251(QString::fromUtf8(kPhoneHeading)));
    ShowAllContacts();
}

void TForm1::ShowAllContacts() {
    ui::StringGrid::Update update(StringGrid1);
    StringGrid1->ClearShownRows();
    ListContacts(directory_.List());
}

void TForm1::ListContacts(const db::ContactList& contacts) {
    {
        ui::StringGrid::Update update(StringGrid1);
        StringGrid1->ClearShownRows();
        StringGrid1->ShowListing(contacts);
        changeNote_->Listed(true);
    }
    SetCountLabel(Label5, CountText("В базе данный содержится ", contacts.size()));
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
    directory_.Add({ui::ToCp1251(Edit1->text()), ui::ToCp1251(Edit2->text())});
    ListContacts(directory_.contacts());
}

void TForm1::BitBtn2Click() {
    if (ConfirmDelete()) {
        directory_.Delete(DeletedName());
        ListContacts(directory_.contacts());
    } else {
        ShowAllContacts();
    }
}

bool TForm1::ConfirmDelete() {
    return ui::Dialogs::Ask(this, QStringLiteral("Удаление"),
                            QStringLiteral("Подтвердите удаление"),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                            QMessageBox::Yes) == QMessageBox::Yes;
}

std::string TForm1::DeletedName() const {
    const QString box = Edit3->text();
    if (!cutField_.empty() && box == cutFieldShown_) return cutField_;
    return ui::ToCp1251(box);
}

void TForm1::BitBtn3Click() {
    std::vector<std::size_t> matches =
        directory_.ExactSearch(ui::ToCp1251(Edit5->text()), ui::ToCp1251(Edit6->text()));
    StringGrid1->ShowResult(directory_.contacts(), std::move(matches));
    changeNote_->Listed(false);
}

void TForm1::Edit5KeyPress(unsigned char key) {
    IncrementalSearch(false, Edit5, key);
}

void TForm1::Edit6KeyPress(unsigned char key) {
    IncrementalSearch(true, Edit6, key);
}

void TForm1::IncrementalSearch(bool phones, QLineEdit* box, unsigned char key) {
    db::IncrementalResult result = directory_.IncrementalSearch(
        phones ? db::SearchField::Phone : db::SearchField::Name, ui::ToCp1251(box->text()), key);
    std::size_t found = 0;
    if (result.showAll) {
        // Rows 1 to n go, then the whole list comes back from the same read.
        ui::StringGrid::Update update(StringGrid1);
        StringGrid1->ClearRows(std::size_t{1}, directory_.contacts().size());
        ListContacts(directory_.contacts());
    } else {
        found = result.matches.size();
        directory_.KeepMatchRoom(
            StringGrid1->ShowResult(directory_.contacts(), std::move(result.matches)));
        changeNote_->Listed(false);
        ShowFoundText(phones, result);
    }
    SetCountLabel(Label6, CountText("Найдено ", found));
}

void TForm1::N2Click() {
    // A new database is on its way: the changes so far are not to be
    // taken back into it.
    directory_.ForgetHistory();
    ShowIfHidden(form3_);
    StringGrid1->ClearShownRows();
}

// Both dialogs start where the database in use is; Save as proposes its
// name.
void TForm1::N3Click() {
    const QString current = PathOf(DatabaseFile());
    const QString folder =
        current.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(current).absolutePath());
    const std::optional<QString> chosen = ui::Dialogs::OpenFileName(
        this, QStringLiteral("Открыть базу"), folder, ui::DatabaseFilters(), ui::kDatabaseFilter);
    if (!chosen) return;
    const std::string path = FileSystemBytes(*chosen);
    settings::WriteDatabasePath(path);
    directory_.Bind(path);
    ShowAllContacts();
}

// The path is remembered and the copy becomes the database in use only once
// the copy is on the disk: a failure on the way leaves the user's database
// in sight, bound and remembered as before.
void TForm1::N5Click() {
    const QString current = PathOf(DatabaseFile());
    const std::optional<QString> chosen = ui::Dialogs::SaveFileName(
        this, QStringLiteral("Сохранить базу как"), current, ui::DatabaseFilters(),
        ui::FilterFitting(current, ui::DatabaseFilters()), QStringLiteral("dat"));
    if (!chosen) return;
    const std::string path = FileSystemBytes(*chosen);
    const db::Directory::SaveResult saved = directory_.SaveAs(
        path, [&] { return ConfirmReplace(*chosen); }, [&] { settings::WriteDatabasePath(path); });
    if (saved == db::Directory::SaveResult::Saved) ListContacts(directory_.contacts());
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
