// The main window's controls, menus, layout and fonts: how it is built.
// What its controls do is in Unit1.cpp.
#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include "ui/common/bit_btn.h"
#include "ui/common/cp1251_boundary.h"
#include "ui/common/status_note.h"
#include "ui/common/window_parts.h"
#include "ui/main_window/Unit1.h"
#include "ui/table/string_grid.h"
#include "ui/table/table_popup.h"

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

// A box for a contact's field: only what a database file can hold gets in.
QLineEdit* MakeContactEdit(QWidget* parent, const char* name, const QString& text,
                           const QFont& font, const QRect& geometry,
                           const QString& accessibleName) {
    QLineEdit* edit = ui::MakeEdit(parent, name, text, font, geometry, accessibleName);
    edit->setValidator(new ui::Cp1251Validator(edit));
    return edit;
}

ui::BitBtn* MakeBitBtn(QWidget* parent, const char* name, const QString& caption,
                       const char* picture, int spacing, const QRect& geometry) {
    return ui::MakeBitBtn(parent, name, caption, picture, spacing, BoxFont(), geometry);
}

QFrame* MakePanel(QWidget* parent, const char* name, int height) {
    return ui::MakePanel(parent, name, height, kClientWidth);
}

using ui::AddAction;
using ui::AddMenu;
using ui::MakeLabel;

}  // namespace

void TForm1::BuildWindow() {
    InitMainWindowResources();
    ui::InstallPopupAccessibility();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Телефонный справочник"));
    // A file dropped is opened or imported (unit1_drop.cpp).
    setAcceptDrops(true);

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("Form1Client"));
    BuildSearchPanel();
    BuildGrid();
    BuildEditPanel();
    BuildMenus();
    BuildLayout();
    SetFocusOrder();
    SetShortcuts();
    note_ = new ui::StatusNote(StringGrid1, client_);
}

void TForm1::PlaceWindow() {
    // The window's outer size is 897 x 660 on a system whose frame takes
    // 4 px on three sides and whose caption and menu bar take 32 and 20:
    // what stays is the client area, and it never gets smaller.
    resize(kClientWidth,
           kPanel1Height + kGridHeight + kPanel2Height + menuBar()->sizeHint().height());
    move(301, 157);
}

