// The new-database window driven through its real widgets: browsing, "Ok"
// with the paths a user can type, an existing file, failures, "Отмена", and
// the texts kept from one showing to the next.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "settings/database_path_setting.h"
#include "settings/file_name_bytes.h"
#include "settings/settings_store.h"
#include "ui/common/dialogs.h"
#include "ui/common/font_substitutions.h"
#include "ui/windows/Unit3.h"

namespace {

using ui::Dialogs;

const QString kCaption = QStringLiteral("Создание новой базы для телефонного справочника");
const QString kReplaceQuestion = QStringLiteral("Файл уже существует. Заменить его пустой базой?");
// Cyrillic bytes and CRLF line ends, compared raw, so a change of encoding or of line ends shows
// as well as a lost line.
const QByteArray kPreviousContent = "Ромашка\r\n123-45-67\r\n";

// A single unit in U+0400 to U+04FF is enough; empty text gives false, so a control without an
// accessible name fails the check that uses this.
bool HasCyrillic(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
}

// A file that cannot be opened gives a marker text instead of empty bytes. A test that expects an
// emptied file can thus tell it from one that was deleted.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll();
}

// The assertions leave this helper, not the calling test; the failure is still recorded against
// that test.
void WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

// Hidden entries are listed too, because the file made from an empty name is ".dat", which counts
// as hidden on Unix.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// The separator the window puts between the folder and the name.
#ifdef _WIN32
const QLatin1Char kSeparator('\\');
#else
const QLatin1Char kSeparator('/');
#endif

// As the window names the file it makes: in the system's form.
std::string Bytes(const QString& path) {
    return settings::SystemFileNameBytes(path);
}

// Runs the window against two temporary folders: one receives new files, the other holds the
// database that was in use before. Tests fill the boxes with Type, press with Click, then compare
// the dialog history, the folder listing, the stored path and the old file. The settings folder is
// shared by the tests of a suite, while the window and the two folders are new for each test.
class NewDatabaseWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ui::RegisterFontSubstitutions();
        // A settings folder of this process's own: the tests run side by
        // side and each checks the one remembered path.
        settingsFolder_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(settingsFolder_->isValid());
        // Takes effect for QSettings objects created afterwards, so it has to come before the
        // first path is stored in SetUp.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder_->path());
    }

    // Deletes the settings folder once the suite's last test is over, rather than when static
    // objects are destroyed at exit.
    static void TearDownTestSuite() { settingsFolder_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(target_.isValid());
        ASSERT_TRUE(elsewhere_.isValid());
        // The history belongs to the Dialogs class and not to the window, so boxes left from an
        // earlier test would spoil the counts checked here.
        Dialogs::ClearHistory();
        // The database in use before the window runs; it must stay as it is.
        previous_ = elsewhere_.filePath(QStringLiteral("previous.dat"));
        WriteFile(previous_, kPreviousContent);
        // Gives the tests a known stored path to compare with; the test of a failing store also
        // relies on this call having made the settings file.
        settings::WriteDatabasePath(Bytes(previous_));

        form_ = std::make_unique<TForm3>();
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }

    void TearDown() override { Dialogs::ClearHistory(); }

    // A miss is recorded and null returned, which leaves it to the caller to stop.
    QLineEdit* Box(const char* name) {
        auto* box = form_->findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_NE(box, nullptr) << name;
        return box;
    }

    QPushButton* Button(const char* name) {
        auto* button = form_->findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_NE(button, nullptr) << name;
        return button;
    }

    // Sends the text key by key, as a user would, and does not clear the box first. The closing
    // check compares the whole content, so the box has to be empty beforehand; typing twice into
    // the same one would fail.
    void Type(const char* boxName, const QString& text) {
        QLineEdit* box = Box(boxName);
        ASSERT_NE(box, nullptr);
        box->setFocus();
        // QTest::keyClicks knows only ASCII keys; other letters arrive as text.
        for (const QChar ch : text) {
            // Letters are split at 0x80: "b" goes as a key of its own, while "С" (U+0421) is sent
            // as an event that carries the text with an unknown key code.
            if (ch.unicode() < 0x80)
                QTest::keyClick(box, static_cast<char>(ch.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch),
                                    Qt::NoModifier);
        }
        ASSERT_EQ(box->text(), text) << boxName;
    }

    void Click(const char* buttonName) {
        QPushButton* button = Button(buttonName);
        ASSERT_NE(button, nullptr);
        // Press and release are handled before this returns, so a test can check the outcome on
        // its next line without waiting.
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // For the paths that must change nothing: both the remembered path and the old file's bytes
    // have to be as SetUp left them.
    void ExpectPreviousDatabaseKept() {
        EXPECT_EQ(settings::ReadDatabasePath(), Bytes(previous_));
        EXPECT_EQ(ReadFile(previous_), kPreviousContent);
    }

    void ExpectTexts(const QString& name, const QString& folder) {
        EXPECT_EQ(Box("Edit1")->text(), name);
        EXPECT_EQ(Box("Edit2")->text(), folder);
    }

    // A pointer, so that the folder can be made in SetUpTestSuite and removed in TearDownTestSuite
    // instead of living as long as the program.
    static inline std::unique_ptr<QTemporaryDir> settingsFolder_;
    QTemporaryDir target_;     // where the new databases go
    QTemporaryDir elsewhere_;  // the database in use
    QString previous_;
    // Declared last and so destroyed first: the window is gone before the temporary folders are
    // removed.
    std::unique_ptr<TForm3> form_;
};

