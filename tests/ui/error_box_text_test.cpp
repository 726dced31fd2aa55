// The error box's text: the message of the failure, with a full stop where
// the message's last byte comes after one.
#include <gtest/gtest.h>

#include <QLocale>
#include <string>

#include "database/format/contact_index.h"
#include "database/platform/io_error.h"
#include "database/platform/journal_error.h"
#include "settings/store_file_guard.h"
#include "ui/common/error_explanations.h"
#include "ui/common/error_report.h"
#include "ui/common/error_subject.h"

namespace {

TEST(ErrorBoxText, EveryFileErrorMessageEndsInAFullStop) {
    const struct {
        int code;
        const char* box;
    } cases[] = {
        {2, "File not found."},
        {3, "Invalid filename."},
        {4, "Too many open files."},
        {5, "File access denied."},
        {100, "Read beyond end of file."},
        {101, "Disk full."},
        {106, "Invalid numeric input."},
        {32, "I/O error 32."},
        {102, "I/O error 102."},
        {112, "I/O error 112."},
        {1117, "I/O error 1117."},
    };
    for (const auto& c : cases) {
        const db::IoError error(c.code);
        EXPECT_EQ(ui::ErrorBoxText(error.what()), c.box);
    }
}

// The full stop is added when the last byte comes after '.' (46) in byte
// order, compared unsigned.
TEST(ErrorBoxText, AddsAFullStopByByteOrder) {
    const struct {
        std::string message;
        std::string box;
    } cases[] = {
        {"", ""},
        {"Ends in a stop.", "Ends in a stop."},
        {"Ends in a hyphen-", "Ends in a hyphen-"},
        {"Ends in a bang!", "Ends in a bang!"},
        {"Ends in a slash/", "Ends in a slash/."},
        {"Failed to get data for 'Path'", "Failed to get data for 'Path'"},
        {"Ends in a digit 0", "Ends in a digit 0."},
        {"\xd4\xe0\xe9\xeb", "\xd4\xe0\xe9\xeb."},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::ErrorBoxText(c.message), c.box) << c.message;
}

}  // namespace

// A rewrite in place refused for want of a journal says why in Russian and
// names the folder to mend.
TEST(ErrorExplanation, AJournalFolderRefusalNamesTheFolder) {
    const db::JournalUnavailable error("/var/tmp/phonebook");
    const QString text = ui::ErrorExplanation(error);
    EXPECT_TRUE(text.contains(QString::fromUtf8("«/var/tmp/phonebook»"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("журнал"))) << text.toStdString();
    EXPECT_EQ(ui::ErrorBoxText(error.what()), "File access denied.");
}

// Something other than a plain file at the settings file's place is named
// in the explanation, with what to do about it.
TEST(ErrorExplanation, ASettingsFileThatIsNoFileIsNamed) {
    const settings::StoreNotAFileError error(
        "Failed to get data for 'Path'", QStringLiteral("/home/u/.config/Software/Quilmaro.conf"));
    const QString text = ui::ErrorExplanation(error);
    EXPECT_TRUE(text.contains(QString::fromUtf8("«/home/u/.config/Software/Quilmaro.conf»")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("не обычный файл"))) << text.toStdString();
}

// A file with more contacts than a list can number is refused as too large,
// and the explanation says how many fit and what to do, for the file named.
TEST(ErrorExplanation, AFileOfTooManyContactsIsRefusedAsTooLarge) {
    const db::TooManyContacts error;
    EXPECT_EQ(ui::ErrorBoxText(error.what()), "I/O error 223.");
    const ui::FileSubject subject{ui::FileSubject::Role::Database, QStringLiteral("/srv/big.dat")};
    const QString text = ui::ExplainError(error, subject);
    // The path as the system names it: a drive letter under Windows.
    EXPECT_TRUE(text.contains(QString::fromUtf8("big.dat»"))) << text.toStdString();
    const QString most = QLocale(QLocale::Russian).toString(qulonglong{4294967295});
    EXPECT_TRUE(text.contains(most)) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("Разделите"))) << text.toStdString();
    EXPECT_TRUE(ui::ErrorExplanation(error).contains(QString::fromUtf8("Файл базы данных")));
}
