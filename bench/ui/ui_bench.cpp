// What a user of the main window waits for, on real database files of
// realistic contacts, under whatever Qt platform is chosen (offscreen by
// default). Every figure runs up to and including a real paint: the window
// handles the events the step caused, which paints what changed into its
// backing store, and then the table (or, at start-up, the whole window) is
// repainted once more, synchronously:
//   - start-up until the window is shown and painted, at 100 000 and
//     1 000 000 contacts (and 10 000 000 with --ten-million);
//   - the full listing (ShowAllContacts) at 100 000 and 1 000 000 contacts
//     (and 10 000 000);
//   - one key typed into the name search box, a broad one and a narrow one,
//     at 100 000 and 1 000 000 contacts (and 10 000 000 with --ten-million),
//     from the key event to the paint;
//   - peak memory of a fresh program at 1 000 000 contacts, after start-up
//     and after 20 keys, above the same program on an empty database, as a
//     ratio to the file's size; and that of a file of one huge line;
//   - how many times each user action opens the database file, the changes
//     made in the table itself among them.
//
//   ui_bench [--smoke] [--ten-million] [--huge MiB]
//     --smoke:       1 000 contacts, one run of each
//     --ten-million: also start-up, listing and keys at 10 000 000 contacts
//                    (a file of some 440 MB, about 3 GB of memory meanwhile)
//     --huge:        also opens a file of one line of that many MiB
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/sample_contacts.h"
#include "database/platform/file_posix.h"
#include "database/store/database_io.h"
#include "settings/database_path_setting.h"
#include "tests/database/rewrite_database.h"
#include "ui/common/cp1251_boundary.h"
#include "ui/common/dialogs.h"
#include "ui/common/font_substitutions.h"
#include "ui/main_window/Unit1.h"
#include "ui/program_windows.h"
#include "ui/table/string_grid.h"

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

// The file is on the disk before anything is timed: the system writing
// back hundreds of megabytes meanwhile would be timed with the keys.
QString WriteDatabase(const QTemporaryDir& dir, std::size_t contacts) {
    const QString path = dir.filePath(QStringLiteral("bench-%1.dat").arg(contacts));
    db::RewriteDatabase(QFile::encodeName(path).toStdString(), bench::SampleContacts(contacts));
    QFile written(path);
    if (written.open(QIODevice::ReadOnly)) ::fsync(written.handle());
    return path;
}

void UseDatabase(const QString& path) {
    settings::WriteDatabasePath(QFile::encodeName(path).toStdString());
}

using Windows = ui::ProgramWindows;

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

void Backspace(QWidget* widget) {
    QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_Backspace, QStringLiteral("\b"),
                        Qt::NoModifier);
}

// Handles what the last step caused, the painting of what changed
// included, and then paints `widget` whole once more.
void SettleAndPaint(QWidget* widget) {
    Settle();
    widget->repaint();
}

// A field of /proc/self/status in kilobytes.
long StatusKilobytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name)) return line.mid(name.size()).trimmed().split(' ')[0].toLong();
    return -1;
}

// Run as `ui_bench --memory-child FILE`: starts the program on the file,
// types 20 keys and prints the peak resident memory (kB) after start-up
// and after the keys. VmHWM counts this process alone since its exec.
int MemoryChild(const QString& file) {
    UseDatabase(file);
    Windows windows;
    windows.form1.show();
    (void)QTest::qWaitForWindowExposed(&windows.form1);
    SettleAndPaint(&windows.form1);
    const long started = StatusKilobytes("VmHWM");
    auto* edit5 = windows.form1.findChild<QLineEdit*>(QStringLiteral("Edit5"));
    const QString typed = QStringLiteral("Кузнецова ");
    for (QChar ch : typed) {
        Type(edit5, ch);
        SettleAndPaint(&windows.form1);
    }
    for (int i = 0; i < typed.size(); ++i) {
        Backspace(edit5);
        SettleAndPaint(&windows.form1);
    }
    const long keyed = StatusKilobytes("VmHWM");
    std::printf("%ld %ld %d\n", started, keyed, CheckNoErrors("memory") ? 1 : 0);
    return 0;
}

struct Peaks {
    double started = 0;  // MiB
    double keyed = 0;
    bool clean = false;
};

// Runs MemoryChild in a fresh process on the file.
Peaks MeasurePeaks(const QString& file) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory-child"), file});
    Peaks peaks;
    if (!child.waitForFinished(600000)) return peaks;
    long started = 0, keyed = 0;
    int clean = 0;
    if (std::sscanf(child.readAllStandardOutput().constData(), "%ld %ld %d", &started, &keyed,
                    &clean) == 3) {
        peaks = {static_cast<double>(started) / 1024.0, static_cast<double>(keyed) / 1024.0,
                 clean == 1};
    }
    return peaks;
}

