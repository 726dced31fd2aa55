// Shared set-up of the main window's tests: a database file of our own in a
// temporary folder, the remembered path pointing at it, and the four windows
// made as the program makes them; helpers that drive the real widgets.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "settings/database_path_setting.h"
#include "settings/file_name_bytes.h"
#include "settings/settings_store.h"
#include "ui/common/application_title.h"
#include "ui/common/bit_btn.h"
#include "ui/common/cp1251_boundary.h"
#include "ui/common/dialogs.h"
#include "ui/main_window/Unit1.h"
#include "ui/table/string_grid.h"
#include "ui/windows/Unit2.h"
#include "ui/windows/Unit3.h"
#include "ui/windows/Unit4.h"

// Failures show texts, not code units.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace unit1_test {

// A contact as the test writes it: UTF-8 text, stored as Windows-1251.
struct Entry {
    QString name;
    QString phone;
};

using Rows = std::vector<Entry>;

inline std::string Bytes(const QString& text) {
    return ui::ToCp1251(text);
}

// The bytes of a database holding the entries, as the program writes it.
inline std::string DatabaseBytes(const Rows& entries) {
    std::string bytes;
    for (const Entry& e : entries) bytes += Bytes(e.name) + "\r\n" + Bytes(e.phone) + "\r\n";
    return bytes;
}

// Entries "Контакт 01" ... with phones "1-00-01" ..., in sorted order.
inline Rows Numbered(int count, const QString& prefix = QStringLiteral("Контакт ")) {
    Rows rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({prefix + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')),
                        QStringLiteral("1-00-%1").arg(i, 2, 10, QLatin1Char('0'))});
    return rows;
}

// The worked example of the searches.
inline Rows Example() {
    return {{QStringLiteral("Библиотека"), QStringLiteral("2-15-40")},
            {QStringLiteral("Бухгалтерия"), QStringLiteral("2-31-15")},
            {QStringLiteral("Гараж"), QStringLiteral("5-40-12")},
            {QStringLiteral("Склад"), QStringLiteral("3-07-15")}};
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The remembered path lives in this process's own store.
        const QString store = StoreFile();
        ASSERT_TRUE(IsTestStore(store)) << store.toStdString();
        ASSERT_TRUE(dir_.isValid());
        ui::Dialogs::ClearHistory();
    }

    void TearDown() override {
        form1_.reset();
        form2_.reset();
        form3_.reset();
        form4_.reset();
        ui::Dialogs::ClearHistory();
        ForgetPath();
    }

    // As the program names files: with backslashes on Windows.
    QString PathOf(const QString& name) const {
        return QDir::toNativeSeparators(dir_.filePath(name));
    }

    static void WriteFile(const QString& path, const std::string& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
                  static_cast<qint64>(bytes.size()));
    }

    static std::string ReadFile(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return "<missing>";
        return file.readAll().toStdString();
    }

    // Writes a database and remembers its path as the one in use.
    QString UseDatabase(const Rows& entries, const QString& name = QStringLiteral("base.dat")) {
        const QString path = PathOf(name);
        WriteFile(path, DatabaseBytes(entries));
        StorePath(path);
        return path;
    }

    static void StorePath(const QString& path) {
        settings::WriteDatabasePath(settings::FileNameBytes(path));
    }

    static QString StoredPath() {
        return settings::FileNameFromBytes(settings::ReadDatabasePath());
    }

    // Never the user's own settings: a file in this process's temporary
    // folder, or on Windows a registry key of the test's own.
    static bool IsTestStore(const QString& store) {
#ifdef _WIN32
        return !store.endsWith(QStringLiteral("\\Software\\Quilmaro"));
#else
        return store.startsWith(QDir::tempPath());
#endif
    }

    // The file (on Windows the registry key) that holds the remembered path.
    static QString StoreFile() {
        const QString file = settings::StoreFileName();
        EXPECT_TRUE(IsTestStore(file)) << file.toStdString();
        return file;
    }

    // Nothing remembered, as on the first start.
    static void ForgetPath() {
#ifdef _WIN32
        ::RegDeleteTreeW(HKEY_CURRENT_USER, settings::RegistryKey().c_str());
#else
        const QString file = StoreFile();
        QDir(file).removeRecursively();
        QFile::remove(file);
        ASSERT_FALSE(QFileInfo::exists(file));
#endif
    }

    // The store as another program may have left it; each write gets a later
    // time, so that the settings see it changed even at the same size.
    static void WriteStore(const std::string& content) {
        static QDateTime stamp = QDateTime::currentDateTime();
        stamp = stamp.addSecs(2);
        const QString file = StoreFile();
        ForgetPath();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        WriteFile(file, content);
        QFile touched(file);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touched.setFileTime(stamp, QFileDevice::FileModificationTime));
    }

    // A folder where the store's file should be: it can be neither read nor
    // written, also for root.
    static void BreakStore() {
        const QString file = StoreFile();
        ForgetPath();
        ASSERT_TRUE(QDir().mkpath(file));
    }

    // Makes the windows as the program does and shows the main one.
    TForm1& Start() {
        form1_ = std::make_unique<TForm1>();
        form2_ = std::make_unique<TForm2>();
        form3_ = std::make_unique<TForm3>();
        form4_ = std::make_unique<TForm4>();
        form1_->SetSecondaryWindows(form2_.get(), form3_.get(), form4_.get());
        form1_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form1_.get()));
        return *form1_;
    }

