// The main window as it opens: its controls, texts, fonts, pictures, menus,
// focus order and the way it follows its size.
#include <QFrame>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>
#include <map>

#include "tests/ui/unit1_fixture.h"

namespace unit1_test {
namespace {

// Fixture for the tests of the window as it opens. Each test gets a freshly started window with
// the Example() rows listed and asks for controls by object name, so renaming a control breaks the
// lookups here.
class WindowTest : public MainWindowTest {
protected:
    // The database is chosen before Start() so that the first listing already has rows. The count
    // in Label5 and the cell texts read in the right-click test depend on that order.
    void SetUp() override {
        MainWindowTest::SetUp();
        UseDatabase(Example());
        Start();
    }

    // A widget's place inside the window's area below the menu bar.
    QRect InClient(QWidget* widget) {
        // The central widget begins below the menu bar, so these rectangles don't depend on the
        // menu bar's height, which varies with style and font. mapTo() needs the central widget to
        // be an ancestor of the given widget.
        QWidget* client = Form().centralWidget();
        return QRect(widget->mapTo(client, QPoint(0, 0)), widget->size());
    }
};

// One expected control. The geometry is relative to the named parent, so the same numbers under
// another panel would mean another place in the window; that is why the parent is compared too.
struct Control {
    const char* name;
    const char* parent;
    QRect geometry;  // inside the parent; width 0 when the text decides
    QString text;
};

TEST_F(WindowTest, EveryControlHasItsPlaceSizeAndTextAtStart) {
    const Control controls[] = {
        {"Label1", "Panel1", {168, 16, 261, 24}, QStringLiteral("Организация, отдел, ФИО")},
        {"Label2", "Panel1", {592, 16, 167, 24}, QStringLiteral("Номер телефона")},
        {"BitBtn3", "Panel1", {16, 40, 129, 36}, QStringLiteral("Поиск")},
        {"Edit5", "Panel1", {160, 43, 409, 29}, QString()},
        {"Edit6", "Panel1", {584, 43, 280, 29}, QString()},
        {"Label3", "Panel2", {24, 8, 261, 24}, QStringLiteral("Организация, отдел, ФИО")},
        {"Label4", "Panel2", {456, 8, 167, 24}, QStringLiteral("Номер телефона")},
        {"Edit1", "Panel2", {24, 34, 417, 28}, QStringLiteral("ФИО")},
        {"Edit2", "Panel2", {447, 34, 273, 28}, QStringLiteral("2-22-22")},
        {"BitBtn1", "Panel2", {736, 29, 137, 36}, QStringLiteral("Добавить")},
        {"Edit3", "Panel2", {24, 84, 417, 28}, QString()},
        {"Edit4", "Panel2", {448, 84, 273, 28}, QString()},
        {"BitBtn2", "Panel2", {736, 80, 137, 36}, QStringLiteral("Удалить")},
    };
    // The trace puts the control's name into a failure message. A missing control ends the whole
    // test, since the lines after the assertion dereference it; a wrong place or text only marks a
    // failure and the loop goes on.
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        QWidget* widget = Find<QWidget>(c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(c.parent));
        EXPECT_EQ(widget->geometry(), c.geometry);
        EXPECT_TRUE(widget->isVisible());
        // qobject_cast gives null for a widget of another class, so a control's text is compared
        // only in the branch for its own kind. A new kind of control in the table needs a branch
        // of its own here, or its text goes unchecked.
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            EXPECT_EQ(edit->text(), c.text);
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), c.text);
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), c.text);
        }
    }
    // The count labels take the width of their text; the first listing has
    // filled Label5, Label6 is empty until the first as-you-type search.
    QLabel* label5 = Label("Label5");
    EXPECT_EQ(label5->pos(), QPoint(25, 120));
    EXPECT_EQ(label5->height(), 18);
    // Compared with the size hint and not with a number, because the width of the text depends on
    // the fonts the machine has.
    EXPECT_EQ(label5->width(), label5->sizeHint().width());
    EXPECT_EQ(label5->parentWidget()->objectName(), QStringLiteral("Panel2"));
    QLabel* label6 = Label("Label6");
    EXPECT_EQ(label6->pos(), QPoint(450, 120));
    EXPECT_EQ(label6->height(), 18);
    EXPECT_EQ(label6->text(), QString());
}

