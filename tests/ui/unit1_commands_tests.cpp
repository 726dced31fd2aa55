// The menu commands: New, Open, Save as, Close, Exit, Help, About and the
// entries that do nothing; and the error box texts of the common failures.
#ifdef _WIN32
#include <windows.h>

#include "database/platform/file_win32.h"
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QMenu>
#include <csignal>
#include <functional>
#include <memory>
#include <ostream>

#include "tests/ui/unit1_fixture.h"

namespace unit1_test {
namespace {

class CommandsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        path_ = UseDatabase(Example());
        Start();
    }

    QString path_;
};

const Rows kOther = {{QStringLiteral("Архив"), QStringLiteral("1-11-11")},
                     {QStringLiteral("Касса"), QStringLiteral("2-22-22")}};

TEST_F(CommandsTest, OpenListsTheChosenFileAndRemembersIt) {
    const QString other = PathOf(QStringLiteral("другая.dat"));
    WriteFile(other, DatabaseBytes(kOther));
    ui::Dialogs::PrimeFileName(other);
    Choose("N3");
    EXPECT_EQ(Errors(), std::vector<QString>());
    ExpectRows(kOther, 14);
    EXPECT_EQ(Label("Label5")->text(), Count(2));
    EXPECT_EQ(StoredPath(), other);
    EXPECT_EQ(Form().DatabaseFile().path(), settings::FileNameBytes(other));

    // The dialog starts in the folder of the database in use.
    ui::Dialogs::PrimeFileName(std::nullopt);
    Choose("N3");
    const auto& history = ui::Dialogs::History();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].kind, ui::Dialogs::Kind::OpenFile);
    EXPECT_EQ(history[0].initialPath, QDir::toNativeSeparators(QFileInfo(path_).absolutePath()));
    EXPECT_EQ(history[1].initialPath, QDir::toNativeSeparators(QFileInfo(other).absolutePath()));
}

TEST_F(CommandsTest, CancelledOpenChangesNothing) {
    Type(Edit("Edit5"), QChar(u'б'));
    ui::Dialogs::PrimeFileName(std::nullopt);
    Choose("N3");
    EXPECT_EQ(Errors(), std::vector<QString>());
    EXPECT_EQ(StoredPath(), path_);
    ExpectRows({Example()[0], Example()[1]}, 14);
    EXPECT_EQ(Form().DatabaseFile().path(), settings::FileNameBytes(path_));
}

// The dialog accepts any typed name: the path is stored and bound, the rows
// are emptied and the old count stays; the next start fails the same way.
TEST_F(CommandsTest, OpenOfAMissingFileStoresItAndEmptiesTheTable) {
    const QString missing = PathOf(QStringLiteral("нет.dat"));
    ui::Dialogs::PrimeFileName(missing);
    Choose("N3");
    EXPECT_EQ(Errors(), Only(QStringLiteral("File not found.")));
    ExpectRows({}, 14);
    EXPECT_EQ(Label("Label5")->text(), Count(4));
    EXPECT_EQ(StoredPath(), missing);
    Click("BitBtn1");
    EXPECT_EQ(Errors(), std::vector<QString>(2, QStringLiteral("File not found.")));
    EXPECT_FALSE(QFileInfo::exists(missing));

    ui::Dialogs::ClearHistory();
    TForm1 again;
    EXPECT_EQ(Errors(), Only(QStringLiteral("File not found.")));
}

#ifndef _WIN32
TEST_F(CommandsTest, OpenFailingToStoreThePathChangesNothing) {
    const QString other = PathOf(QStringLiteral("other.dat"));
    WriteFile(other, DatabaseBytes(kOther));
    BreakStore();
    ui::Dialogs::PrimeFileName(other);
    Choose("N3");
    EXPECT_EQ(Errors(), Only(QStringLiteral("Failed to create key ")));
    ExpectRows(Example(), 14);
    EXPECT_EQ(Form().DatabaseFile().path(), settings::FileNameBytes(path_));
}
#endif  // !_WIN32

struct SaveCase {
    const char* what;
    QString typed;     // relative to the temporary folder; empty: the database in use
    QString saved;     // the file the copy lands in
    bool existsFirst;  // the target holds other contacts before
    friend void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.what; }
};

class SaveAsTest : public CommandsTest, public ::testing::WithParamInterface<SaveCase> {};