double FileMiB(const QString& file) {
    return static_cast<double>(QFileInfo(file).size()) / (1024.0 * 1024.0);
}

// Counts the openings of the database file while an action runs: every
// opening, for reading or for writing, is one read of the whole file.
class OpenCounter {
public:
    explicit OpenCounter(const QString& file) {
        path_ = QFile::encodeName(QFileInfo(file).absoluteFilePath()).toStdString();
        count_ = 0;
        db::platform::Calls().open = &Counted;
    }
    ~OpenCounter() { db::platform::Calls().open = db::platform::RealCalls().open; }
    int count() const { return count_; }

private:
    static int Counted(const char* path, int flags, mode_t mode) {
        if (path_ == path) ++count_;
        return db::platform::RealCalls().open(path, flags, mode);
    }
    static inline std::string path_;
    static inline int count_ = 0;
};

// The sizes and repetitions of a run: those of a real measurement, or
// one run of each at 1 000 contacts for --smoke.
struct Plan {
    bool smoke = false;
    long hugeMiB = 0;
    std::size_t small = 0;
    std::size_t large = 0;
    std::size_t huge = 0;  // 0: no third size
    int runs = 0;
    int largeRuns = 0;
    int hugeRuns = 0;
};

Plan PlanOf(const QStringList& args) {
    Plan plan;
    plan.smoke = args.contains(QStringLiteral("--smoke"));
    const qsizetype hugeAt = args.indexOf(QStringLiteral("--huge"));
    plan.hugeMiB = hugeAt > 0 && hugeAt + 1 < args.size() ? args[hugeAt + 1].toLong() : 0;
    plan.small = plan.smoke ? 1000 : 100000;
    plan.large = plan.smoke ? 1000 : 1000000;
    plan.huge = !plan.smoke && args.contains(QStringLiteral("--ten-million")) ? 10000000 : 0;
    plan.runs = plan.smoke ? 1 : 15;
    plan.largeRuns = plan.smoke ? 1 : 7;
    plan.hugeRuns = 5;
    return plan;
}

// The database files measured on; one file when both sizes are the same.
// The largest, when measured, is written once the smaller ones are done
// with, so that its writing back is not timed with them.
struct Files {
    QString small;
    QString large;
    QString huge;
};

Files WriteFiles(const QTemporaryDir& dir, const Plan& plan) {
    const QString small = WriteDatabase(dir, plan.small);
    return {small, plan.large == plan.small ? small : WriteDatabase(dir, plan.large), QString()};
}

// A key's budget: one frame at 60 Hz up to a million contacts, and 120 ms
// at ten million.
double KeyTargetMs(std::size_t contacts) {
    return contacts > 1000000 ? 120.0 : 16.0;
}

// Start-up: every window made, the main one shown and painted. Leaves the
// windows of the last start-up in `windows` for the steps after it. The
// largest file, when measured, starts the program after the keys, so that
// the smaller ones are timed in a process that has not held it.
bool MeasureStartUp(const Plan& plan, const Files& files, bool largest,
                    std::unique_ptr<Windows>& windows) {
    bool ok = true;
    for (const auto& [file, contacts, target] :
         {std::tuple{files.small, largest ? 0 : plan.small, 0.0},
          std::tuple{files.large, largest ? 0 : plan.large, 250.0},
          std::tuple{files.huge, largest ? plan.huge : 0, 0.0}}) {
        if (contacts == 0) continue;
        UseDatabase(file);
        const Figures startup = Measure(
            plan.smoke ? 1 : (largest ? 3 : 7), [&] { windows.reset(); },
            [&] {
                windows = std::make_unique<Windows>();
                windows->form1.show();
                (void)QTest::qWaitForWindowExposed(&windows->form1);
                SettleAndPaint(&windows->form1);
            });
        ok = CheckNoErrors("start-up") && ok;
        Report("start-up to the window painted", contacts, startup, plan.smoke ? 0 : target);
        if (plan.smoke) break;
    }
    return ok;
}