// ---- "Ok" with the paths a user can type ---------------------------------

struct PathCase {
    // Becomes the end of the test's name, so it has to be unique in the list and made of letters,
    // digits or underscores.
    const char* label;
    QString name;
    QString folderTail;  // added to the temporary folder's path
    // The sole entry expected in the target folder afterwards. The extension is added whatever was
    // typed, so "base.dat" gives "base.dat.dat".
    QString createdFile;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.label;
}

// Joins the window fixture with a parameter, so SetUp runs anew for each row of the table.
class NewDatabasePaths : public NewDatabaseWindow,
                         public ::testing::WithParamInterface<PathCase> {};

TEST_P(NewDatabasePaths, CreatesTheEmptyFileRemembersTheJoinedPathAndHides) {
    const PathCase& c = GetParam();
    // Plain joining keeps the tail as it is. With "/" as the tail the typed folder ends in a
    // separator and, where the separator is "/", the stored path ends in "//base.dat".
    const QString folder = target_.path() + c.folderTail;
    Type("Edit1", c.name);
    Type("Edit2", folder);

    Click("Button2");

    EXPECT_TRUE(Dialogs::History().empty()) << "no question and no error";
    EXPECT_FALSE(form_->isVisible());
    // The whole listing is compared, so a stray helper file beside the new database would fail the
    // test too.
    EXPECT_EQ(Entries(target_.path()), QStringList{c.createdFile});
    const QFileInfo created(QDir(target_.path()).filePath(c.createdFile));
    EXPECT_TRUE(created.isFile());
    EXPECT_EQ(created.size(), 0);
    // Stored exactly as joined: neither box is trimmed or tidied.
    EXPECT_EQ(settings::ReadDatabasePath(), Bytes(folder + kSeparator + c.name + ".dat"));
    // The database in use is not touched.
    EXPECT_EQ(ReadFile(previous_), kPreviousContent);
    // Hiding the window must not clear the boxes; their texts can still be read from the hidden
    // form.
    ExpectTexts(c.name, folder);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NewDatabasePaths,
    ::testing::Values(PathCase{"Name", "base", "", "base.dat"},
                      PathCase{"EmptyName", "", "", ".dat"},
                      PathCase{"NameWithItsExtension", "base.dat", "", "base.dat.dat"},
                      PathCase{"SpacesKept", " my base ", "", " my base .dat"},
                      PathCase{"CyrillicName", "Справочник отдела", "", "Справочник отдела.dat"},
                      // The separator is doubled in the stored path and the file still
                      // lands in the folder.
                      PathCase{"FolderEndingWithSeparator", "base", "/", "base.dat"}),
    [](const ::testing::TestParamInfo<PathCase>& p) { return p.param.label; });

