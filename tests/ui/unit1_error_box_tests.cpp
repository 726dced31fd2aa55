// The error box's Russian explanation: under every code the program can
// report without a message of its own, and under out-of-memory; the box's
// own text stays as it always was.
#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <new>
#include <stdexcept>

#include "database/io_error.h"
#include "settings/settings_store.h"
#include "tests/ui/unit1_fixture.h"
#include "ui/error_explanations.h"
#include "ui/error_report.h"

namespace unit1_test {
namespace {

// Every code the file layer maps a system error to, and those it raises
// itself.
std::vector<int> ProducibleCodes() {
    std::vector<int> codes = {db::kFileNotFound,     db::kPathNotFound, db::kAccessDenied,
                              db::kSharingViolation, db::kFileNotBound, db::kGeneralFailure};
    for (const db::ErrnoCode& entry : db::ErrnoCodes()) codes.push_back(entry.code);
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
        {[] { throw db::IoError(2); }, QStringLiteral("File not found."), QString()},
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

using ErrorBoxTest = MainWindowTest;

std::vector<QString> Informative() {
    std::vector<QString> texts;
    for (const ui::Dialogs::Shown& shown : ui::Dialogs::History()) {
        if (shown.kind == ui::Dialogs::Kind::Error) texts.push_back(shown.informativeText);
    }
    return texts;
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
    EXPECT_EQ(Informative(), Only(QStringLiteral("Файл слишком велик для этого диска.")));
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

}  // namespace
}  // namespace unit1_test
