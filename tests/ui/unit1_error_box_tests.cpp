// The error box's Russian explanation: under every code the program can
// report without a message of its own, and under out-of-memory; the box's
// own text stays as it always was.
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <QApplication>
#include <QFontMetrics>
#include <QLocale>
#include <csignal>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

#include "database/platform/io_error.h"
#include "database/platform/journal_error.h"
#include "settings/settings_store.h"
#include "tests/ui/unit1_fixture.h"
#include "ui/common/error_explanations.h"
#include "ui/common/error_report.h"

namespace unit1_test {
namespace {

std::vector<QString> Informative() {
    std::vector<QString> texts;
    for (const ui::Dialogs::Shown& shown : ui::Dialogs::History()) {
        if (shown.kind == ui::Dialogs::Kind::Error) texts.push_back(shown.informativeText);
    }
    return texts;
}

// Every code the file layer maps a system error to, and those it raises
// itself.
std::vector<int> ProducibleCodes() {
    std::vector<int> codes = {db::kFileNotFound,     db::kPathNotFound, db::kAccessDenied,
                              db::kSharingViolation, db::kFileNotBound, db::kGeneralFailure};
#ifdef _WIN32
    // The system's own codes that its file calls give.
    codes.insert(codes.end(),
                 {6, 8, 19, 21, 33, 39, 80, 87, 112, 123, 145, 170, 206, 223, 1117, 1175, 1176});
#else
    for (const db::ErrnoCode& entry : db::ErrnoCodes()) codes.push_back(entry.code);
#endif
    return codes;
}

TEST(ErrorExplanation, EveryCodeWithoutAMessageOfItsOwnIsExplained) {
    for (const int code : ProducibleCodes()) {
        SCOPED_TRACE(code);
        const bool general = db::IoErrorMessage(code).starts_with("I/O error");
        EXPECT_EQ(ui::IoErrorExplanation(code).isEmpty(), !general);
        EXPECT_EQ(ui::ErrorExplanation(db::IoError(code)), ui::IoErrorExplanation(code));
    }
}

TEST(ErrorExplanation, TextsOfTheCommonCodesAndOfOutOfMemory) {
    EXPECT_EQ(ui::IoErrorExplanation(112), QStringLiteral("Недостаточно места на диске."));
    EXPECT_EQ(ui::IoErrorExplanation(32),
              QStringLiteral("Файл открыт другой программой или другой копией справочника. "
                             "Повторите позже."));
    EXPECT_EQ(ui::IoErrorExplanation(223), QStringLiteral("Файл слишком велик для этого диска."));
    EXPECT_FALSE(ui::ErrorExplanation(std::bad_alloc()).isEmpty());
    EXPECT_EQ(ui::ErrorExplanation(std::bad_alloc()), ui::IoErrorExplanation(8));
    // Messages that say what happened need nothing under them.
    EXPECT_TRUE(ui::ErrorExplanation(settings::SettingsError("Failed to create key ")).isEmpty());
    EXPECT_TRUE(
        ui::ErrorExplanation(std::length_error("contact field longer than 4 GiB")).isEmpty());
}

TEST(ErrorExplanation, BoxKeepsItsTextAndCarriesTheExplanation) {
    struct Case {
        std::function<void()> fail;
        QString text;
        QString informative;
    };
    const Case cases[] = {
        {[] { throw db::IoError(112); }, QStringLiteral("I/O error 112."),
         QStringLiteral("Недостаточно места на диске.")},
        {[] { throw std::bad_alloc(); }, QStringLiteral("std::bad_alloc."),
         ui::IoErrorExplanation(8)},
        // Without a file to name, the code's own text or a plain next step.
        {[] { throw db::IoError(2); }, QStringLiteral("File not found."),
         QStringLiteral("Повторите действие.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ui::Dialogs::ClearHistory();
        EXPECT_FALSE(ui::RunReportingErrors(nullptr, c.fail));
        ASSERT_EQ(ui::Dialogs::History().size(), 1u);
        EXPECT_EQ(ui::Dialogs::History()[0].text, c.text);
        EXPECT_EQ(ui::Dialogs::History()[0].informativeText, c.informative);
    }
    ui::Dialogs::ClearHistory();
}

// A short text makes a narrow box; its caption must still fit beside the
// title bar's buttons.
TEST(ErrorExplanation, TheBoxIsWideEnoughForItsWholeCaption) {
    const auto box = ui::Dialogs::ErrorBox(nullptr, QStringLiteral("Disk full."), QString());
    box->adjustSize();
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    EXPECT_EQ(box->windowTitle(), ui::ApplicationTitle());
    EXPECT_GE(box->width(), metrics.horizontalAdvance(box->windowTitle()) + 150);
}

// A refusal for want of a journal names the journal folder, not the
// database, also when a step on a file marks its failures with that file.
TEST(ErrorExplanation, AJournalFolderRefusalNamesTheFolder) {
    const std::string folder = "/var/lib/phonebook/journals";
    const ui::FileSubject database{ui::FileSubject::Role::Database, QStringLiteral("base.dat")};
    QString text = ui::ExplainError(db::JournalUnavailable(folder), database);
    EXPECT_EQ(text, ui::JournalFolderExplanation(QString::fromStdString(folder)));
    EXPECT_FALSE(text.contains(QStringLiteral("base.dat")));
    try {
        ui::OnFile(database, [&] { throw db::JournalUnavailable(folder); });
    } catch (const std::exception& error) {
        text = ui::ExplainError(error, {});
    }
    EXPECT_EQ(text, ui::JournalFolderExplanation(QString::fromStdString(folder)));
}

// Settings failures name the store they could not use.
TEST(ErrorExplanation, SettingsFailuresNameTheStore) {
    for (const char* message : {"Failed to set data for 'Path'", "Failed to create key ",
                                "Failed to get data for 'Path'", "Invalid data type for 'Path'"}) {
        SCOPED_TRACE(message);
        const QString text = ui::ExplainError(settings::SettingsError(message), {});
        EXPECT_TRUE(text.contains(settings::StoreFileName())) << text.toStdString();
    }
}

using ErrorBoxTest = MainWindowTest;

// What a missing database looks like at start-up and on "Открыть": the box
// keeps its text and says which file was looked for and what to do.
TEST_F(ErrorBoxTest, AMissingDatabaseSaysWhichFileAndWhatToDoNext) {
    const QString absent = PathOf(QStringLiteral("нет.dat"));
    const QString noFolder = PathOf(QStringLiteral("нет"));
    const QString inNoFolder = noFolder + QStringLiteral("/base.dat");
    const QString folder = QDir::toNativeSeparators(dir_.path());
    const auto shown = [](const QString& path) { return QDir::toNativeSeparators(path); };
    struct Case {
        QString path;
        QString text;
        QString informative;
    };
    const Case cases[] = {
        {absent, QStringLiteral("File not found."),
         QStringLiteral("Файл базы данных «%1» не найден.").arg(shown(absent))},
        {inNoFolder, QStringLiteral("Invalid filename."),
         QStringLiteral("Папка «%1» не существует, поэтому файл базы данных «%2» недоступен.")
             .arg(shown(noFolder), shown(inNoFolder))},
        {dir_.path(), QStringLiteral("File access denied."),
         QStringLiteral("«%1» — это папка, а не файл.").arg(folder)},
        {QStringLiteral(""), QStringLiteral("Invalid filename."),
         QStringLiteral("Путь к базе данных пуст.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString expected = c.informative + QLatin1Char(' ') + ui::OpenOrCreateStep();
        form1_.reset();
        ui::Dialogs::ClearHistory();
        StorePath(c.path);
        Start();
        EXPECT_EQ(Errors(), Only(c.text));
        EXPECT_EQ(Informative(), Only(expected));

        // "Открыть" of the same file says the same.
        UseDatabase(Example());
        form1_.reset();
        Start();
        ui::Dialogs::ClearHistory();
        ui::Dialogs::PrimeFileName(c.path);
        Choose("N3");
        EXPECT_EQ(Errors(), Only(c.text));
        EXPECT_EQ(Informative(), Only(expected));
    }
}

// The first start: nothing remembered, the default "C:\" looked for.
TEST_F(ErrorBoxTest, TheFirstStartSaysHowToBegin) {
    ForgetPath();
    Start();
    ASSERT_EQ(Informative().size(), 1u);
    EXPECT_TRUE(Informative()[0].endsWith(ui::OpenOrCreateStep()))
        << Informative()[0].toStdString();
    EXPECT_TRUE(Informative()[0].contains(QStringLiteral("C:"))) << Informative()[0].toStdString();
}

#ifndef _WIN32
// A socket where the database should be: the system's "no such device",
// code 31, which the box explains as a path that is not a file.
TEST_F(ErrorBoxTest, ASocketAsTheDatabaseIsNotAFile) {
    const QString path = PathOf(QStringLiteral("base.sock"));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    ASSERT_LT(static_cast<std::size_t>(name.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    StorePath(path);
    Start();
    ::close(fd);
    EXPECT_EQ(Errors(), Only(QStringLiteral("I/O error 31.")));
    EXPECT_EQ(Informative(),
              Only(QStringLiteral("«%1» — не обычный файл, а устройство, сокет или канал: в нём "
                                  "не может храниться справочник. ")
                       .arg(path) +
                   ui::OpenOrCreateStep()));
}

// Real failures of the window: a file too large for the limit it may grow
// to (code 223), and a database never bound (102).
TEST_F(ErrorBoxTest, RealFailuresShowTheirExplanation) {
    const QString path = UseDatabase(Example());
    Start();
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old;
    limit.rlim_cur = static_cast<rlim_t>(DatabaseBytes(Example()).size() + 4);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    Click("BitBtn1");
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(Errors(), Only(QStringLiteral("I/O error 223.")));
    // The limit was passed, not the disk's size.
    EXPECT_EQ(
        Informative(),
        Only(
            QStringLiteral("Превышено ограничение размера файлов, установленное для "
                           "программы (ulimit -f): %1 байт. Снимите ограничение (ulimit -f "
                           "unlimited) и запустите программу снова.")
                .arg(QLocale(QLocale::Russian).toString(static_cast<qulonglong>(limit.rlim_cur)))));
    EXPECT_EQ(ReadFile(path), DatabaseBytes(Example()));

    ui::Dialogs::ClearHistory();
    form1_.reset();
    BreakStore();
    Start();
    ui::Dialogs::ClearHistory();
    Click("BitBtn1");
    EXPECT_EQ(Errors(), Only(QStringLiteral("I/O error 102.")));
    EXPECT_EQ(Informative(), Only(ui::IoErrorExplanation(db::kFileNotBound)));
}
#endif  // !_WIN32

}  // namespace
}  // namespace unit1_test