void TForm1::BuildSearchPanel() {
    Panel1 = MakePanel(client_, "Panel1", kPanel1Height);
    Label1 = MakeLabel(Panel1, "Label1", QStringLiteral("Организация, отдел, ФИО"), HeadingFont(),
                       QRect(168, 16, 261, 24));
    Label2 = MakeLabel(Panel1, "Label2", QStringLiteral("Номер телефона"), HeadingFont(),
                       QRect(592, 16, 167, 24));
    BitBtn3 = MakeBitBtn(Panel1, "BitBtn3", QStringLiteral("Поиск"), ":/main_window/search.png", 20,
                         QRect(16, 40, 129, 36));
    Edit5 = MakeContactEdit(Panel1, "Edit5", QString(), SearchBoxFont(), QRect(160, 43, 409, 29),
                            QStringLiteral("Поиск по названию организации, отдела, ФИО"));
    Edit6 = MakeContactEdit(Panel1, "Edit6", QString(), SearchBoxFont(), QRect(584, 43, 280, 29),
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
    Edit1 =
        MakeContactEdit(Panel2, "Edit1", QStringLiteral("ФИО"), BoxFont(), QRect(24, 34, 417, 28),
                        QStringLiteral("Название организации, отдела, ФИО нового контакта"));
    Edit2 =
        MakeContactEdit(Panel2, "Edit2", QStringLiteral("2-22-22"), BoxFont(),
                        QRect(447, 34, 273, 28), QStringLiteral("Номер телефона нового контакта"));
    BitBtn1 = MakeBitBtn(Panel2, "BitBtn1", QStringLiteral("Добавить"), ":/main_window/add.png", 9,
                         QRect(736, 29, 137, 36));
    Edit3 = MakeContactEdit(Panel2, "Edit3", QString(), BoxFont(), QRect(24, 84, 417, 28),
                            QStringLiteral("Название организации, отдела, ФИО для удаления"));
    Edit4 = MakeContactEdit(Panel2, "Edit4", QString(), BoxFont(), QRect(448, 84, 273, 28),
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
    N2 = AddAction(file, "N2", QStringLiteral("Создать"));
    N2->setIcon(QIcon(QStringLiteral(":/main_window/new.png")));
    N3 = AddAction(file, "N3", QStringLiteral("Открыть"));
    N4 = AddAction(file, "N4", QStringLiteral("Сохранить"));
    N5 = AddAction(file, "N5", QStringLiteral("Сохранить как"));
    N6 = AddAction(file, "N6", QStringLiteral("Закрыть"));
    file->addSeparator()->setObjectName(QStringLiteral("N20"));
    N21 = AddAction(file, "N21", QStringLiteral("Импорт…"));
    N22 = AddAction(file, "N22", QStringLiteral("Экспорт…"));
    N23 = AddAction(file, "N23", QStringLiteral("Печать…"));
    file->addSeparator()->setObjectName(QStringLiteral("N7"));
    N8 = AddAction(file, "N8", QStringLiteral("Выход"));
    N8->setIcon(QIcon(QStringLiteral(":/main_window/exit.png")));

    QMenu* view = AddMenu(bar, "N9", QStringLiteral("Вид"));
    N10 = AddAction(view, "N10", QStringLiteral("Шрифт"));

    QMenu* options = AddMenu(bar, "N11", QStringLiteral("Настройка"));
    N12 = AddAction(options, "N12", QStringLiteral("Таблица"));
    N13 = AddAction(options, "N13", QStringLiteral("БД"));

    QMenu* help = AddMenu(bar, "N14", QStringLiteral("Справка"));
    N15 = AddAction(help, "N15", QStringLiteral("Помощь"));
    N16 = AddAction(help, "N16", QStringLiteral("О программе"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N17 = AddAction(PopupMenu1, "N17", QStringLiteral("Добавить"));
    N18 = AddAction(PopupMenu1, "N18", QStringLiteral("Удалить"));
    N19 = AddAction(PopupMenu1, "N19", QStringLiteral("Редактировать"));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N24"));
    N25 = AddAction(PopupMenu1, "N25", QStringLiteral("Отменить"));
    N26 = AddAction(PopupMenu1, "N26", QStringLiteral("Повторить"));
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

void TForm1::SetShortcuts() {
    // Keys that a box or the table takes for itself (Ctrl+Z, Ctrl+C, the
    // arrows) are none of these; Qt gives the focused widget the first say
    // over a shortcut, so a box keeps its own keys.
    N2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    N3->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    N5->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    N23->setShortcut(QKeySequence::Print);
    N15->setShortcut(QKeySequence(Qt::Key_F1));
    auto* find = new QAction(this);
    find->setObjectName(QStringLiteral("FindShortcut"));
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    addAction(find);
    connect(find, &QAction::triggered, this, [this] {
        Edit5->setFocus(Qt::ShortcutFocusReason);
        Edit5->end(false);
    });

    // F2 and Delete belong to the table: they act while the focus is in it
    // and leave the boxes their own Delete. The menu shows them.
    N18->setShortcut(QKeySequence(Qt::Key_Delete));
    N19->setShortcut(QKeySequence(Qt::Key_F2));
    for (QAction* action : {N18, N19}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        StringGrid1->addAction(action);
    }
    N25->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    N26->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    for (QAction* action : {N25, N26}) {
        // Only while the table itself has the focus: a box, or an editor
        // in a cell, keeps Ctrl+Z for its own typing.
        action->setShortcutContext(Qt::WidgetShortcut);
        StringGrid1->addAction(action);
    }
    ui::OpenPopupFromKeyboard(StringGrid1, PopupMenu1);
}

void TForm1::SetCountLabel(QLabel* label, const QString& text) {
    label->setText(text);
    // The label's width follows its text.
    label->resize(label->sizeHint().width(), kCountLabelHeight);
}