TEST_F(WindowTest, PanelsAndTableFillTheClientAreaAtItsLeastSize) {
    EXPECT_EQ(Form().objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(Form().windowTitle(), QStringLiteral("Телефонный справочник"));
    // The three bands below stack without a gap: 89 for Panel1, 378 for the table and 141 for
    // Panel2 make 608. A change to one height must be matched in the others or in this total.
    EXPECT_EQ(Form().centralWidget()->size(), QSize(889, 608));
    EXPECT_EQ(InClient(Find<QWidget>("Panel1")), QRect(0, 0, 889, 89));
    EXPECT_EQ(InClient(Grid()), QRect(0, 89, 889, 378));
    EXPECT_EQ(InClient(Find<QWidget>("Panel2")), QRect(0, 467, 889, 141));
    // The window opens at its least size, so its minimum hint equals its current size in both
    // directions.
    EXPECT_EQ(Form().minimumSizeHint().width(), Form().width());
    EXPECT_EQ(Form().minimumSizeHint().height(), Form().height());
}

TEST_F(WindowTest, TableFollowsTheHeightKeepsItsWidthAndLeavesASunkenStrip) {
    const QSize least = Form().size();
    // The client area grows from 889 by 608 to 1089 by 708. The panels keep their heights and take
    // the new width. The table takes the 100 px of height, 378 + 100 = 478, which moves Panel2
    // down to 89 + 478 = 567. The 200 px of width beside the table go to the strip.
    Form().resize(least.width() + 200, least.height() + 100);
    QApplication::processEvents();
    EXPECT_EQ(InClient(Find<QWidget>("Panel1")), QRect(0, 0, 1089, 89));
    EXPECT_EQ(InClient(Grid()), QRect(0, 89, 889, 478));
    EXPECT_EQ(InClient(Find<QWidget>("Panel2")), QRect(0, 567, 1089, 141));
    auto* strip = Find<QFrame>("ClientArea");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(InClient(strip), QRect(889, 89, 200, 478));
    EXPECT_EQ(strip->frameShadow(), QFrame::Sunken);

    // Never smaller than its least size.
    Form().resize(400, 300);
    // The size asked for is below the minimum both ways, so Qt holds the window at the minimum.
    // The earlier enlargement is gone as well: 1089 by 708 is back to 889 by 608.
    QApplication::processEvents();
    EXPECT_EQ(Form().centralWidget()->size(), QSize(889, 608));
}

TEST_F(WindowTest, FontsAreTheFamiliesAndHeightsOfTheDesign) {
    struct FontCase {
        const char* name;
        const char* family;
        int pixels;
        bool bold;
        bool italic;
    };
    const FontCase fonts[] = {
        {"Label1", "MS Sans Serif", 19, true, false},
        {"Label2", "MS Sans Serif", 19, true, false},
        {"Label3", "MS Sans Serif", 19, true, false},
        {"Label4", "MS Sans Serif", 19, true, false},
        {"BitBtn1", "MS Sans Serif", 16, true, true},
        {"BitBtn2", "MS Sans Serif", 16, true, true},
        {"BitBtn3", "MS Sans Serif", 16, true, true},
        {"Edit1", "MS Sans Serif", 16, true, true},
        {"Edit2", "MS Sans Serif", 16, true, true},
        {"Edit3", "MS Sans Serif", 16, true, true},
        {"Edit4", "MS Sans Serif", 16, true, true},
        {"Edit5", "@Arial Unicode MS", 16, true, true},
        {"Edit6", "@Arial Unicode MS", 16, true, true},
        {"Label5", "@Arial Unicode MS", 13, true, true},
        {"Label6", "@Arial Unicode MS", 13, true, true},
        {"StringGrid1", "MS Sans Serif", 16, true, false},
    };
    // font() returns the font as requested, not the one Qt finds to draw with, so these families
    // needn't be installed for the test to pass. pixelSize() is -1 for a font set in points, so
    // the heights must have been set in pixels.
    for (const FontCase& f : fonts) {
        SCOPED_TRACE(f.name);
        const QFont font = Find<QWidget>(f.name)->font();
        EXPECT_EQ(font.family(), QString::fromLatin1(f.family));
        EXPECT_EQ(font.pixelSize(), f.pixels);
        EXPECT_EQ(font.bold(), f.bold);
        EXPECT_EQ(font.italic(), f.italic);
    }
}

TEST_F(WindowTest, ButtonsCarryTheirPicturesWithTheirGaps) {
    // One button's expected picture. The sample point is counted from the picture's own top left
    // corner and must lie inside the size given beside it.
    struct Picture {
        const char* button;
        QSize size;
        int spacing;
        // Where the picture is fully coloured, and the colour's main part.
        QPoint sample;
        char dominant;  // 'r', 'g' or 'y' (red and green, no blue)
    };
    const Picture pictures[] = {
        {"BitBtn1", {32, 30}, 9, {16, 15}, 'g'},
        {"BitBtn2", {32, 32}, 14, {16, 16}, 'r'},
        {"BitBtn3", {16, 16}, 20, {4, 11}, 'y'},
    };
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.button);
        ui::BitBtn* button = Button(p.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->Glyph().size(), p.size);
        EXPECT_EQ(button->Spacing(), p.spacing);
        // The colour is judged by proportion, not by exact value, so a slightly different shade
        // still passes. For 'y' the weaker of red and green must exceed twice the blue: 200, 180,
        // 60 passes as 180 > 120, while 200, 180, 100 fails as 180 < 200.
        const QColor c = button->Glyph().toImage().pixelColor(p.sample);
        EXPECT_EQ(c.alpha(), 255);
        if (p.dominant == 'g') {
            EXPECT_GT(c.green(), 2 * std::max(c.red(), c.blue()));
        }
        if (p.dominant == 'r') {
            EXPECT_GT(c.red(), 2 * std::max(c.green(), c.blue()));
        }
        if (p.dominant == 'y') {
            EXPECT_GT(std::min(c.red(), c.green()), 2 * c.blue());
        }
    }
}