// The full listing, as Open ends with it, of the file `form` has open.
bool MeasureListing(TForm1& form, std::size_t contacts, int runs) {
    auto* grid = form.findChild<ui::StringGrid*>(QStringLiteral("StringGrid1"));
    const Figures listing = Measure(
        runs, [] {},
        [&] {
            form.ShowAllContacts();
            SettleAndPaint(grid->viewport());
        });
    bool ok = CheckNoErrors("listing");
    if (grid->RowCount() != static_cast<int>(contacts) + 1) {
        std::fprintf(stderr, "listing: %d rows for %zu contacts\n", grid->RowCount(), contacts);
        ok = false;
    }
    Report("ShowAllContacts", contacts, listing, 0);
    return ok;
}

// One key typed into Edit5, from the key event to the table painted: one
// that leaves a broad result and one that narrows a long name down. Each
// figure is followed by the count Label6 shows, which says how broad.
bool MeasureKeys(TForm1& form, std::size_t contacts, int runs, double targetMs) {
    auto* grid = form.findChild<ui::StringGrid*>(QStringLiteral("StringGrid1"));
    auto* edit5 = form.findChild<QLineEdit*>(QStringLiteral("Edit5"));
    auto* label6 = form.findChild<QLabel*>(QStringLiteral("Label6"));
    struct KeyCase {
        const char* what;
        QString before;
        QChar key;
    };
    const KeyCase keys[] = {
        {"key in Edit5, broad result", QString(), QChar(u'и')},
        {"key in Edit5, narrow result", QStringLiteral("Кузнецова Ан"), QChar(u'н')},
    };
    bool ok = true;
    for (const KeyCase& k : keys) {
        const Figures key = Measure(
            runs,
            [&] {
                edit5->setText(k.before);
                SettleAndPaint(&form);
                // The display server done with that drawing, so that the key
                // is timed from an idle screen, as a typist's key meets it,
                // not while the server still draws the step before.
                QGuiApplication::sync();
            },
            [&] {
                Type(edit5, k.key);
                SettleAndPaint(grid->viewport());
            });
        ok = CheckNoErrors("key press") && ok;
        Report(k.what, contacts, key, targetMs);
        std::printf("  %s\n", label6->text().toUtf8().constData());
    }
    return ok;
}

// The listing and the keys at each size, the file opened as a user does.
bool MeasureListingAndKeys(const Plan& plan, const QTemporaryDir& dir, Files& files, TForm1& form) {
    bool ok = true;
    for (const auto& [which, contacts, n] : {std::tuple{&files.small, plan.small, plan.runs},
                                             std::tuple{&files.large, plan.large, plan.largeRuns},
                                             std::tuple{&files.huge, plan.huge, plan.hugeRuns}}) {
        if (contacts == 0) continue;
        if (which->isEmpty()) *which = WriteDatabase(dir, contacts);
        const QString& file = *which;
        ui::Dialogs::PrimeFileName(file);
        form.N3Click();  // binds the file
        SettleAndPaint(&form);
        ok = MeasureListing(form, contacts, n) && ok;
        ok = MeasureKeys(form, contacts, n, plan.smoke ? 0 : KeyTargetMs(contacts)) && ok;
        if (plan.smoke) break;
    }
    return ok;
}

// Types into the table's open editor and presses Enter there; the editors
// of earlier edits are gone once deleting them is done.
void FinishEdit(TForm1& form, const QString& typed) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (auto* editor : form.findChildren<QLineEdit*>(QStringLiteral("NameCellEditor"))) {
        for (const QChar ch : typed) Type(editor, ch);
        QTest::keyClick(editor, Qt::Key_Return);
    }
}

// Runs one action and prints how many times it opened `file`.
void ReportOpenings(const char* what, const QString& file, const std::function<void()>& run) {
    OpenCounter counter(file);
    run();
    std::printf("%-34s reads the file %d time(s)  target 1 %s\n", what, counter.count(),
                counter.count() == 1 ? "met" : "MISSED");
}

