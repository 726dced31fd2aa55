// Peak memory of the program opening a database of one huge line: a fresh
// process starts the four windows on the file as the program does, shows
// the main window, lets it paint once and ends. Its peak resident memory
// (the kernel's maximum RSS of the child) is compared with the same program
// on an empty database, as a ratio to the file's size.
//
//   huge_line_bench [MiB] [--actions]
//     MiB:       the line's size, 1024 by default
//     --actions: then also, on the huge file, what a user does next: a
//                click on the field, a key in each search box, the
//                database window, the print preview, the exact search, an
//                addition and the deletion of the huge contact;
//                its peak is printed apart, without a target
//
// The file is made in the temporary folder ($TMPDIR) and removed at the
// end. Exit code 0 when both runs painted without an error box and the
// target (below 2.5 times the file above the empty program) is met.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "database/store/database_io.h"
#include "settings/database_path_setting.h"
#include "ui/common/dialogs.h"
#include "ui/common/font_substitutions.h"
#include "ui/main_window/Unit1.h"
#include "ui/program_windows.h"
#include "ui/table/string_grid.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kTargetRatio = 2.5;

bool NoErrorBoxes(const char* after) {
    bool clean = true;
    for (const ui::Dialogs::Shown& shown : ui::Dialogs::History()) {
        if (shown.kind != ui::Dialogs::Kind::Error) continue;
        std::fprintf(stderr, "%s: error box \"%s\"\n", after, shown.text.toUtf8().constData());
        clean = false;
    }
    ui::Dialogs::ClearHistory();
    return clean;
}

void Press(TForm1& form, const char* button) {
    if (auto* b = form.findChild<QAbstractButton*>(QString::fromLatin1(button)))
        QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
    form.repaint();
}

void Choose(TForm1& form, const char* entry) {
    if (auto* action = form.findChild<QAction*>(QString::fromLatin1(entry))) action->trigger();
    QApplication::processEvents();
    form.repaint();
}

void Key(TForm1& form, const char* box, QChar ch, Qt::Key key) {
    if (auto* edit = form.findChild<QLineEdit*>(QString::fromLatin1(box)))
        QTest::sendKeyEvent(QTest::Click, edit, key, QString(ch), Qt::NoModifier);
    QApplication::processEvents();
    form.repaint();
}

// What a user does next, each step painted.
bool UserActions(TForm1& form, ui::StringGrid* grid) {
    const QModelIndex cell = grid->model()->index(0, 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    form.repaint();
    Key(form, "Edit5", QChar(u'\u041a'), Qt::Key_unknown);  // К
    Key(form, "Edit5", QChar(u'\b'), Qt::Key_Backspace);
    Key(form, "Edit6", QChar(u'5'), Qt::Key_5);
    Key(form, "Edit6", QChar(u'\b'), Qt::Key_Backspace);
    // The database window, and the print preview with its pages drawn.
    Choose(form, "N13");
    ui::Dialogs::PrimeWindow([](QDialog& preview) {
        preview.show();
        QApplication::processEvents();
        preview.repaint();
        return static_cast<int>(QDialog::Rejected);
    });
    Choose(form, "N23");
    bool previewed = false;
    for (const ui::Dialogs::Shown& shown : ui::Dialogs::History())
        previewed = previewed || shown.kind == ui::Dialogs::Kind::Window;
    if (!previewed) std::fprintf(stderr, "actions: no print preview\n");
    Press(form, "BitBtn3");
    if (auto* edit1 = form.findChild<QLineEdit*>(QStringLiteral("Edit1")))
        edit1->setText(QStringLiteral("Архив"));
    Press(form, "BitBtn1");
    // Edit3 still holds the start of the huge field the click put there.
    ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
    Press(form, "BitBtn2");
    return NoErrorBoxes("actions") && previewed;
}

// The child: the program's windows on `file`, shown and painted once.
// Prints the milliseconds to the painted window, the characters the first
// name cell shows and 1 when no error box came up; with `actions` then
// goes on with UserActions.
int FirstPaintChild(const QString& file, bool actions) {
    settings::WriteDatabasePath(QFile::encodeName(file).toStdString());
    const Clock::time_point start = Clock::now();
    ui::ProgramWindows windows;
    TForm1& form1 = windows.form1;
    form1.show();
    (void)QTest::qWaitForWindowExposed(&form1);
    QApplication::processEvents();
    form1.repaint();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    bool clean = NoErrorBoxes("start-up");
    auto* grid = form1.findChild<ui::StringGrid*>(QStringLiteral("StringGrid1"));
    const qsizetype shown = grid ? grid->model()->index(0, 1).data().toString().size() : -1;
    std::printf("%.0f %lld %d\n", ms, static_cast<long long>(shown), clean ? 1 : 0);
    std::fflush(stdout);
    if (actions) clean = UserActions(form1, grid) && clean;
    return clean ? 0 : 1;
}

struct Run {
    bool ok = false;
    long maxRssKiB = 0;  // the kernel's peak resident set of the child
    double ms = 0;
    long long shownCharacters = 0;
};

// Runs this program as the child on `file` and collects its figures.
Run RunChild(const char* self, const std::string& file, bool actions) {
    Run run;
    int out[2];
    if (::pipe(out) != 0) return run;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(self, self, "--child", file.c_str(), actions ? "--actions" : nullptr,
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    struct rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child) return run;
    run.maxRssKiB = usage.ru_maxrss;
    int clean = 0;
    if (std::sscanf(text.c_str(), "%lf %lld %d", &run.ms, &run.shownCharacters, &clean) == 3)
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && clean == 1;
    if (WIFSIGNALED(status)) std::fprintf(stderr, "child ended by signal %d\n", WTERMSIG(status));
    return run;
}

// One line of `mib` MiB: a name of Russian words in Windows-1251, no line
// end, as a damaged or hostile file may be.
bool WriteOneLine(const QString& path, long mib) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    const QByteArray word(
        "\xca\xf3\xe7\xed\xe5\xf6\xee\xe2\xe0 \xc0\xed\xed\xe0 ");  // Кузнецова Анна
    QByteArray block;
    while (block.size() < (1 << 20)) block += word;
    block.truncate(1 << 20);
    for (long i = 0; i < mib; ++i)
        if (out.write(block) != block.size()) return false;
    return out.flush();
}