// The shortcuts are shown beside their entries; no entry has an access
// letter.
TEST_F(WindowTest, MenusHoldEveryEntryEnabledWithTheirShortcuts) {
    // One expected menu entry. An empty text stands for a separator, as N20, N7 and N24 are, and
    // an empty shortcut means the entry must have none.
    struct Entry {
        const char* name;
        const char* menu;
        QString text;
        bool picture;
        QString shortcut;
    };
    const Entry entries[] = {
        {"N2", "N1", QStringLiteral("Создать"), true, QStringLiteral("Ctrl+N")},
        {"N3", "N1", QStringLiteral("Открыть"), false, QStringLiteral("Ctrl+O")},
        {"N4", "N1", QStringLiteral("Сохранить"), false, {}},
        {"N5", "N1", QStringLiteral("Сохранить как"), false, QStringLiteral("Ctrl+Shift+S")},
        {"N6", "N1", QStringLiteral("Закрыть"), false, {}},
        {"N20", "N1", QString(), false, {}},
        {"N21", "N1", QStringLiteral("Импорт…"), false, {}},
        {"N22", "N1", QStringLiteral("Экспорт…"), false, {}},
        {"N23", "N1", QStringLiteral("Печать…"), false, QStringLiteral("Ctrl+P")},
        {"N7", "N1", QString(), false, {}},
        {"N8", "N1", QStringLiteral("Выход"), true, {}},
        {"N10", "N9", QStringLiteral("Шрифт"), false, {}},
        {"N12", "N11", QStringLiteral("Таблица"), false, {}},
        {"N13", "N11", QStringLiteral("БД"), false, {}},
        {"N15", "N14", QStringLiteral("Помощь"), false, QStringLiteral("F1")},
        {"N16", "N14", QStringLiteral("О программе"), false, {}},
        {"N17", "PopupMenu1", QStringLiteral("Добавить"), false, {}},
        {"N18", "PopupMenu1", QStringLiteral("Удалить"), false, QStringLiteral("Del")},
        {"N19", "PopupMenu1", QStringLiteral("Редактировать"), false, QStringLiteral("F2")},
        {"N24", "PopupMenu1", QString(), false, {}},
        {"N25", "PopupMenu1", QStringLiteral("Отменить"), false, QStringLiteral("Ctrl+Z")},
        {"N26", "PopupMenu1", QStringLiteral("Повторить"), false, QStringLiteral("Ctrl+Y")},
    };
    // Collects the expected names for each menu in the order of the table above, so the order of
    // rows within one menu is itself part of the expectation.
    std::map<QString, QStringList> order;
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        auto* menu = Find<QMenu>(e.menu);
        ASSERT_NE(menu, nullptr);
        QAction* action = Find<QAction>(e.name);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(menu->actions().contains(action));
        EXPECT_TRUE(action->isEnabled());
        EXPECT_EQ(action->isSeparator(), e.text.isEmpty());
        EXPECT_EQ(action->text(), e.text);
        // The portable form keeps names such as Ctrl+N the same on every platform and in every
        // language; the native form may differ.
        EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), e.shortcut);
        EXPECT_FALSE(action->text().contains(QLatin1Char('&')));
        EXPECT_EQ(!action->icon().isNull(), e.picture);
        if (e.picture) {
            EXPECT_TRUE(action->icon().availableSizes().contains(QSize(16, 16)));
        }
        order[QString::fromLatin1(e.menu)] << action->objectName();
    }
    // Comparing the whole lists catches what the checks by entry can't: an extra action, or the
    // right actions in the wrong order. The menus were asserted to exist in the loop above, so
    // they can be dereferenced here.
    for (const auto& [menu, names] : order) {
        QStringList actual;
        for (QAction* a : Find<QMenu>(menu.toLatin1().constData())->actions())
            actual << a->objectName();
        EXPECT_EQ(actual, names) << menu.toStdString();
    }

    QMenuBar* bar = Form().menuBar();
    EXPECT_EQ(bar->objectName(), QStringLiteral("MainMenu1"));
    QStringList titles;
    for (QAction* a : bar->actions()) {
        EXPECT_TRUE(a->isEnabled());
        // Name and text are joined so that a single list comparison covers both, along with the
        // order and number of the titles.
        titles << a->objectName() + QLatin1Char(' ') + a->text();
    }
    EXPECT_EQ(titles,
              QStringList({QStringLiteral("N1 Фаил"), QStringLiteral("N9 Вид"),
                           QStringLiteral("N11 Настройка"), QStringLiteral("N14 Справка")}));
}

