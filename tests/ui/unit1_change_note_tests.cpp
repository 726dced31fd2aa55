// Another copy of the program changes the database while this window shows
// it: a non-modal note with "Обновить" appears within 5 seconds over the
// whole list, and nothing is listed anew until the click; under a search
// result or an open editor nothing changes at all, and the window's own
// changes give no note.
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QPushButton>
#include <cstdio>

#include "tests/ui/unit1_fixture.h"
#include "ui/main_window/change_note.h"

namespace unit1_test {
namespace {

using ChangeNoteTest = MainWindowTest;

constexpr int kWithinMs = 5000;

// What another copy does: the database with one contact more.
Rows Changed() {
    Rows rows = Example();
    rows.push_back({QStringLiteral("Столовая"), QStringLiteral("4-44-44")});
    return rows;
}

ui::ChangeNote* Note(MainWindowTest& test) {
    return test.Form().findChild<ui::ChangeNote*>(QStringLiteral("ChangeNote"));
}

TEST_F(ChangeNoteTest, AnotherCopysChangeIsNotedOverTheWholeListAndListedOnTheClick) {
    const QString path = UseDatabase(Example());
    Start();
    ui::ChangeNote* note = Note(*this);
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());
    QElapsedTimer clock;
    clock.start();
    WriteFile(path, DatabaseBytes(Changed()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->isVisible(); }, kWithinMs))
        << "no note within 5 s";
    std::printf("the note came %lld ms after the other copy's change\n",
                static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(note->findChild<QLabel*>(QStringLiteral("ChangeNoteText"))->text(),
              QStringLiteral("База изменена другим пользователем"));
    auto* refresh = note->findChild<QPushButton*>(QStringLiteral("ChangeNoteRefresh"));
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->text(), QStringLiteral("Обновить"));
    EXPECT_EQ(refresh->accessibleName(), QStringLiteral("Обновить"));
    // Nothing listed anew by itself.
    ExpectRows(Example(), 4);
    EXPECT_EQ(Cell(1, 5), QString());
    QTest::mouseClick(refresh, Qt::LeftButton);
    ExpectRows(Changed(), 5);
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(Errors(), std::vector<QString>());
}

// Where no file watcher tells (a network share seldom does), the look of
// every second while the window is active finds the change alone.
TEST_F(ChangeNoteTest, WithoutAWatcherTheLookOfEverySecondFindsTheChange) {
    const QString path = UseDatabase(Example());
    Start();
    QApplication::setActiveWindow(&Form());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
    ui::ChangeNote* note = Note(*this);
    auto* watcher = note->findChild<QFileSystemWatcher*>(QStringLiteral("ChangeNoteWatcher"));
    ASSERT_NE(watcher, nullptr);
    watcher->blockSignals(true);
    QElapsedTimer clock;
    clock.start();
    WriteFile(path, DatabaseBytes(Changed()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->isVisible(); }, kWithinMs))
        << "no note within 5 s";
    std::printf("without the watcher the note came %lld ms after the other copy's change\n",
                static_cast<long long>(clock.elapsed()));
    ExpectRows(Example(), 4);
}

TEST_F(ChangeNoteTest, NothingChangesUnderASearchResultOrAnOpenEditor) {
    for (const bool editor : {false, true}) {
        SCOPED_TRACE(editor ? "an open editor" : "a search result");
        const QString path = UseDatabase(Example());
        Start();
        if (editor) {
            ClickCell(1, 2);
            Choose("N19");
        } else {
            Type(Edit("Edit5"), QStringLiteral("скл"));
        }
        const auto before = Table(5);
        WriteFile(path, DatabaseBytes(Changed()));
        QTest::qWait(2 * ui::ChangeNote::kLookEveryMs + 500);
        EXPECT_FALSE(Note(*this)->isVisible());
        EXPECT_EQ(Table(5), before);
    }
}

TEST_F(ChangeNoteTest, TheWindowsOwnChangeGivesNoNote) {
    UseDatabase(Example());
    Start();
    Edit("Edit1")->clear();
    Edit("Edit2")->clear();
    Type(Edit("Edit1"), QStringLiteral("Столовая"));
    Type(Edit("Edit2"), QStringLiteral("4-44-44"));
    Click("BitBtn1");
    ExpectRows(Changed(), 5);
    QTest::qWait(2 * ui::ChangeNote::kLookEveryMs + 500);
    EXPECT_FALSE(Note(*this)->isVisible());
}

}  // namespace
}  // namespace unit1_test