TEST_F(NewDatabaseWindow, MissingFolderShowsInvalidFilenameAndKeepsEverything) {
    // A path inside the temporary folder that has not been created, so the file cannot be made
    // there until the second half of the test adds the folder.
    const QString folder = target_.filePath(QStringLiteral("no such folder"));
    Type("Edit1", "base");
    Type("Edit2", folder);

    Click("Button2");

    // Stops the test on an empty history, since front() needs at least one entry.
    ASSERT_EQ(Dialogs::History().size(), 1u);
    const Dialogs::Shown& box = Dialogs::History().front();
    EXPECT_EQ(box.kind, Dialogs::Kind::Error);
    EXPECT_EQ(box.text, QStringLiteral("Invalid filename."));
    EXPECT_EQ(box.parent, form_.get());
    EXPECT_TRUE(form_->isVisible());
    ExpectTexts("base", folder);
    EXPECT_TRUE(Entries(target_.path()).isEmpty());
    ExpectPreviousDatabaseKept();

    // Mended, the same window goes on.
    Dialogs::ClearHistory();
    // Makes the path that is already typed valid. The second click uses the texts still in the
    // boxes, which shows that the failed attempt left the window usable.
    ASSERT_TRUE(QDir(target_.path()).mkdir(QStringLiteral("no such folder")));
    Click("Button2");
    EXPECT_TRUE(Dialogs::History().empty());
    EXPECT_FALSE(form_->isVisible());
    EXPECT_TRUE(QFileInfo(folder + "/base.dat").isFile());
    EXPECT_EQ(settings::ReadDatabasePath(), Bytes(folder + kSeparator + "base.dat"));
}

TEST_F(NewDatabaseWindow, FolderInTheWayIsAnErrorNotAQuestion) {
    // A folder takes the very name the file would get. A mere check that the name exists would
    // also be true for it and lead to the replace question, which this test rules out.
    ASSERT_TRUE(QDir(target_.path()).mkdir(QStringLiteral("base.dat")));
    Type("Edit1", "base");
    Type("Edit2", target_.path());

    Click("Button2");

    ASSERT_EQ(Dialogs::History().size(), 1u);
    EXPECT_EQ(Dialogs::History().front().kind, Dialogs::Kind::Error);
    // The wording is left open here; the error just has to say something.
    EXPECT_FALSE(Dialogs::History().front().text.isEmpty());
    EXPECT_TRUE(form_->isVisible());
    EXPECT_TRUE(QFileInfo(target_.filePath("base.dat")).isDir());
    ExpectTexts("base", target_.path());
    ExpectPreviousDatabaseKept();
}

#ifndef _WIN32
TEST_F(NewDatabaseWindow, StoringFailsKeepsTheCreatedFileAndTheWindow) {
    // A folder where the settings file belongs keeps the path from being
    // stored, also for root.
    const QString storeFile = settings::StoreFileName();
    const QString saved = storeFile + ".saved";
    // The fixture's first stored path created this file; without it there would be nothing to move
    // aside.
    ASSERT_TRUE(QFile::exists(storeFile)) << "the fixture stored a path";
    ASSERT_TRUE(QFile::rename(storeFile, saved));
    // With a folder under the settings file's name, the store can neither open nor replace it as a
    // file.
    ASSERT_TRUE(QDir().mkdir(storeFile));
    Type("Edit1", "base");
    Type("Edit2", target_.path());

    Click("Button2");

    ASSERT_EQ(Dialogs::History().size(), 1u);
    const Dialogs::Shown& box = Dialogs::History().front();
    EXPECT_EQ(box.kind, Dialogs::Kind::Error);
    // Storing may fail at either of two steps, and the message of either one is accepted.
    EXPECT_TRUE(box.text == QStringLiteral("Failed to create key ") ||
                box.text == QStringLiteral("Failed to set data for 'Path'"))
        << box.text.toStdString();
    EXPECT_TRUE(form_->isVisible());
    ExpectTexts("base", target_.path());
    // The file was made before the storing failed, and stays.
    EXPECT_TRUE(QFileInfo(target_.filePath("base.dat")).isFile());

    // The folder must go first, as it occupies the name the saved file returns to. Putting the
    // file back matters because the settings folder serves the suite's other tests as well.
    ASSERT_TRUE(QDir().rmdir(storeFile));
    ASSERT_TRUE(QFile::rename(saved, storeFile));
    EXPECT_EQ(ReadFile(previous_), kPreviousContent);
}
#endif  // !_WIN32

