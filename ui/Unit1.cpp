#include "ui/Unit1.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <limits>
#include <string>

#include "database/directory.h"
#include "settings/database_path_setting.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"
#include "ui/cp1251.h"
#include "ui/dialogs.h"
#include "ui/error_report.h"
#include "ui/string_grid.h"
#include "ui/table_popup.h"
#include "ui/unit1_bit_btn.h"
#include "ui/unit1_search_keys.h"
#include "ui/window_parts.h"

// Q_INIT_RESOURCE declares the registration function, so it has to be used
// outside any namespace.
static void RegisterMainWindowResources() {
    Q_INIT_RESOURCE(main_window);
}

namespace {

// The client area below the menu bar: the search panel, the table and the
// add and delete panel, one above the other.
constexpr int kClientWidth = 889;
constexpr int kPanel1Height = 89;
constexpr int kGridHeight = 378;
constexpr int kPanel2Height = 141;

constexpr int kCountLabelHeight = 18;

// What a box takes of a longer field: a box lays out its whole text, so a
// field of any length must not reach it whole.
constexpr std::size_t kBoxCharacters = 65536;

const char* const kNameHeading = "Название организации, отдела, Ф.И.О.";
const char* const kPhoneHeading = "Номер телефона";

void InitMainWindowResources() {
    static const bool registered = [] {
        RegisterMainWindowResources();
        return true;
    }();
    (void)registered;
}

using ui::PixelFont;

// The fonts of the window, named by the families it was designed with.
QFont HeadingFont() {
    return PixelFont("MS Sans Serif", 19, true, false);
}
QFont BoxFont() {
    return PixelFont("MS Sans Serif", 16, true, true);
}
QFont SearchBoxFont() {
    return PixelFont("@Arial Unicode MS", 16, true, true);
}
QFont CountFont() {
    return PixelFont("@Arial Unicode MS", 13, true, true);
}
QFont GridFont() {
    return PixelFont("MS Sans Serif", 16, true, false);
}

QFrame* MakePanel(QWidget* parent, const char* name, int height) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setFixedHeight(height);
    panel->setMinimumWidth(kClientWidth);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return panel;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QFont& font,
                  const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(geometry);
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text, const QFont& font,
                    const QRect& geometry, const QString& accessibleName) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFont(font);
    edit->setGeometry(geometry);
    edit->setAccessibleName(accessibleName);
    ui::RemoveLengthLimit(edit);
    // Only what a database file can hold gets in.
    edit->setValidator(new ui::Cp1251Validator(edit));
    return edit;
}