// The copy holds the contacts in the order of the file in use, becomes the
// database in use and the remembered one, and is listed.
TEST_P(SaveAsTest, CopiesTheDatabaseAndUsesTheCopy) {
    const SaveCase c = GetParam();
    const QString typed = c.typed.isEmpty() ? path_ : PathOf(c.typed);
    const QString saved = c.saved.isEmpty() ? path_ : PathOf(c.saved);
    if (c.existsFirst && saved != path_) WriteFile(saved, DatabaseBytes(kOther));
    // An unsorted file stays in its order.
    const Rows unsorted = {Example()[3], Example()[0]};
    WriteFile(path_, DatabaseBytes(unsorted));

    // Another file that exists is replaced only after a question; the
    // database in use is not asked about.
    const bool asks = c.existsFirst && saved != path_;
    ui::Dialogs::PrimeFileName(typed);
    if (asks) ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
    Choose("N5");
    EXPECT_EQ(Errors(), std::vector<QString>());
    ASSERT_EQ(ui::Dialogs::History().size(), asks ? 2u : 1u);
    EXPECT_EQ(ui::Dialogs::History()[0].kind, ui::Dialogs::Kind::SaveFile);
    EXPECT_EQ(ui::Dialogs::History()[0].defaultSuffix, QStringLiteral("dat"));
    if (asks) {
        EXPECT_EQ(ui::Dialogs::History()[1].kind, ui::Dialogs::Kind::Question);
    }
    EXPECT_EQ(ReadFile(saved), DatabaseBytes(unsorted));
    EXPECT_EQ(StoredPath(), saved);
    EXPECT_EQ(Form().DatabaseFile().path(), settings::FileNameBytes(saved));
    ExpectRows(unsorted, 14);
    EXPECT_EQ(Label("Label5")->text(), Count(2));

    // The copy is the database in use now; the dialog offers it again.
    Click("BitBtn1");
    EXPECT_EQ(ReadFile(saved).size(), DatabaseBytes(unsorted).size() + 14);
    ui::Dialogs::PrimeFileName(std::nullopt);
    Choose("N5");
    EXPECT_EQ(ui::Dialogs::History().back().initialPath, saved);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SaveAsTest,
    ::testing::Values(
        SaveCase{"suffix added", QStringLiteral("копия"), QStringLiteral("копия.dat"), false},
        SaveCase{"suffix kept", QStringLiteral("copy.txt"), QStringLiteral("copy.txt"), false},
        SaveCase{"onto another file", QStringLiteral("old.dat"), QStringLiteral("old.dat"), true},
        SaveCase{"onto the database in use", QString(), QString(), true}),
    [](const auto& param) {
        std::string name;
        for (const char* c = param.param.what; *c; ++c) {
            if (*c != ' ') name += *c;
        }
        return name;
    });

TEST_F(CommandsTest, SaveAsFailures) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QString typed;
        QString error;
        bool stored;  // the setting points to the chosen file afterwards
        bool bound;   // and the binding
    };
    // Nothing is remembered or bound before the copy is written.
    const Case cases[] = {
        {"database in use gone", [this] { QFile::remove(path_); }, QStringLiteral("a.dat"),
         QStringLiteral("File not found."), false, false},
        {"missing folder", [] {}, QStringLiteral("нет/b.dat"), QStringLiteral("Invalid filename."),
         false, false},
#ifndef _WIN32
        {"store unwritable", [] { BreakStore(); }, QStringLiteral("c.dat"),
         QStringLiteral("Failed to create key "), false, false},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Dialogs::ClearHistory();
        WriteFile(path_, DatabaseBytes(Example()));
        StorePath(path_);
        ui::Dialogs::PrimeFileName(path_);
        Choose("N3");  // back to the first database
        ASSERT_EQ(Errors(), std::vector<QString>());
        Type(Edit("Edit5"), QChar(u'ж'));  // a search result is shown

        c.prepare();
        const QString chosen = PathOf(c.typed);
        ui::Dialogs::PrimeFileName(chosen);
        Choose("N5");
        EXPECT_EQ(Errors(), Only(c.error));
        EXPECT_FALSE(QFileInfo::exists(chosen));
        if (c.stored) {
            EXPECT_EQ(StoredPath(), chosen);
        }
        const QString bound = c.bound ? chosen : path_;
        EXPECT_EQ(Form().DatabaseFile().path(), settings::FileNameBytes(bound));
        // The table still shows the search result.
        ExpectRows({Example()[2]}, 14);
        ForgetPath();
        Edit("Edit5")->clear();
    }
}