// ---- a file that is already there ----------------------------------------

struct ReplaceCase {
    // Used as the end of the test's name, with the same limits on its characters as in PathCase.
    const char* label;
    std::optional<QMessageBox::StandardButton> answer;  // none: Escape or the close button
    // Whether the file ends up empty and remembered; if not, its content, the stored path and the
    // visible window must all remain.
    bool replaced;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) {
    *os << c.label;
}

class ExistingFile : public NewDatabaseWindow, public ::testing::WithParamInterface<ReplaceCase> {};

// Puts a file with known content where the new one would go, presses "Ok" and compares the outcome
// for each answer. Yes empties the file, stores its path and hides the window; No and a dismissed
// question leave everything as it was.
TEST_P(ExistingFile, AsksFirstAndOnlyYesEmptiesIt) {
    const ReplaceCase& c = GetParam();
    const QString existing = target_.filePath(QStringLiteral("base.dat"));
    const QByteArray content = "Касса\r\n22-33\r\n";
    WriteFile(existing, content);
    Type("Edit1", "base");
    Type("Edit2", target_.path());
    // Primed before the click, because the question is asked and answered while the click is being
    // handled. The dismissed case primes nothing.
    if (c.answer) Dialogs::PrimeAnswer(*c.answer);

    Click("Button2");

    ASSERT_EQ(Dialogs::History().size(), 1u) << "one question, no error";
    const Dialogs::Shown& question = Dialogs::History().front();
    EXPECT_EQ(question.kind, Dialogs::Kind::Question);
    EXPECT_EQ(question.parent, form_.get());
    EXPECT_EQ(question.caption, kCaption);
    EXPECT_EQ(question.text, kReplaceQuestion);
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
    // Enter in a message box presses the default button, so No keeps a hasty Enter from emptying
    // the file.
    EXPECT_EQ(question.defaultButton, QMessageBox::No);

    if (c.replaced) {
        // Empty bytes mean that the file exists with nothing in it; a deleted one would read as
        // "<missing>" and fail.
        EXPECT_EQ(ReadFile(existing), QByteArray());
        EXPECT_EQ(settings::ReadDatabasePath(), Bytes(target_.path() + kSeparator + "base.dat"));
        EXPECT_FALSE(form_->isVisible());
    } else {
        EXPECT_EQ(ReadFile(existing), content);
        ExpectPreviousDatabaseKept();
        EXPECT_TRUE(form_->isVisible());
    }
    // Holds for all three answers: the file is still there under its name, and no copy or
    // temporary file stands beside it.
    EXPECT_EQ(Entries(target_.path()), QStringList{"base.dat"});
    ExpectTexts("base", target_.path());
}

INSTANTIATE_TEST_SUITE_P(Answers, ExistingFile,
                         ::testing::Values(ReplaceCase{"Yes", QMessageBox::Yes, true},
                                           ReplaceCase{"No", QMessageBox::No, false},
                                           ReplaceCase{"Dismissed", std::nullopt, false}),
                         [](const ::testing::TestParamInfo<ReplaceCase>& p) {
                             return p.param.label;
                         });

// ---- the folder picker -----------------------------------------------------

TEST_F(NewDatabaseWindow, BrowseAnsweredReplacesOnlyTheFolderBox) {
    Type("Edit1", "base");
    // Text that differs from the picked folder, so the test can tell replacing from appending and
    // from leaving the box alone.
    Type("Edit2", "typed folder");
    Dialogs::PrimeDirectory(target_.path());

    Click("Button1");

    ASSERT_EQ(Dialogs::History().size(), 1u);
    const Dialogs::Shown& picker = Dialogs::History().front();
    EXPECT_EQ(picker.kind, Dialogs::Kind::Folder);
    EXPECT_EQ(picker.caption, QStringLiteral("Выберите каталог"));
    EXPECT_EQ(picker.parent, form_.get());
    ExpectTexts("base", target_.path());
    EXPECT_TRUE(form_->isVisible());

    // The chosen folder is where "Ok" creates the file.
    Click("Button2");
    EXPECT_TRUE(QFileInfo(target_.filePath("base.dat")).isFile());
    // A picked folder is joined with the name in the same way as a typed one.
    EXPECT_EQ(settings::ReadDatabasePath(), Bytes(target_.path() + kSeparator + "base.dat"));
}