ui::BitBtn* MakeBitBtn(QWidget* parent, const char* name, const QString& caption,
                       const char* picture, int spacing, const QRect& geometry) {
    auto* button = new ui::BitBtn(caption, QPixmap(QString::fromLatin1(picture)), spacing, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(BoxFont());
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

QAction* AddAction(QMenu* menu, const char* name, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QMenu* AddMenu(QMenuBar* bar, const char* name, const QString& title) {
    auto* menu = new QMenu(title, bar);
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    bar->addMenu(menu);
    return menu;
}

std::string FileSystemBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString CountText(const char* before, std::size_t count) {
    return QString::fromUtf8(before) + QString::number(count) + QStringLiteral(" контакта(ов)");
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    InitMainWindowResources();
    ui::InstallPopupAccessibility();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Телефонный справочник"));

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("Form1Client"));
    BuildSearchPanel();
    BuildGrid();
    BuildEditPanel();
    BuildMenus();
    BuildLayout();
    SetFocusOrder();
    ConnectEvents();

    // The window's outer size is 897 x 660 on a system whose frame takes
    // 4 px on three sides and whose caption and menu bar take 32 and 20:
    // what stays is the client area, and it never gets smaller.
    resize(kClientWidth,
           kPanel1Height + kGridHeight + kPanel2Height + menuBar()->sizeHint().height());
    move(301, 157);

    RunEvent([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::SetSecondaryWindows(TForm2* form2, TForm3* form3, TForm4* form4) {
    form2_ = form2;
    form3_ = form3;
    form4_ = form4;
    for (QWidget* window : {static_cast<QWidget*>(form2), static_cast<QWidget*>(form3),
                            static_cast<QWidget*>(form4)}) {
        if (window) window->setAttribute(Qt::WA_QuitOnClose, false);
    }
}

// ---- construction ----------------------------------------------------------

void TForm1::BuildSearchPanel() {
    Panel1 = MakePanel(client_, "Panel1", kPanel1Height);
    Label1 = MakeLabel(Panel1, "Label1", QStringLiteral("Организация, отдел, ФИО"), HeadingFont(),
                       QRect(168, 16, 261, 24));
    Label2 = MakeLabel(Panel1, "Label2", QStringLiteral("Номер телефона"), HeadingFont(),
                       QRect(592, 16, 167, 24));
    BitBtn3 = MakeBitBtn(Panel1, "BitBtn3", QStringLiteral("Поиск"), ":/main_window/search.png", 20,
                         QRect(16, 40, 129, 36));
    Edit5 = MakeEdit(Panel1, "Edit5", QString(), SearchBoxFont(), QRect(160, 43, 409, 29),
                     QStringLiteral("Поиск по названию организации, отдела, ФИО"));
    Edit6 = MakeEdit(Panel1, "Edit6", QString(), SearchBoxFont(), QRect(584, 43, 280, 29),
                     QStringLiteral("Поиск по номеру телефона"));
}

void TForm1::BuildGrid() {
    StringGrid1 = new ui::StringGrid(client_);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setFont(GridFont());
    StringGrid1->setAccessibleName(QStringLiteral("Таблица контактов"));
    StringGrid1->setFixedWidth(kClientWidth);
    StringGrid1->setMinimumHeight(kGridHeight);
    StringGrid1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    // What lies right of the table when the window is wider than its least.
    ClientArea = new QFrame(client_);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientArea->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    ClientArea->setMinimumWidth(0);
    ClientArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TForm1::BuildEditPanel() {
    Panel2 = MakePanel(client_, "Panel2", kPanel2Height);
    Label3 = MakeLabel(Panel2, "Label3", QStringLiteral("Организация, отдел, ФИО"), HeadingFont(),
                       QRect(24, 8, 261, 24));
    Label4 = MakeLabel(Panel2, "Label4", QStringLiteral("Номер телефона"), HeadingFont(),
                       QRect(456, 8, 167, 24));
    Edit1 = MakeEdit(Panel2, "Edit1", QStringLiteral("ФИО"), BoxFont(), QRect(24, 34, 417, 28),
                     QStringLiteral("Название организации, отдела, ФИО нового контакта"));
    Edit2 = MakeEdit(Panel2, "Edit2", QStringLiteral("2-22-22"), BoxFont(), QRect(447, 34, 273, 28),
                     QStringLiteral("Номер телефона нового контакта"));
    BitBtn1 = MakeBitBtn(Panel2, "BitBtn1", QStringLiteral("Добавить"), ":/main_window/add.png", 9,
                         QRect(736, 29, 137, 36));
    Edit3 = MakeEdit(Panel2, "Edit3", QString(), BoxFont(), QRect(24, 84, 417, 28),
                     QStringLiteral("Название организации, отдела, ФИО для удаления"));
    Edit4 = MakeEdit(Panel2, "Edit4", QString(), BoxFont(), QRect(448, 84, 273, 28),
                     QStringLiteral("Номер телефона выбранной строки"));
    BitBtn2 = MakeBitBtn(Panel2, "BitBtn2", QStringLiteral("Удалить"), ":/main_window/delete.png",
                         14, QRect(736, 80, 137, 36));
    Label5 =
        MakeLabel(Panel2, "Label5", QString(), CountFont(), QRect(25, 120, 0, kCountLabelHeight));
    Label6 =
        MakeLabel(Panel2, "Label6", QString(), CountFont(), QRect(450, 120, 0, kCountLabelHeight));
}

void TForm1::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* file = AddMenu(bar, "N1", QStringLiteral("Фаил"));
    AddAction(file, "N2", QStringLiteral("Создать"))
        ->setIcon(QIcon(QStringLiteral(":/main_window/new.png")));
    AddAction(file, "N3", QStringLiteral("Открыть"));
    AddAction(file, "N4", QStringLiteral("Сохранить"));
    AddAction(file, "N5", QStringLiteral("Сохранить как"));
    AddAction(file, "N6", QStringLiteral("Закрыть"));
    file->addSeparator()->setObjectName(QStringLiteral("N20"));
    AddAction(file, "N21", QStringLiteral("Импорт…"));
    AddAction(file, "N22", QStringLiteral("Экспорт…"));
    AddAction(file, "N23", QStringLiteral("Печать…"))->setShortcut(QKeySequence::Print);
    file->addSeparator()->setObjectName(QStringLiteral("N7"));
    AddAction(file, "N8", QStringLiteral("Выход"))
        ->setIcon(QIcon(QStringLiteral(":/main_window/exit.png")));

    QMenu* view = AddMenu(bar, "N9", QStringLiteral("Вид"));
    AddAction(view, "N10", QStringLiteral("Шрифт"));

    QMenu* options = AddMenu(bar, "N11", QStringLiteral("Настройка"));
    AddAction(options, "N12", QStringLiteral("Таблица"));
    AddAction(options, "N13", QStringLiteral("БД"));

    QMenu* help = AddMenu(bar, "N14", QStringLiteral("Справка"));
    AddAction(help, "N15", QStringLiteral("Помощь"));
    AddAction(help, "N16", QStringLiteral("О программе"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    AddAction(PopupMenu1, "N17", QStringLiteral("Добавить"));
    AddAction(PopupMenu1, "N18", QStringLiteral("Удалить"));
    AddAction(PopupMenu1, "N19", QStringLiteral("Редактировать"));
}

void TForm1::BuildLayout() {
    client_->setMinimumSize(kClientWidth, kPanel1Height + kGridHeight + kPanel2Height);

    // The panels span the full width at the top and the bottom; the table
    // keeps its width between them and takes whatever height is left.
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(StringGrid1);
    middle->addWidget(ClientArea, 1);

    auto* column = new QVBoxLayout(client_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Panel1);
    column->addLayout(middle, 1);
    column->addWidget(Panel2);
    setCentralWidget(client_);
}

void TForm1::SetFocusOrder() {
    QWidget* const order[] = {StringGrid1, BitBtn3, Edit5,   Edit6, BitBtn1,
                              Edit1,       Edit2,   BitBtn2, Edit3, Edit4};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
    StringGrid1->setFocus();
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
}

bool TForm1::RunEvent(const std::function<void()>& handler) {
    return ui::RunReportingErrors(this, handler);
}

// ---- handlers --------------------------------------------------------------

void TForm1::FormCreate() {
    directory_.Bind(settings::ReadDatabasePath());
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
    ListContacts(directory_.Add({ui::ToCp1251(Edit1->text()), ui::ToCp1251(Edit2->text())}));
}

void TForm1::BitBtn2Click() {
    const QMessageBox::StandardButton answer = ui::Dialogs::Ask(
        this, QStringLiteral("Удаление"), QStringLiteral("Подтвердите удаление"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        ListContacts(directory_.Delete(DeletedName()));
    else
        ShowAllContacts();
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
        StringGrid1->ShowResult(directory_.contacts(), std::move(result.matches));
    }
    SetCountLabel(Label6, CountText("Найдено ", found));
}

void TForm1::N2Click() {
    ShowIfHidden(form3_);
    StringGrid1->ClearShownRows();
}

void TForm1::N3Click() {
    const std::optional<QString> chosen = ui::Dialogs::OpenFileName(this, lastOpened_);
    if (!chosen) return;
    lastOpened_ = *chosen;
    const std::string path = FileSystemBytes(*chosen);
    settings::WriteDatabasePath(path);
    directory_.Bind(path);
    ShowAllContacts();
}

// The path is remembered and the copy becomes the database in use only once
// the copy is on the disk: a failure on the way leaves the user's database
// in sight, bound and remembered as before.
void TForm1::N5Click() {
    const std::optional<QString> chosen =
        ui::Dialogs::SaveFileName(this, lastSaved_, QStringLiteral("dat"));
    if (!chosen) return;
    lastSaved_ = *chosen;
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

void TForm1::SetCountLabel(QLabel* label, const QString& text) {
    label->setText(text);
    // The label's width follows its text.
    label->resize(label->sizeHint().width(), kCountLabelHeight);
}

void TForm1::ShowIfHidden(QWidget* window) {
    // A window already shown stays where it is, behind others or not.
    if (window && !window->isVisible()) window->show();
}