TEST_F(WindowTest, RightClickOnTheTableOpensItsMenu) {
    auto* popup = Find<QMenu>("PopupMenu1");
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->isVisible());
    ui::StringGrid* grid = Grid();
    // Model index (1, 1) is the second data row, which the grid counts as row 2 because its row 0
    // is the heading. Hence CurrentRow() is 2 below and the boxes are compared with Cell(1, 2) and
    // Cell(2, 2), column first.
    const QPoint at = grid->visualRect(grid->model()->index(1, 1)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    // sendEvent() returns only when the event has been handled, so the menu must open without
    // waiting for a choice. Were it run with exec(), this call would block until the menu closed.
    QApplication::sendEvent(grid->viewport(), &event);
    EXPECT_TRUE(popup->isVisible());
    popup->hide();
    // The menu acts on the row it was opened on: that cell became current
    // as by a left click, and the boxes follow it.
    EXPECT_EQ(grid->CurrentRow(), 2);
    EXPECT_EQ(grid->CurrentColumn(), 1);
    EXPECT_EQ(Edit("Edit3")->text(), Cell(1, 2));
    EXPECT_EQ(Edit("Edit4")->text(), Cell(2, 2));
}

TEST_F(WindowTest, TabVisitsTheControlsInTheirOrderAndNothingElse) {
    // Qt reports a focus widget only while one of the program's windows is active, so the test
    // activates the window and waits before it looks at the focus.
    QApplication::setActiveWindow(&Form());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
    EXPECT_EQ(QApplication::focusWidget(), Grid());
    // The circle starts after the table, which has the focus at the start, and ends on it again
    // after ten presses. Another control taking the focus in between would shift the names and
    // fail the comparison.
    const char* const order[] = {"BitBtn3", "Edit5",   "Edit6", "BitBtn1", "Edit1",
                                 "Edit2",   "BitBtn2", "Edit3", "Edit4",   "StringGrid1"};
    for (const char* name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Guards the next round, which sends its key to the widget that has the focus now.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(name));
    }
}