public:
    TForm1& Form() {
        return *form1_;
    }
    TForm2& Form2() {
        return *form2_;
    }
    TForm3& Form3() {
        return *form3_;
    }
    TForm4& Form4() {
        return *form4_;
    }

protected:
    template <class T>
    T* Find(const char* name) {
        T* child = form1_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    ui::StringGrid* Grid() {
        return Find<ui::StringGrid>("StringGrid1");
    }
    QLineEdit* Edit(const char* name) {
        return Find<QLineEdit>(name);
    }
    QLabel* Label(const char* name) {
        return Find<QLabel>(name);
    }
    ui::BitBtn* Button(const char* name) {
        return Find<ui::BitBtn>(name);
    }

    // Chooses a menu entry the way a user does: it must exist and be enabled.
    void Choose(const char* name) {
        QAction* action = Find<QAction>(name);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
    }

    void Click(const char* button) {
        ui::BitBtn* b = Button(button);
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    QString Cell(int column, int row) {
        return ui::FromCp1251(Grid()->Cell(column, row));
    }

    // Rows 1 to `rows` as (number, name, phone) texts.
    std::vector<std::vector<QString>> Table(int rows) {
        std::vector<std::vector<QString>> table;
        for (int r = 1; r <= rows; ++r) table.push_back({Cell(0, r), Cell(1, r), Cell(2, r)});
        return table;
    }

    // What a listing of the entries puts into rows 1 to n.
    static std::vector<std::vector<QString>> Listed(const Rows& entries) {
        std::vector<std::vector<QString>> table;
        int r = 0;
        for (const Entry& e : entries) table.push_back({QString::number(++r), e.name, e.phone});
        return table;
    }

    // The first `rows` rows hold the entries and the rest up to `upTo` is empty.
    void ExpectRows(const Rows& entries, int upTo) {
        auto expected = Listed(entries);
        for (int r = static_cast<int>(entries.size()) + 1; r <= upTo; ++r)
            expected.push_back({QString(), QString(), QString()});
        EXPECT_EQ(Table(upTo), expected);
    }

    // A click on a data cell of the table.
    void ClickCell(int column, int row) {
        ui::StringGrid* grid = Grid();
        const QModelIndex index = grid->model()->index(row - 1, column);
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }

    // A character typed on the keyboard, Cyrillic included.
    static void Type(QWidget* widget, QChar ch) {
        const auto key = static_cast<Qt::Key>(ch.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(ch), Qt::NoModifier);
    }

    static void Type(QWidget* widget, const QString& text) {
        for (QChar ch : text) Type(widget, ch);
    }

    // Texts of the error boxes shown so far, each checked to be an error box.
    static std::vector<QString> Errors() {
        std::vector<QString> texts;
        for (const ui::Dialogs::Shown& shown : ui::Dialogs::History()) {
            if (shown.kind != ui::Dialogs::Kind::Error) continue;
            EXPECT_EQ(shown.caption, ui::ApplicationTitle());
            EXPECT_EQ(shown.icon, QMessageBox::Critical);
            EXPECT_EQ(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            texts.push_back(shown.text);
        }
        return texts;
    }

    static std::vector<QString> Only(const QString& text) {
        return {text};
    }

    static QString Count(int n) {
        return QStringLiteral("В базе данный содержится %1 контакта(ов)").arg(n);
    }
    static QString Found(int n) {
        return QStringLiteral("Найдено %1 контакта(ов)").arg(n);
    }

    static QString NameHeading() {
        return QStringLiteral("Название организации, отдела, Ф.И.О.");
    }
    static QString PhoneHeading() {
        return QStringLiteral("Номер телефона");
    }

    QTemporaryDir dir_;
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TForm2> form2_;
    std::unique_ptr<TForm3> form3_;
    std::unique_ptr<TForm4> form4_;
};

}  // namespace unit1_test