TEST_F(NewDatabaseWindow, BrowseCancelledLeavesBothBoxesAlone) {
    Type("Edit1", "base");
    Type("Edit2", "typed folder");
    // An empty optional stands for a picker closed without a choice.
    Dialogs::PrimeDirectory(std::nullopt);

    Click("Button1");

    ASSERT_EQ(Dialogs::History().size(), 1u);
    EXPECT_EQ(Dialogs::History().front().kind, Dialogs::Kind::Folder);
    ExpectTexts("base", "typed folder");
    EXPECT_TRUE(form_->isVisible());
    ExpectPreviousDatabaseKept();
}

TEST_F(NewDatabaseWindow, BrowseOnAnEmptyFolderBoxFillsIt) {
    // This folder is not created on disk: the test looks at the box alone and does not press "Ok".
    // The Cyrillic letters and the spaces must arrive unchanged.
    const QString chosen = target_.filePath(QStringLiteral("папка с пробелом"));
    Dialogs::PrimeDirectory(chosen);
    Click("Button1");
    ExpectTexts("", chosen);
}

// ---- leaving the window --------------------------------------------------

TEST_F(NewDatabaseWindow, CancelHidesAndCreatesAndStoresNothing) {
    // The name and the folder are ones that "Ok" would accept, so an empty target folder shows
    // that the cancel button really creates nothing.
    Type("Edit1", "base");
    Type("Edit2", target_.path());

    Click("Button3");

    EXPECT_FALSE(form_->isVisible());
    EXPECT_TRUE(Dialogs::History().empty());
    EXPECT_TRUE(Entries(target_.path()).isEmpty());
    ExpectPreviousDatabaseKept();
}

// Both boxes hold valid input on purpose: if a key reached "Ok", a file would appear, and if it
// reached the cancel button, the window would hide. Two boxes and three keys make six rounds.
TEST_F(NewDatabaseWindow, EnterAndEscapeInTheBoxesPressNoButton) {
    Type("Edit1", "base");
    Type("Edit2", target_.path());
    for (const char* boxName : {"Edit1", "Edit2"}) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            SCOPED_TRACE(std::string(boxName) + " key " + std::to_string(key));
            Box(boxName)->setFocus();
            QTest::keyClick(Box(boxName), key);
            EXPECT_TRUE(form_->isVisible());
        }
    }
    EXPECT_TRUE(Dialogs::History().empty());
    EXPECT_TRUE(Entries(target_.path()).isEmpty());
    ExpectPreviousDatabaseKept();
}

enum class Leave { OkButton, CancelButton, CloseFromTitleBar };

// Found by Google Test through the enum's namespace. The words also serve as test names through
// PrintToString below, so they have to stay free of spaces and signs.
void PrintTo(Leave leave, std::ostream* os) {
    *os << (leave == Leave::OkButton       ? "OkButton"
            : leave == Leave::CancelButton ? "CancelButton"
                                           : "CloseFromTitleBar");
}

class TextsKept : public NewDatabaseWindow, public ::testing::WithParamInterface<Leave> {};

// Leaves the window in one of three ways, shows the same form object again and expects both boxes
// as they were typed.
TEST_P(TextsKept, TheNextShowingPresentsTheSameTexts) {
    const QString name = QStringLiteral("Отдел кадров");
    Type("Edit1", name);
    Type("Edit2", target_.path());
    switch (GetParam()) {
        case Leave::OkButton:
            Click("Button2");
            break;
        case Leave::CancelButton:
            Click("Button3");
            break;
        case Leave::CloseFromTitleBar:
            form_->close();
            break;
    }
    // Without this the second showing would prove nothing, as the window might never have been
    // hidden.
    ASSERT_FALSE(form_->isVisible());

    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    ExpectTexts(name, target_.path());
}