double MiB(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool child = argc >= 3 && std::string(argv[1]) == "--child";
    const bool actions = std::string(argv[argc - 1]) == "--actions";
    if (child) {
        QApplication app(argc, argv);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           qEnvironmentVariable("XDG_CONFIG_HOME"));
        ui::Dialogs::SetTestMode(true);
        ui::RegisterFontSubstitutions();
        return FirstPaintChild(QString::fromLocal8Bit(argv[2]), actions);
    }
    const long mib = argc > 1 && argv[1][0] != '-' ? std::atol(argv[1]) : 1024;
    if (mib <= 0) {
        std::fprintf(stderr, "usage: huge_line_bench [MiB] [--actions]\n");
        return 2;
    }
    // The benchmark's own settings and files, never the user's.
    QTemporaryDir config, data;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString empty = data.filePath(QStringLiteral("empty.dat"));
    const QString huge = data.filePath(QStringLiteral("one-line.dat"));
    db::CreateEmptyDatabase(QFile::encodeName(empty).toStdString());
    if (!WriteOneLine(huge, mib)) {
        std::fprintf(stderr, "cannot write %ld MiB into the temporary folder\n", mib);
        return 2;
    }

    const std::string hugePath = QFile::encodeName(huge).toStdString();
    const Run base = RunChild(argv[0], QFile::encodeName(empty).toStdString(), false);
    const Run line = RunChild(argv[0], hugePath, false);
    Run next;
    if (actions) next = RunChild(argv[0], hugePath, true);
    const qint64 left = QFileInfo(huge).size();
    QFile::remove(huge);

    const double above = MiB(line.maxRssKiB) - MiB(base.maxRssKiB);
    const double ratio = above / static_cast<double>(mib);
    const bool met = base.ok && line.ok && ratio < kTargetRatio;
    std::printf("empty program:        peak %8.1f MiB, painted in %6.0f ms\n", MiB(base.maxRssKiB),
                base.ms);
    std::printf(
        "one line of %5ld MiB: peak %8.1f MiB, painted in %6.0f ms, its cell shows %lld "
        "characters\n",
        mib, MiB(line.maxRssKiB), line.ms, line.shownCharacters);
    std::printf("above the empty program %.1f MiB = %.2fx the file  target below %.1fx %s\n", above,
                ratio, kTargetRatio, met ? "met" : "MISSED");
    if (actions) {
        // The deletion at the end removes the huge contact: the file is small.
        const bool deleted = left < (1 << 20);
        std::printf(
            "then click, keys, database window, print preview, search, add, delete: peak %8.1f "
            "MiB = %.2fx the file above "
            "empty, %s, the file %lld bytes after the deletion\n",
            MiB(next.maxRssKiB),
            (MiB(next.maxRssKiB) - MiB(base.maxRssKiB)) / static_cast<double>(mib),
            next.ok ? "no error box" : "FAILED", static_cast<long long>(left));
        return met && next.ok && deleted ? 0 : 1;
    }
    return met ? 0 : 1;
}
