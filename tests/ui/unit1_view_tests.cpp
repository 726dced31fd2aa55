// "Шрифт", "Таблица" and "Сохранить": the table's font and look, chosen,
// remembered and brought back at the next start, and the note that every
// change is already written.
#include <QAccessible>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>

#include "settings/table_view_settings.h"
#include "tests/ui/unit1_fixture.h"
#include "ui/common/status_note.h"
#include "ui/table/table_look.h"
#include "ui/windows/table_settings_window.h"

namespace unit1_test {
namespace {

class ViewTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        path_ = UseDatabase(Example());
        Start();
        layoutFont_ = Grid()->font();
    }

    // A new main window on the same settings, as at the next start.
    void Restart() {
        form1_.reset();
        Start();
        EXPECT_EQ(Errors(), std::vector<QString>());
    }

    static QFont ChosenFont() {
        QFont font(QStringLiteral("Liberation Serif"));
        font.setPixelSize(30);
        font.setItalic(true);
        return font;
    }

    void ExpectTableFont(const QFont& font) {
        EXPECT_EQ(Grid()->font().family(), font.family());
        EXPECT_EQ(Grid()->font().pixelSize(), font.pixelSize());
        EXPECT_EQ(Grid()->font().italic(), font.italic());
        const int height = ui::CellHeightFor(font, layoutFont_) + 1;
        EXPECT_EQ(Grid()->rowHeight(0), height);
        EXPECT_EQ(Grid()->rowHeight(13), height);
        EXPECT_EQ(Grid()->horizontalHeader()->height(), height);
    }