TEST_F(CommandsTest, CloseEmptiesAsManyRowsAsTheFileHasContacts) {
    // A search result of one row: rows 1 to 4 are emptied anyway.
    Type(Edit("Edit5"), QStringLiteral("скл"));
    ASSERT_EQ(Label("Label6")->text(), Found(1));
    Choose("N6");
    ExpectRows({}, 14);
    EXPECT_EQ(Label("Label5")->text(), Count(4));
    EXPECT_EQ(ReadFile(path_), DatabaseBytes(Example()));
    EXPECT_EQ(StoredPath(), path_);

    // Only as many rows as the file holds: with two contacts left, rows 3
    // and 4 of a full listing stay.
    Form().ShowAllContacts();
    WriteFile(path_, DatabaseBytes({Example()[0], Example()[1]}));
    Choose("N6");
    EXPECT_EQ(Table(4), (std::vector<std::vector<QString>>{
                            {QString(), QString(), QString()},
                            {QString(), QString(), QString()},
                            {QStringLiteral("3"), Example()[2].name, Example()[2].phone},
                            {QStringLiteral("4"), Example()[3].name, Example()[3].phone}}));

    // Listing again leaves none of those rows behind the two it lists.
    Form().ShowAllContacts();
    ExpectRows({Example()[0], Example()[1]}, 14);

    // An empty database: nothing is emptied.
    WriteFile(path_, std::string());
    Choose("N6");
    ExpectRows({Example()[0], Example()[1]}, 14);
    EXPECT_EQ(Errors(), std::vector<QString>());

    // A file that cannot be read: nothing is emptied.
    QFile::remove(path_);
    Choose("N6");
    EXPECT_EQ(Errors(), Only(QStringLiteral("File not found.")));
    ExpectRows({Example()[0], Example()[1]}, 14);
}

// New shows the new-database window and empties the table; the database in
// use stays, so the next addition lists it again.
TEST_F(CommandsTest, NewShowsTheWindowAndEmptiesTheTableOnly) {
    Choose("N2");
    EXPECT_TRUE(Form3().isVisible());
    ExpectRows({}, 14);
    EXPECT_EQ(Label("Label5")->text(), Count(4));
    EXPECT_EQ(Grid()->RowCount(), 15);
    EXPECT_EQ(StoredPath(), path_);
    EXPECT_EQ(ReadFile(path_), DatabaseBytes(Example()));
    EXPECT_EQ(Errors(), std::vector<QString>());

    Edit("Edit1")->setText(QStringLiteral("Цех"));
    Click("BitBtn1");
    Rows all = Example();
    all.push_back({QStringLiteral("Цех"), QStringLiteral("2-22-22")});
    ExpectRows(all, 14);
}

