// The notes over the table that offer the next step: "Открыть сейчас" after
// the new-database window made a database.
#include <QPushButton>

#include "tests/ui/unit1_fixture.h"
#include "ui/common/status_note.h"

namespace unit1_test {
namespace {

class NotesTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        path_ = UseDatabase(Example());
        Start();
    }

    // "Фаил" → "Создать", the name and folder typed, "Ok".
    QString CreateInTheWindow(const QString& name) {
        Choose("N2");
        auto* form3 = &Form3();
        form3->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(name);
        form3->findChild<QLineEdit*>(QStringLiteral("Edit2"))
            ->setText(QDir::toNativeSeparators(dir_.path()));
        QTest::mouseClick(form3->findChild<QPushButton*>(QStringLiteral("Button2")),
                          Qt::LeftButton);
        EXPECT_FALSE(form3->isVisible());
        return QDir::toNativeSeparators(dir_.path()) + QDir::separator() + name +
               QStringLiteral(".dat");
    }

    ui::StatusNote* Note() { return Find<ui::StatusNote>("StatusNote"); }

    QString path_;
};

TEST_F(NotesTest, OpenNowAfterCreatingSwitchesToTheNewDatabaseAsOpenWould) {
    const QString created = CreateInTheWindow(QStringLiteral("новая"));
    ui::StatusNote* note = Note();
    ASSERT_TRUE(note->isVisible());
    EXPECT_EQ(note->currentMessage(),
              QStringLiteral("Создана база «новая.dat» в папке «%1». Она откроется при "
                             "следующем запуске программы.")
                  .arg(QDir::toNativeSeparators(dir_.path())));
    EXPECT_EQ(note->accessibleName(), note->currentMessage());
    QPushButton* open = note->actionButton();
    ASSERT_TRUE(open->isVisible());
    EXPECT_EQ(open->text(), QStringLiteral("Открыть сейчас"));
    EXPECT_EQ(open->accessibleName(), open->text());
    // Until the click the program keeps its database.
    EXPECT_EQ(Form().DatabaseFile().path(), settings::FileNameBytes(path_));
    EXPECT_EQ(StoredPath(), created);

    // Something in the table first: the click must list the new database.
    Choose("N6");
    Form().ShowAllContacts();
    ExpectRows(Example(), 14);
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(Errors(), std::vector<QString>());
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(Form().DatabaseFile().path(), settings::FileNameBytes(created));
    EXPECT_EQ(StoredPath(), created);
    ExpectRows({}, 14);
    EXPECT_EQ(Label("Label5")->text(), Count(0));

    // A contact added now goes into the new database.
    Edit("Edit1")->setText(QStringLiteral("Цех"));
    Click("BitBtn1");
    EXPECT_EQ(ReadFile(created),
              DatabaseBytes({{QStringLiteral("Цех"), QStringLiteral("2-22-22")}}));
    EXPECT_EQ(ReadFile(path_), DatabaseBytes(Example()));
}

// Without the click nothing changes: the next addition goes into the
// database still in use, and the note goes away by itself.
TEST_F(NotesTest, WithoutTheClickTheDatabaseInUseStays) {
    const QString created = CreateInTheWindow(QStringLiteral("другая"));
    Edit("Edit1")->setText(QStringLiteral("Цех"));
    Click("BitBtn1");
    Rows all = Example();
    all.push_back({QStringLiteral("Цех"), QStringLiteral("2-22-22")});
    EXPECT_EQ(ReadFile(path_), DatabaseBytes(all));
    EXPECT_EQ(ReadFile(created), std::string());
    QTRY_VERIFY_WITH_TIMEOUT(!Note()->isVisible(), ui::StatusNote::kShownWithActionForMs + 2000);
}

// The new file gone before the click: "Открыть" reports it as it would.
TEST_F(NotesTest, OpenNowOfAFileGoneMeanwhileIsReportedAsOpenReportsIt) {
    const QString created = CreateInTheWindow(QStringLiteral("ушла"));
    ASSERT_TRUE(QFile::remove(created));
    QTest::mouseClick(Note()->actionButton(), Qt::LeftButton);
    EXPECT_EQ(Errors(), Only(QStringLiteral("File not found.")));
    EXPECT_EQ(Form().DatabaseFile().path(), settings::FileNameBytes(created));
}

}  // namespace
}  // namespace unit1_test