// Openings of the file per user action, in the order a user might take
// them on `file`; the last saves a copy into `copy`. The first action
// replaces `windows` with a fresh start-up.
bool CountOpenings(const QString& file, const QString& copy, std::unique_ptr<Windows>& windows) {
    ui::Dialogs::PrimeFileName(file);
    windows->form1.N3Click();
    windows->form1.findChild<QLineEdit*>(QStringLiteral("Edit5"))->setText(QStringLiteral("Ку"));
    struct Action {
        const char* what;
        std::function<void()> run;
    };
    const Action actions[] = {
        {"start-up", [&] { windows = std::make_unique<Windows>(); }},
        {"listing (Open)",
         [&] {
             ui::Dialogs::PrimeFileName(file);
             windows->form1.N3Click();
         }},
        {"key in Edit5", [&] { windows->form1.Edit5KeyPress(0xE7); }},
        {"Backspace to empty",
         [&] {
             windows->form1.findChild<QLineEdit*>(QStringLiteral("Edit5"))
                 ->setText(QStringLiteral("К"));
             windows->form1.Edit5KeyPress(8);
         }},
        {"exact search", [&] { windows->form1.BitBtn3Click(); }},
        {"add", [&] { windows->form1.BitBtn1Click(); }},
        {"delete",
         [&] {
             ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
             windows->form1.BitBtn2Click();
         }},
        {"edit in the table",
         [&] {
             windows->form1.N19Click();
             FinishEdit(windows->form1, QStringLiteral("в"));
         }},
        {"delete rows (pop-up menu)",
         [&] {
             ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
             windows->form1.N18Click();
         }},
        {"add in the table",
         [&] {
             windows->form1.N17Click();
             FinishEdit(windows->form1, QStringLiteral("Ю"));
         }},
        {"close", [&] { windows->form1.N6Click(); }},
        {"save as onto itself",
         [&] {
             ui::Dialogs::PrimeFileName(file);
             windows->form1.N5Click();
         }},
    };
    UseDatabase(file);
    for (const Action& action : actions) ReportOpenings(action.what, file, action.run);
    ReportOpenings("save as a new copy", file, [&] {
        ui::Dialogs::PrimeFileName(copy);
        windows->form1.N5Click();
    });
    return CheckNoErrors("actions");
}

// A file of one line of `mib` MiB: the peak of a fresh program at start-up
// on it, as a ratio of the file's size above the empty program's peak.
void MeasureHugeLine(long mib, const QTemporaryDir& data, const Peaks& empty) {
    const QString hugeFile = data.filePath(QStringLiteral("huge.dat"));
    QFile out(hugeFile);
    if (out.open(QIODevice::WriteOnly)) {
        const QByteArray block(1 << 20, 'x');
        for (long i = 0; i < mib; ++i) out.write(block);
        out.close();
    }
    const Peaks huge = MeasurePeaks(hugeFile);
    const double ratio = (huge.started - empty.started) / FileMiB(hugeFile);
    std::printf(
        "one line of %ld MiB: peak %.1f MiB at start-up, %.2fx the file above "
        "empty  target 2.5x %s\n",
        mib, huge.started, ratio, huge.clean && ratio < 2.5 ? "met" : "MISSED");
    QFile::remove(hugeFile);
}

// Peak memory of a fresh program, above the same on an empty database, so
// that what Qt and the program take on any file is not counted.
bool MeasurePeakMemory(const Plan& plan, const Files& files, const QTemporaryDir& data) {
    const QString emptyFile = data.filePath(QStringLiteral("empty.dat"));
    db::CreateEmptyDatabase(QFile::encodeName(emptyFile).toStdString());
    const Peaks empty = MeasurePeaks(emptyFile);
    const Peaks full = MeasurePeaks(files.large);
    const double mib = FileMiB(files.large);
    const bool ok = empty.clean && full.clean;
    std::printf("empty program: peak %.1f MiB at start-up, %.1f MiB after 20 keys\n", empty.started,
                empty.keyed);
    for (const auto& [what, peak, base] : {std::tuple{"start-up", full.started, empty.started},
                                           std::tuple{"after 20 keys", full.keyed, empty.keyed}}) {
        const double ratio = (peak - base) / mib;
        std::printf(
            "peak memory %-14s %9zu contacts  %.1f MiB above empty, file %.1f MiB: "
            "%.3fx  target 1.3x %s\n",
            what, plan.large, peak - base, mib, ratio, ratio <= 1.3 ? "met" : "MISSED");
    }
    if (plan.hugeMiB > 0) MeasureHugeLine(plan.hugeMiB, data, empty);
    return ok;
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

    const QStringList args = QApplication::arguments();
    if (args.size() == 3 && args[1] == QStringLiteral("--memory-child"))
        return MemoryChild(args[2]);

    const Plan plan = PlanOf(args);
    QTemporaryDir data;
    Files files = WriteFiles(data, plan);
    bool ok = true;
    std::unique_ptr<Windows> windows;
    ok = MeasureStartUp(plan, files, false, windows) && ok;
    ok = MeasureListingAndKeys(plan, data, files, windows->form1) && ok;
    if (plan.huge > 0) ok = MeasureStartUp(plan, files, true, windows) && ok;
    ok = CountOpenings(files.small, data.filePath(QStringLiteral("copy.dat")), windows) && ok;
    windows.reset();
    if (!plan.smoke) ok = MeasurePeakMemory(plan, files, data) && ok;
    return ok ? 0 : 1;
}