TEST_F(WindowTest, BoxesAndTableHaveRussianAccessibleNames) {
    for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "StringGrid1"}) {
        SCOPED_TRACE(name);
        const QString accessible = Find<QWidget>(name)->accessibleName();
        EXPECT_FALSE(accessible.isEmpty());
        // One Cyrillic letter is enough, so the wording of a name can change without touching this
        // test.
        EXPECT_TRUE(std::any_of(accessible.begin(), accessible.end(),
                                [](QChar ch) { return ch.script() == QChar::Script_Cyrillic; }));
    }
}

TEST_F(WindowTest, NoControlHasAKeyboardShortcut) {
    // findChildren() searches at every depth, so buttons added later inside a panel are covered
    // too. An ampersand in a button's text would give it an Alt shortcut, and a label's buddy is
    // what lets the label's access letter move the focus.
    for (QAbstractButton* button : Form().findChildren<QAbstractButton*>()) {
        EXPECT_TRUE(button->shortcut().isEmpty()) << button->objectName().toStdString();
        EXPECT_FALSE(button->text().contains(QLatin1Char('&')));
    }
    for (QLabel* label : Form().findChildren<QLabel*>()) EXPECT_EQ(label->buddy(), nullptr);
}

TEST_F(WindowTest, TableShowsHeadingsFixedSizesAndOnlyAVerticalScrollBar) {
    ui::StringGrid* grid = Grid();
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), NameHeading());
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), PhoneHeading());
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QString());
    // Cells of 50, 524 and 287 by 24 px, each with its 1 px grid line.
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(0), 51);
    // Together the columns take 51 + 525 + 288 = 864 px, which fits the table's width of 889, so
    // nothing is out of reach with the horizontal bar switched off.
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(1), 525);
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(2), 288);
    EXPECT_EQ(grid->rowHeight(0), 25);
    EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// Closing the main window ends the program even while a secondary window is
// open; the secondary windows end nothing by being closed.
TEST_F(WindowTest, ClosingTheMainWindowEndsTheLoopWhileHelpIsOpen) {
    Choose("N15");
    ASSERT_TRUE(Form4().isVisible());
    // Qt ends the loop when the last visible window that has this attribute and no parent window
    // is closed. With it off, an open help window doesn't hold the program back.
    EXPECT_FALSE(Form4().testAttribute(Qt::WA_QuitOnClose));
    EXPECT_FALSE(Form2().testAttribute(Qt::WA_QuitOnClose));
    EXPECT_FALSE(Form3().testAttribute(Qt::WA_QuitOnClose));
    // Runs once exec() below has started its loop. Chosen directly here, the exit entry would ask
    // a loop to end that isn't running yet, and exec() would then go on waiting.
    QTimer::singleShot(0, &Form(), [this] { Choose("N8"); });
    // Should the loop not end, this ends it with a failure code.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    // The timer is local, so it is destroyed with the test and can't end a later test's loop.
    watchdog.start(5000);
    // An ordinary quit returns 0, the watchdog's exit returns 1, so the result tells the two
    // apart.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(Form().isVisible());
}

}  // namespace
}  // namespace unit1_test
