// The keyboard: the shortcuts of the menus, the boxes keeping their own
// keys, the table's pop-up menu from the Menu key and Shift+F10 and in the
// accessibility tree, and byte 26 kept out of the boxes.
#include <QAccessible>
#include <QClipboard>
#include <QMenu>

#include "tests/ui/unit1_fixture.h"

namespace unit1_test {
namespace {

class KeyboardTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        path_ = UseDatabase(Example());
        Start();
        QApplication::setActiveWindow(&Form());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
    }

    // Keys pressed in the widget that has the focus, as a user presses them.
    static void Press(QKeyCombination keys) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, keys.key(), keys.keyboardModifiers());
    }

    void Focus(const char* name) {
        QWidget* widget = Find<QWidget>(name);
        widget->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), widget);
    }

    QMenu* Popup() { return Find<QMenu>("PopupMenu1"); }

    // Where the pop-up opens for the current cell: just below its left end.
    QPoint BelowCurrentCell() {
        ui::StringGrid* grid = Grid();
        const QRect cell =
            grid->visualRect(grid->model()->index(grid->CurrentRow() - 1, grid->CurrentColumn()));
        return grid->viewport()->mapToGlobal(cell.bottomLeft());
    }

    QString path_;
};

TEST_F(KeyboardTest, ShortcutsRunTheirEntries) {
    Focus("StringGrid1");
    Press(Qt::CTRL | Qt::Key_F);
    EXPECT_EQ(QApplication::focusWidget(), Edit("Edit5"));

    Press(Qt::Key_F1);
    EXPECT_TRUE(Form4().isVisible());
    QApplication::setActiveWindow(&Form());

    Focus("StringGrid1");
    Press(Qt::CTRL | Qt::Key_O);
    Press(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    const auto& history = ui::Dialogs::History();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].kind, ui::Dialogs::Kind::OpenFile);
    EXPECT_EQ(history[1].kind, ui::Dialogs::Kind::SaveFile);

    Press(Qt::CTRL | Qt::Key_N);
    EXPECT_TRUE(Form3().isVisible());
    ExpectRows({}, 14);  // as the entry does
}

// A box takes its own keys first: Ctrl+Z undoes its typing, and nothing
// else happens. Keys it has no use for still reach the window.
TEST_F(KeyboardTest, BoxesKeepTheirOwnKeys) {
    for (const char* name : {"Edit1", "Edit5"}) {
        SCOPED_TRACE(name);
        ui::Dialogs::ClearHistory();
        Focus(name);
        QLineEdit* box = Edit(name);
        const QString before = box->text();
        box->end(false);
        Type(box, QStringLiteral("ов"));
        ASSERT_EQ(box->text(), before + QStringLiteral("ов"));
        Press(Qt::CTRL | Qt::Key_Z);
        EXPECT_EQ(box->text(), before);
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_TRUE(ui::Dialogs::History().empty());
        EXPECT_EQ(ReadFile(path_), DatabaseBytes(Example()));

        Press(Qt::CTRL | Qt::Key_O);
        ASSERT_EQ(ui::Dialogs::History().size(), 1u);
        EXPECT_EQ(ui::Dialogs::History()[0].kind, ui::Dialogs::Kind::OpenFile);
    }
}

TEST_F(KeyboardTest, MenuKeyAndShiftF10OpenThePopupAtTheCurrentCell) {
    struct Case {
        const char* what;
        int row;
        QKeyCombination keys;
    };
    const Case cases[] = {
        {"Menu key", 1, QKeyCombination(Qt::Key_Menu)},
        {"Shift+F10", 3, Qt::SHIFT | Qt::Key_F10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClickCell(1, c.row);
        ASSERT_EQ(Grid()->CurrentRow(), c.row);
        Press(c.keys);
        QMenu* popup = Popup();
        ASSERT_TRUE(popup->isVisible());
        EXPECT_EQ(popup->pos(), BelowCurrentCell());
        EXPECT_EQ(popup->activeAction(), Find<QAction>("N17"));
        QTest::keyClick(popup, Qt::Key_Escape);
        EXPECT_FALSE(popup->isVisible());
        // Opening it moves nothing.
        EXPECT_EQ(Grid()->CurrentRow(), c.row);
        EXPECT_EQ(Edit("Edit3")->text(), Example()[static_cast<std::size_t>(c.row - 1)].name);
    }

    // The request the window system makes for the Menu key.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5),
                              Grid()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(Grid(), &request);
    EXPECT_TRUE(Popup()->isVisible());
    EXPECT_EQ(Popup()->pos(), BelowCurrentCell());
    Popup()->hide();
}

// Shown, the pop-up is in the accessibility tree where a screen reader
// starts, beside the main window, and names the same parent; closed, it is
// gone from there.
TEST_F(KeyboardTest, ShownPopupIsInTheAccessibilityTree) {
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(application->role(), QAccessible::Application);
    const auto indexOf = [&](QObject* object) {
        for (int i = 0; i < application->childCount(); ++i) {
            QAccessibleInterface* child = application->child(i);
            if (child != nullptr && child->object() == object) return i;
        }
        return -1;
    };
    EXPECT_GE(indexOf(&Form()), 0);
    EXPECT_EQ(indexOf(Popup()), -1);

    Focus("StringGrid1");
    Press(QKeyCombination(Qt::Key_Menu));
    ASSERT_TRUE(Popup()->isVisible());
    const int index = indexOf(Popup());
    ASSERT_GE(index, 0);
    QAccessibleInterface* menu = application->child(index);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    ASSERT_NE(menu->parent(), nullptr);
    EXPECT_EQ(menu->parent()->object(), qApp);
    EXPECT_EQ(application->indexOfChild(menu), index);
    QStringList entries;
    for (int i = 0; i < menu->childCount(); ++i) entries << menu->child(i)->text(QAccessible::Name);
    // The separator has no name.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Добавить"), QStringLiteral("Удалить"),
                                    QStringLiteral("Редактировать"), QString(),
                                    QStringLiteral("Отменить"), QStringLiteral("Повторить")}));
    EXPECT_GE(indexOf(&Form()), 0);
    // The menus of the menu bar stay where they were, under their entries.
    EXPECT_EQ(indexOf(Find<QMenu>("N1")), -1);

    QTest::keyClick(Popup(), Qt::Key_Escape);
    EXPECT_EQ(indexOf(Popup()), -1);
}

// Pasted into a box, byte 26 is dropped and the rest goes in: the contact
// is stored whole.
TEST_F(KeyboardTest, PastedByte26StaysOutOfTheBoxAndTheFile) {
    QLineEdit* name = Edit("Edit1");
    name->clear();
    QApplication::clipboard()->setText(QStringLiteral("\x1A") + QStringLiteral("Цех") +
                                       QStringLiteral("\x1A 2"));
    name->paste();
    EXPECT_EQ(name->text(), QStringLiteral("Цех 2"));
    Click("BitBtn1");
    Rows all = Example();
    all.push_back({QStringLiteral("Цех 2"), QStringLiteral("2-22-22")});
    EXPECT_EQ(ReadFile(path_), DatabaseBytes(all));
    ExpectRows(all, 14);
}

}  // namespace
}  // namespace unit1_test
