// What a user of the main window waits for, on real database files of
// realistic contacts, under whatever Qt platform is chosen (offscreen by
// default):
//   - start-up until the window is shown, at 100 000 contacts;
//   - the full listing (ShowAllContacts) at 100 000 and 1 000 000 contacts,
//     until the table has taken it and the events it caused are handled;
//   - one key typed into the name search box at 100 000 contacts, from the
//     key event until the table holds the result.
//
//   ui_bench [--smoke]      --smoke: 1 000 contacts, one run of each
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/sample_contacts.h"
#include "database/database_io.h"
#include "settings/database_path_setting.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"
#include "ui/cp1251.h"
#include "ui/dialogs.h"
#include "ui/font_substitutions.h"
#include "ui/string_grid.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double best = 0;
    double median = 0;
    double worst = 0;
};

Figures Measure(int runs, const std::function<void()>& prepare, const std::function<void()>& run) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const Clock::time_point start = Clock::now();
        run();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2], ms.back()};
}

void Report(const char* what, std::size_t contacts, const Figures& f, double targetMs) {
    std::printf("%-34s %9zu contacts  median %9.2f ms  best %9.2f ms  worst %9.2f ms", what,
                contacts, f.median, f.best, f.worst);
    if (targetMs > 0)
        std::printf("  target %6.0f ms %s", targetMs, f.median < targetMs ? "met" : "MISSED");
    std::printf("\n");
    std::fflush(stdout);
}

QString WriteDatabase(const QTemporaryDir& dir, std::size_t contacts) {
    const QString path = dir.filePath(QStringLiteral("bench-%1.dat").arg(contacts));
    db::RewriteDatabase(QFile::encodeName(path).toStdString(), bench::SampleContacts(contacts));
    return path;
}

void UseDatabase(const QString& path) {
    settings::WriteDatabasePath(QFile::encodeName(path).toStdString());
}

// The four windows as the program makes them.
struct Windows {
    TForm1 form1;
    TForm2 form2;
    TForm3 form3;
    TForm4 form4;
    Windows() { form1.SetSecondaryWindows(&form2, &form3, &form4); }
};

// Lets the window handle what the last step caused: layout, the view's
// reaction to the model's signals, painting.
void Settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

bool CheckNoErrors(const char* after) {
    for (const ui::Dialogs::Shown& shown : ui::Dialogs::History()) {
        if (shown.kind == ui::Dialogs::Kind::Error) {
            std::fprintf(stderr, "%s: error box \"%s\"\n", after, shown.text.toUtf8().constData());
            return false;
        }
    }
    return true;
}

void Type(QWidget* widget, QChar ch) {
    const auto key = static_cast<Qt::Key>(ch.toUpper().unicode());
    QTest::sendKeyEvent(QTest::Press, widget, key, QString(ch), Qt::NoModifier);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The benchmark's own settings, never the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    ui::Dialogs::SetTestMode(true);
    ui::RegisterFontSubstitutions();

    const bool smoke = QApplication::arguments().contains(QStringLiteral("--smoke"));
    const std::size_t small = smoke ? 1000 : 100000;
    const std::size_t large = smoke ? 1000 : 1000000;
    const int runs = smoke ? 1 : 15;
    const int largeRuns = smoke ? 1 : 7;

    QTemporaryDir data;
    const QString smallFile = WriteDatabase(data, small);
    const QString largeFile = large == small ? smallFile : WriteDatabase(data, large);
    bool ok = true;

    // Start-up: every window made, the main one shown and painted.
    UseDatabase(smallFile);
    std::unique_ptr<Windows> windows;
    const Figures startup = Measure(
        smoke ? 1 : 7, [&] { windows.reset(); },
        [&] {
            windows = std::make_unique<Windows>();
            windows->form1.show();
            (void)QTest::qWaitForWindowExposed(&windows->form1);
            Settle();
        });
    ok = CheckNoErrors("start-up") && ok;
    Report("start-up to the window shown", small, startup, 0);

    TForm1& form = windows->form1;
    auto* grid = form.findChild<ui::StringGrid*>(QStringLiteral("StringGrid1"));
    auto* edit5 = form.findChild<QLineEdit*>(QStringLiteral("Edit5"));

    // The full listing, as Open, add and delete end with it.
    for (const auto& [file, contacts, n] :
         {std::tuple{smallFile, small, runs}, std::tuple{largeFile, large, largeRuns}}) {
        UseDatabase(file);
        ui::Dialogs::PrimeFileName(file);
        form.N3Click();  // binds the file
        Settle();
        const Figures listing = Measure(
            n, [] {},
            [&] {
                form.ShowAllContacts();
                Settle();
            });
        ok = CheckNoErrors("listing") && ok;
        if (grid->RowCount() != static_cast<int>(contacts) + 1) {
            std::fprintf(stderr, "listing: %d rows for %zu contacts\n", grid->RowCount(), contacts);
            ok = false;
        }
        Report("ShowAllContacts", contacts, listing, contacts >= 1000000 ? 1000 : 0);
    }

    // One key in the name box: a broad first letter and a narrowing one.
    ui::Dialogs::PrimeFileName(smallFile);
    form.N3Click();
    Settle();
    struct KeyCase {
        const char* what;
        QString before;
        QChar key;
    };
    const KeyCase keys[] = {
        {"key in Edit5, broad result", QString(), QChar(u'и')},
        {"key in Edit5, narrow result", QStringLiteral("Кузнецова Ан"), QChar(u'н')},
    };
    for (const KeyCase& k : keys) {
        const Figures key = Measure(
            runs,
            [&] {
                edit5->setText(k.before);
                Settle();
            },
            [&] {
                Type(edit5, k.key);
                Settle();
            });
        ok = CheckNoErrors("key press") && ok;
        Report(k.what, small, key, 16);
        auto* label6 = form.findChild<QLabel*>(QStringLiteral("Label6"));
        std::printf("  %s\n", label6->text().toUtf8().constData());
    }
    return ok ? 0 : 1;
}