INSTANTIATE_TEST_SUITE_P(Leaving, TextsKept,
                         ::testing::Values(Leave::OkButton, Leave::CancelButton,
                                           Leave::CloseFromTitleBar),
                         [](const ::testing::TestParamInfo<Leave>& p) {
                             return ::testing::PrintToString(p.param);
                         });

// ---- how the window looks --------------------------------------------------

TEST_F(NewDatabaseWindow, CaptionPlaceAndControls) {
    EXPECT_EQ(form_->windowTitle(), kCaption);
    EXPECT_EQ(form_->pos(), QPoint(192, 115));
    EXPECT_EQ(form_->size(), QSize(536 - 8, 270 - 32));
    EXPECT_FALSE(form_->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(form_->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(form_->font().pixelSize(), 11);

    // One table serves three kinds of control; the class found at run time, not the row, decides
    // which checks apply.
    struct Control {
        const char* name;
        QRect geometry;  // labels: only the top-left is fixed
        QString text;
    };
    const Control controls[] = {
        {"Label1", {24, 48, 0, 0}, "Введите имя файла новой базы"},
        {"Edit1", {296, 40, 217, 29}, ""},
        {"Label2", {24, 104, 0, 0}, "Введите путь и каталог для новой базы или нажмите обзор"},
        {"Edit2", {24, 136, 393, 29}, ""},
        {"Button1", {432, 136, 75, 25}, "Обзор"},
        {"Button2", {32, 192, 75, 25}, "Ok"},
        {"Button3", {416, 192, 75, 25}, "Отмена"},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        // Looked up as a plain QWidget so that one call finds labels, boxes and buttons; the casts
        // below then sort them out.
        QWidget* w = form_->findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(label->pos(), c.geometry.topLeft());
            EXPECT_EQ(label->text(), c.text);
            // Sized to its text, all of it visible inside the window.
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(c.text));
            // QRect::right() is x + width - 1, the label's last column, measured from the window's
            // left edge.
            EXPECT_LE(label->geometry().right(), form_->width());
            EXPECT_EQ(label->font().family(), QStringLiteral("Times New Roman"));
            EXPECT_EQ(label->font().pixelSize(), 19);
        } else if (auto* box = qobject_cast<QLineEdit*>(w)) {
            EXPECT_EQ(box->geometry(), c.geometry);
            EXPECT_EQ(box->text(), c.text);
            // QLineEdit starts with a limit of 32767 characters, so this holds only if the window
            // raises it.
            EXPECT_EQ(box->maxLength(), std::numeric_limits<int>::max()) << "no limit of its own";
            EXPECT_EQ(box->font().family(), QStringLiteral("Times New Roman"));
            EXPECT_EQ(box->font().pixelSize(), 19);
            EXPECT_TRUE(HasCyrillic(box->accessibleName())) << "Russian";
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(button->geometry(), c.geometry);
            EXPECT_EQ(button->text(), c.text);
            EXPECT_FALSE(button->isDefault());
            EXPECT_FALSE(button->autoDefault());
            EXPECT_EQ(button->font().family(), QStringLiteral("MS Sans Serif"));
            EXPECT_EQ(button->font().pixelSize(), 11);
        } else {
            // Makes a control of another class fail instead of slipping through without a check.
            ADD_FAILURE() << "unexpected kind of control";
        }
    }
    // The caption of "Ok" is the Latin O and k.
    EXPECT_EQ(Button("Button2")->text(), QString::fromLatin1("Ok"));
}

TEST_F(NewDatabaseWindow, TabGoesThroughBoxesAndButtonsInOrder) {
    // QApplication::focusWidget() reports a widget only while a window of the application is
    // active, so the window is activated before focus is read.
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    Box("Edit1")->setFocus();
    // The focus may arrive a little after the activation, and the first Tab below needs a widget
    // to go to.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }));
    // Starts with the stop after Edit1 and ends with Edit1 itself, so five presses go once round
    // and also show that the ring closes.
    const char* order[] = {"Edit2", "Button1", "Button2", "Button3", "Edit1"};
    for (const char* next : order) {
        // Each Tab goes to whatever holds the focus now, so one wrong stop also shifts those that
        // follow.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(next));
    }
}

}  // namespace