    ui::TableSettingsWindow* TableWindow() {
        return Form().findChild<ui::TableSettingsWindow*>(QStringLiteral("TableSettings"));
    }
    template <class T>
    T* InTableWindow(const char* name) {
        T* child = TableWindow()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // A click on the box's square, where a user clicks it.
    static void Tick(QCheckBox* box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    QString path_;
    QFont layoutFont_;
};

TEST_F(ViewTest, ChosenFontIsTheTablesWithItsRowHeightAndComesBackAtTheNextStart) {
    ui::Dialogs::PrimeFont(ChosenFont());
    Choose("N10");
    ASSERT_EQ(ui::Dialogs::History().size(), 1u);
    const ui::Dialogs::Shown& shown = ui::Dialogs::History().front();
    EXPECT_EQ(shown.kind, ui::Dialogs::Kind::Font);
    EXPECT_EQ(shown.parent, &Form());
    EXPECT_EQ(shown.initialFont, layoutFont_);
    ExpectTableFont(ChosenFont());
    EXPECT_GT(Grid()->rowHeight(0), 25) << "a taller font, taller rows";
    EXPECT_EQ(settings::ReadTableFont(), ChosenFont().toString());
    // The listing and the file stay as they were.
    ExpectRows(Example(), 14);
    EXPECT_EQ(ReadFile(path_), DatabaseBytes(Example()));
    EXPECT_EQ(StoredPath(), path_);

    Restart();
    ExpectTableFont(ChosenFont());
    ExpectRows(Example(), 14);

    // The dialog offers the font in use; the window's own font brings the
    // rows back to 24 px.
    ui::Dialogs::ClearHistory();
    ui::Dialogs::PrimeFont(layoutFont_);
    Choose("N10");
    EXPECT_EQ(ui::Dialogs::History().front().initialFont.family(), ChosenFont().family());
    EXPECT_EQ(Grid()->rowHeight(0), 25);
    EXPECT_EQ(Grid()->horizontalHeader()->height(), 25);
    Restart();
    EXPECT_EQ(Grid()->rowHeight(0), 25);
}

TEST_F(ViewTest, CancelledFontDialogChangesNothing) {
    ui::Dialogs::PrimeFont(std::nullopt);
    Choose("N10");
    EXPECT_EQ(Grid()->font(), layoutFont_);
    EXPECT_EQ(Grid()->rowHeight(0), 25);
    EXPECT_EQ(settings::ReadTableFont(), std::nullopt);
    EXPECT_EQ(Errors(), std::vector<QString>());
}

#ifndef _WIN32
// (The store is broken through its INI file; the registry offers no such way.)
TEST_F(ViewTest, FontThatCannotBeStoredIsNotTaken) {
    BreakStore();
    ui::Dialogs::PrimeFont(ChosenFont());
    Choose("N10");
    EXPECT_EQ(Errors(), Only(QStringLiteral("Failed to create key ")));
    EXPECT_EQ(Grid()->font(), layoutFont_);
    EXPECT_EQ(Grid()->rowHeight(0), 25);
}
#endif  // !_WIN32

#ifndef _WIN32
// (Written into the INI store.)
// A stored value this program would not have written is ignored: the table
// opens in the window's own font, with no error.
TEST_F(ViewTest, BadStoredFontIsIgnored) {
    const std::string path = settings::FileNameBytes(path_);
    const char* const fonts[] = {
        "Font=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\0\\x5)",  // a number
        "Font=@ByteArray(Arial)",                        // bytes
        "Font=",                                         // empty
        "Font=\",,,,\"",                                 // no family
        "Font=\"Arial,12,3,4\"",                         // a count of fields Qt refuses
        "Font=\"Liberation Sans,5000\"",                 // far too large for a row
    };
    for (const char* font : fonts) {
        SCOPED_TRACE(font);
        ui::Dialogs::ClearHistory();
        WriteStore("[General]\nPath=" + path + "\n" + font + "\n");
        Restart();
        EXPECT_EQ(Grid()->font(), layoutFont_);
        EXPECT_EQ(Grid()->rowHeight(0), 25);
        ExpectRows(Example(), 14);
    }
}
#endif  // !_WIN32

TEST_F(ViewTest, TableSettingsAreTakenAtOnceAndRememberedBetweenRuns) {
    Choose("N12");
    ASSERT_NE(TableWindow(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(TableWindow()));
    EXPECT_EQ(TableWindow()->windowTitle(), QStringLiteral("Таблица"));
    auto* lines = InTableWindow<QCheckBox>("CheckBox1");
    auto* colours = InTableWindow<QCheckBox>("CheckBox2");
    EXPECT_EQ(lines->text(), QStringLiteral("Линии сетки"));
    EXPECT_EQ(colours->text(), QStringLiteral("Чередовать цвет строк"));
    EXPECT_TRUE(lines->isChecked());
    EXPECT_FALSE(colours->isChecked());

    Tick(lines);
    Tick(colours);
    EXPECT_FALSE(Grid()->showGrid());
    EXPECT_TRUE(Grid()->alternatingRowColors());

    // The columns as the user drags them: the phone first, both wider.
    QHeaderView* columns = Grid()->horizontalHeader();
    EXPECT_EQ(columns->sectionResizeMode(1), QHeaderView::Interactive);
    EXPECT_EQ(columns->sectionResizeMode(2), QHeaderView::Interactive);
    EXPECT_EQ(columns->sectionResizeMode(0), QHeaderView::Fixed);
    columns->moveSection(2, 1);
    columns->resizeSection(1, 400);
    columns->resizeSection(2, 200);
    QTRY_COMPARE(settings::ReadColumnWidths(3), (std::vector<int>{51, 400, 200}));
    EXPECT_EQ(settings::ReadColumnOrder(3), (std::vector<int>{0, 2, 1}));
    ExpectRows(Example(), 14);

    Restart();
    EXPECT_FALSE(Grid()->showGrid());
    EXPECT_TRUE(Grid()->alternatingRowColors());
    columns = Grid()->horizontalHeader();
    EXPECT_EQ(columns->logicalIndex(1), 2);
    EXPECT_EQ(columns->sectionSize(1), 400);
    EXPECT_EQ(columns->sectionSize(2), 200);
    // Writes still go by column: the name under the name heading.
    ExpectRows(Example(), 14);
    // Opening the columns at start-up is not a drag: nothing is written.
    QTest::qWait(700);
    EXPECT_EQ(settings::ReadColumnWidths(3), (std::vector<int>{51, 400, 200}));

    Choose("N12");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(TableWindow()));
    EXPECT_FALSE(InTableWindow<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_TRUE(InTableWindow<QCheckBox>("CheckBox2")->isChecked());
    auto* layout = InTableWindow<QPushButton>("Button1");
    EXPECT_EQ(layout->text(), QStringLiteral("Столбцы как в начале"));
    QTest::mouseClick(layout, Qt::LeftButton);
    for (int column = 0; column < 3; ++column) EXPECT_EQ(columns->logicalIndex(column), column);
    EXPECT_EQ(columns->sectionSize(1), 525);
    EXPECT_EQ(columns->sectionSize(2), 288);
    EXPECT_TRUE(settings::ReadColumnWidths(3).empty());
    QTest::qWait(700);
    EXPECT_TRUE(settings::ReadColumnWidths(3).empty()) << "putting back is no drag";

    Restart();
    EXPECT_EQ(Grid()->horizontalHeader()->sectionSize(1), 525);
    EXPECT_EQ(Grid()->horizontalHeader()->logicalIndex(1), 1);
    EXPECT_EQ(Errors(), std::vector<QString>());
}

#ifndef _WIN32
// A change that cannot be stored is not made, and the box shows so.
TEST_F(ViewTest, TableSettingThatCannotBeStoredIsNotTaken) {
    Choose("N12");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(TableWindow()));
    BreakStore();
    auto* lines = InTableWindow<QCheckBox>("CheckBox1");
    Tick(lines);
    EXPECT_EQ(Errors(), Only(QStringLiteral("Failed to create key ")));
    EXPECT_TRUE(Grid()->showGrid());
    EXPECT_TRUE(lines->isChecked());
}
#endif  // !_WIN32

// "Сохранить" writes nothing and asks nothing: a note names the file and
// goes away by itself.
TEST_F(ViewTest, SaveNotesThatEveryChangeIsAlreadyWritten) {
    auto* note = Find<ui::StatusNote>("StatusNote");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());
    Choose("N4");
    EXPECT_TRUE(ui::Dialogs::History().empty());
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->currentMessage(), QStringLiteral("Все изменения уже записаны в файл ") + path_);
    // Over the table's last row, inside the window.
    const QRect grid = Grid()->geometry();
    EXPECT_EQ(note->geometry().bottom(), grid.bottom());
    EXPECT_EQ(note->geometry().left(), grid.left());
    // A screen reader finds it as a status bar with the note as its name.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(note);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StatusBar);
    EXPECT_EQ(accessible->text(QAccessible::Name), note->currentMessage());
    EXPECT_EQ(ReadFile(path_), DatabaseBytes(Example()));
    ExpectRows(Example(), 14);
    QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), ui::StatusNote::kShownForMs + 2000);
}

}  // namespace
}  // namespace unit1_test