// A secondary window that is already shown is left as it is: a minimised
// one stays minimised, one behind another window stays behind it.
TEST_F(CommandsTest, HelpAboutAndNewShowTheirWindowOnlyWhenHidden) {
    struct Case {
        const char* entry;
        QWidget* (*window)(CommandsTest&);
    };
    const Case cases[] = {
        {"N15", [](CommandsTest& t) -> QWidget* { return &t.Form4(); }},
        {"N16", [](CommandsTest& t) -> QWidget* { return &t.Form2(); }},
        {"N2", [](CommandsTest& t) -> QWidget* { return &t.Form3(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        QWidget* window = c.window(*this);
        Choose(c.entry);
        EXPECT_TRUE(window->isVisible());
        window->showMinimized();
        ASSERT_TRUE(window->isMinimized());
        Choose(c.entry);
        EXPECT_TRUE(window->isMinimized());
        EXPECT_TRUE(window->isVisible());
        window->close();
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(Form().isVisible());
    }
}

TEST_F(CommandsTest, ExitClosesTheMainWindowWithoutAsking) {
    Choose("N8");
    EXPECT_FALSE(Form().isVisible());
    EXPECT_TRUE(ui::Dialogs::History().empty());
    EXPECT_EQ(ReadFile(path_), DatabaseBytes(Example()));
}

// "Сохранить" only shows a note (every change is already in the file); the
// windows of "Шрифт", "Таблица" and "БД" and the pop-up menu's editing
// entries have tests of their own.
TEST_F(CommandsTest, DeadEntriesDoNothing) {
    Type(Edit("Edit5"), QChar(u'б'));
    const auto table = Table(14);
    const QString label5 = Label("Label5")->text();
    const QString label6 = Label("Label6")->text();
    for (const char* name : {"N4"}) {
        SCOPED_TRACE(name);
        Choose(name);
        EXPECT_EQ(Table(14), table);
        EXPECT_EQ(Label("Label5")->text(), label5);
        EXPECT_EQ(Label("Label6")->text(), label6);
        EXPECT_TRUE(ui::Dialogs::History().empty());
        EXPECT_FALSE(Form2().isVisible());
        EXPECT_FALSE(Form3().isVisible());
        EXPECT_FALSE(Form4().isVisible());
        EXPECT_TRUE(Form().isVisible());
        EXPECT_EQ(ReadFile(path_), DatabaseBytes(Example()));
        EXPECT_EQ(StoredPath(), path_);
    }
}

#ifndef _WIN32
// Holds a write lock on the file from a child process, as another copy of
// the program does while it writes.
class LockHolder {
public:
    explicit LockHolder(const QString& path) {
        int ready[2];
        if (pipe(ready) != 0) return;
        child_ = fork();
        if (child_ == 0) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            const bool locked = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0;
            const char byte = locked ? '1' : '0';
            if (write(ready[1], &byte, 1) != 1) _exit(1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char byte = '0';
        locked_ = read(ready[0], &byte, 1) == 1 && byte == '1';
        close(ready[0]);
    }
    ~LockHolder() {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
    }
    bool locked() const { return locked_; }

private:
    pid_t child_ = -1;
    bool locked_ = false;
};
#endif  // !_WIN32

// What the error box says for the failures a user meets most.
TEST_F(CommandsTest, ErrorBoxTextsOfTheCommonFailures) {
    struct Case {
        const char* what;
        std::function<void()> cause;
        QString error;
    };
    const QString folder = PathOf(QStringLiteral("папка"));
    const Case cases[] = {
        {"missing file, add",
         [this] {
             QFile::remove(path_);
             Click("BitBtn1");
         },
         QStringLiteral("File not found.")},
        {"missing folder, open",
         [this] {
             ui::Dialogs::PrimeFileName(PathOf(QStringLiteral("нет/base.dat")));
             Choose("N3");
         },
         QStringLiteral("Invalid filename.")},
        {"folder as the database, open",
         [this, folder] {
             QDir().mkpath(folder);
             ui::Dialogs::PrimeFileName(folder);
             Choose("N3");
         },
         QStringLiteral("File access denied.")},
        {"read-only file, add",
         [this] {
             QFile::setPermissions(path_, QFileDevice::ReadOwner);
             Click("BitBtn1");
         },
         QStringLiteral("File access denied.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Dialogs::ClearHistory();
        QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        WriteFile(path_, DatabaseBytes(Example()));
        ui::Dialogs::PrimeFileName(path_);
        Choose("N3");
        ASSERT_EQ(Errors(), std::vector<QString>());
        ui::Dialogs::ClearHistory();
        c.cause();
        EXPECT_EQ(Errors(), Only(c.error));
    }
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

#ifndef _WIN32
// Another program writing the file keeps the program from it: adding waits
// out a short conflict only, then says so.
TEST_F(CommandsTest, FileLockedByAnotherProgramIsASharingViolation) {
    LockHolder holder(path_);
    ASSERT_TRUE(holder.locked());
    Click("BitBtn1");
    EXPECT_EQ(Errors(), Only(QStringLiteral("I/O error 32.")));
    EXPECT_EQ(ReadFile(path_), DatabaseBytes(Example()));
}
#endif  // !_WIN32

// A Save as that cannot write its copy leaves the user's database in sight:
// still bound, still remembered, listed as before, and neither file changed.
TEST_F(CommandsTest, FailedSaveAsKeepsTheDatabaseInUse) {
    struct Case {
        const char* what;
        bool readOnly;  // the target has no write permission
        bool held;      // another copy holds the target
        QString error;
    };
    const Case cases[] = {
        {"read-only target", true, false, QStringLiteral("File access denied.")},
#ifndef _WIN32
        {"target held by another copy", false, true, QStringLiteral("I/O error 32.")},
#endif
    };
    const QString target = PathOf(QStringLiteral("другая.dat"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Dialogs::ClearHistory();
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        WriteFile(target, DatabaseBytes(kOther));
        if (c.readOnly) {
            ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner));
        }
#ifndef _WIN32
        std::unique_ptr<LockHolder> holder;
        if (c.held) {
            holder = std::make_unique<LockHolder>(target);
            ASSERT_TRUE(holder->locked());
        }
#endif

        ui::Dialogs::PrimeFileName(target);
        ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
        Choose("N5");

        EXPECT_EQ(Errors(), Only(c.error));
        EXPECT_EQ(StoredPath(), path_);
        EXPECT_EQ(Form().DatabaseFile().path(), settings::FileNameBytes(path_));
        EXPECT_EQ(ReadFile(target), DatabaseBytes(kOther));
        EXPECT_EQ(ReadFile(path_), DatabaseBytes(Example()));
        ExpectRows(Example(), 14);
        EXPECT_EQ(Label("Label5")->text(), Count(4));
    }
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A copy the disk will not take (here the file size limit, code 223, as a
// full disk gives 112; on Windows a full disk) leaves the user's database in sight as well: bound,
// remembered and listed as before, the target as it was and nothing of the
// copy beside it.
TEST_F(CommandsTest, SaveAsBeyondTheFileSizeLimitKeepsTheDatabaseInUse) {
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "onto another database" : "a new file");
        ui::Dialogs::ClearHistory();
        const QString target =
            PathOf(exists ? QStringLiteral("другая.dat") : QStringLiteral("новая.dat"));
        if (exists) WriteFile(target, DatabaseBytes(kOther));
        const QStringList before = QDir(PathOf(QString())).entryList(QDir::Files | QDir::Hidden);

        ui::Dialogs::PrimeFileName(target);
        ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
#ifdef _WIN32
        // Windows has no file size limit: the disk is full for every write.
        db::platform::Calls().writeFile = [](HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) {
            ::SetLastError(ERROR_DISK_FULL);
            return FALSE;
        };
        Choose("N5");
        db::platform::Calls() = db::platform::RealCalls();
        const QString error = QStringLiteral("I/O error 112.");
#else
        struct rlimit old {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = old;
        limit.rlim_cur = 16;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        Choose("N5");
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
        std::signal(SIGXFSZ, previous);
        const QString error = QStringLiteral("I/O error 223.");
#endif

        EXPECT_EQ(Errors(), Only(error));
        EXPECT_EQ(StoredPath(), path_);
        EXPECT_EQ(Form().DatabaseFile().path(), settings::FileNameBytes(path_));
        EXPECT_EQ(ReadFile(target), exists ? DatabaseBytes(kOther) : std::string("<missing>"));
        EXPECT_EQ(ReadFile(path_), DatabaseBytes(Example()));
        EXPECT_EQ(QDir(PathOf(QString())).entryList(QDir::Files | QDir::Hidden), before);
        ExpectRows(Example(), 14);
        EXPECT_EQ(Label("Label5")->text(), Count(4));
    }
}

// An existing other database is replaced only when the user says so, in
// the file dialog's own words.
TEST_F(CommandsTest, SaveAsOntoAnotherDatabaseAsksFirst) {
    const QString target = PathOf(QStringLiteral("другая.dat"));
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        const bool yes = answer == QMessageBox::Yes;
        SCOPED_TRACE(yes ? "Yes" : "No");
        ui::Dialogs::ClearHistory();
        WriteFile(target, DatabaseBytes(kOther));
        Type(Edit("Edit5"), QChar(u'ж'));  // a search result is shown

        ui::Dialogs::PrimeFileName(target);
        ui::Dialogs::PrimeAnswer(answer);
        Choose("N5");

        EXPECT_EQ(Errors(), std::vector<QString>());
        ASSERT_EQ(ui::Dialogs::History().size(), 2u);
        const ui::Dialogs::Shown& question = ui::Dialogs::History()[1];
        EXPECT_EQ(question.kind, ui::Dialogs::Kind::Question);
        EXPECT_EQ(question.text, QStringLiteral("другая.dat уже существует.\nЗаменить его?"));
        EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(question.defaultButton, QMessageBox::No);

        const QString inUse = yes ? target : path_;
        EXPECT_EQ(StoredPath(), inUse);
        EXPECT_EQ(Form().DatabaseFile().path(), settings::FileNameBytes(inUse));
        EXPECT_EQ(ReadFile(target), DatabaseBytes(yes ? Example() : kOther));
        EXPECT_EQ(ReadFile(path_), DatabaseBytes(Example()));
        if (yes)
            ExpectRows(Example(), 14);
        else
            ExpectRows({Example()[2]}, 14);  // the result still stands
        Edit("Edit5")->clear();
    }
}

}  // namespace
}  // namespace unit1_test
