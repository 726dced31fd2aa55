#include "ui/common/dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QUrl>

#include "ui/common/application_title.h"

namespace ui {
namespace {

// The title bar's icon and buttons (close, and on some systems help or
// minimise and maximise) with their margins.
constexpr int kTitleBarRoom = 200;

struct TestState {
    bool on = false;
    std::deque<QMessageBox::StandardButton> answers;
    // A null QString stands for a primed cancel. Not std::optional<QString>:
    // GCC 12 takes a copy of one out of a deque for a read of an
    // uninitialised string (a false -Wmaybe-uninitialized from -O1 on,
    // which -Werror turns into a failed build).
    std::deque<QString> fileNames;
    std::deque<QString> directories;
    std::deque<std::optional<QFont>> fonts;
    std::deque<std::function<int(QDialog&)>> windows;
    std::vector<Dialogs::Shown> history;
};

TestState& State() {
    static TestState state;
    return state;
}

// The next primed answer, or `unprimed` when none is left.
QMessageBox::StandardButton TakePrimed(std::deque<QMessageBox::StandardButton>& queue,
                                       QMessageBox::StandardButton unprimed) {
    if (queue.empty()) return unprimed;
    const QMessageBox::StandardButton answer = queue.front();
    queue.pop_front();
    return answer;
}

// The next primed path; nothing (a cancel) when none is left.
std::optional<QString> TakePrimed(std::deque<QString>& queue) {
    if (queue.empty()) return std::nullopt;
    const QString path = queue.front();
    queue.pop_front();
    if (path.isNull()) return std::nullopt;
    return path;
}

// Records what would have been shown.
void Record(Dialogs::Shown shown) {
    State().history.push_back(std::move(shown));
}

// Windows writes a filter's patterns as "(*.csv; *.txt)"; Qt's own dialog
// takes every word between the brackets for a pattern, "*.csv;" among them,
// and matches no file by it. The native dialog of Windows gets them as
// written.
QString QtFilter(const QString& filter) {
#ifdef Q_OS_WIN
    return filter;
#else
    QString patterns = filter;
    return patterns.replace(QStringLiteral("; "), QStringLiteral(" "));
#endif
}

// The filters, the one chosen, the folder and the name proposed.
void SetUp(QFileDialog& dialog, const QString& initialPath, const QStringList& filters,
           const QString& selectedFilter) {
    QStringList shown;
    for (const QString& filter : filters) shown.append(QtFilter(filter));
    if (!shown.isEmpty()) dialog.setNameFilters(shown);
    if (!selectedFilter.isEmpty()) dialog.selectNameFilter(QtFilter(selectedFilter));
    if (initialPath.isEmpty()) return;
    const QFileInfo initial(initialPath);
    if (initial.isDir()) {
        dialog.setDirectory(initialPath);
        return;
    }
    dialog.setDirectory(initial.absolutePath());
    dialog.selectFile(initial.fileName());
}

QMessageBox::StandardButton CancelAnswer(QMessageBox::StandardButtons buttons) {
    return buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::No;
}

}  // namespace

void Dialogs::ShowError(QWidget* parent, const QString& text, const QString& informative) {
    TestState& s = State();
    if (s.on) {
        Record({.kind = Kind::Error,
                .parent = parent,
                .caption = ApplicationTitle(),
                .text = text,
                .icon = QMessageBox::Critical,
                .buttons = QMessageBox::Ok,
                .defaultButton = QMessageBox::Ok,
                .informativeText = informative});
        return;
    }
    ErrorBox(parent, text, informative)->exec();
}

std::unique_ptr<QMessageBox> Dialogs::ErrorBox(QWidget* parent, const QString& text,
                                               const QString& informative) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, ApplicationTitle(), text,
                                             QMessageBox::Ok, parent);
    box->setInformativeText(informative);
    // A short text makes a narrow box, whose title bar then cuts its
    // caption short; the box's grid takes a row as wide as the caption
    // needs, in the title bar's font, beside the system's buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
        const int width = metrics.horizontalAdvance(box->windowTitle()) + kTitleBarRoom;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

QMessageBox::StandardButton Dialogs::Ask(QWidget* parent, const QString& caption,
                                         const QString& text, QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton,
                                         const QString& informative) {
    TestState& s = State();
    if (s.on) {
        Record({.kind = Kind::Question,
                .parent = parent,
                .caption = caption,
                .text = text,
                .icon = QMessageBox::Question,
                .buttons = buttons,
                .defaultButton = defaultButton,
                .informativeText = informative});
        return TakePrimed(s.answers, CancelAnswer(buttons));
    }
    QMessageBox box(QMessageBox::Question, caption, text, buttons, parent);
    box.setInformativeText(informative);
    box.setDefaultButton(defaultButton);
    box.setEscapeButton(CancelAnswer(buttons));
    box.exec();
    // Escape and the close button report the escape button as clicked.
    QAbstractButton* clicked = box.clickedButton();
    const QMessageBox::StandardButton button =
        clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
    return button == QMessageBox::NoButton ? CancelAnswer(buttons) : button;
}

std::optional<QString> Dialogs::OpenFileName(QWidget* parent, const QString& title,
                                             const QString& initialPath, const QStringList& filters,
                                             const QString& selectedFilter) {
    TestState& s = State();
    if (s.on) {
        Record({.kind = Kind::OpenFile,
                .parent = parent,
                .caption = title,
                .initialPath = initialPath,
                .filters = filters,
                .selectedFilter = selectedFilter});
        return TakePrimed(s.fileNames);
    }
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);  // any typed name is accepted
    dialog.setOption(QFileDialog::ReadOnly, false);
    SetUp(dialog, initialPath, filters, selectedFilter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

std::optional<QString> Dialogs::SaveFileName(QWidget* parent, const QString& title,
                                             const QString& initialPath, const QStringList& filters,
                                             const QString& selectedFilter,
                                             const QString& defaultSuffix) {
    TestState& s = State();
    if (s.on) {
        Record({.kind = Kind::SaveFile,
                .parent = parent,
                .caption = title,
                .initialPath = initialPath,
                .defaultSuffix = defaultSuffix,
                .filters = filters,
                .selectedFilter = selectedFilter});
        std::optional<QString> chosen = TakePrimed(s.fileNames);
        if (chosen) *chosen = WithDefaultSuffix(*chosen, defaultSuffix);
        return chosen;
    }
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setDefaultSuffix(defaultSuffix);
    SetUp(dialog, initialPath, filters, selectedFilter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(
        WithDefaultSuffix(dialog.selectedFiles().constFirst(), defaultSuffix));
}

std::optional<QString> Dialogs::ExistingDirectory(QWidget* parent, const QString& title) {
    TestState& s = State();
    if (s.on) {
        Record({.kind = Kind::Folder, .parent = parent, .caption = title});
        return TakePrimed(s.directories);
    }
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Modal over its own window only: the program's other windows stay usable.
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // As the system names folders: with backslashes on Windows, where Qt
    // gives forward slashes.
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

std::optional<QFont> Dialogs::ChooseFont(QWidget* parent, const QFont& initial) {
    TestState& s = State();
    if (s.on) {
        Record({.kind = Kind::Font, .parent = parent, .initialFont = initial});
        if (s.fonts.empty()) return std::nullopt;
        const std::optional<QFont> font = s.fonts.front();
        s.fonts.pop_front();
        return font;
    }
    bool chosen = false;
    const QFont font = QFontDialog::getFont(&chosen, FontDialogStart(initial), parent);
    if (!chosen) return std::nullopt;
    return font;
}

QFont Dialogs::FontDialogStart(const QFont& initial) {
    const QFontInfo drawn(initial);
    QFont font(drawn.family());
    font.setPointSizeF(drawn.pointSizeF());
    font.setWeight(static_cast<QFont::Weight>(drawn.weight()));
    font.setItalic(drawn.italic());
    font.setStyleName(drawn.styleName());
    return font;
}

bool Dialogs::OpenFolder(QWidget* parent, const QString& folder) {
    TestState& s = State();
    if (s.on) {
        Record({.kind = Kind::OpenFolder, .parent = parent, .folder = folder});
        return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

int Dialogs::Exec(QDialog& dialog) {
    TestState& s = State();
    if (s.on) {
        Record({.kind = Kind::Window,
                .parent = dialog.parentWidget(),
                .caption = dialog.windowTitle(),
                .text = dialog.objectName()});
        if (s.windows.empty()) return QDialog::Rejected;
        const std::function<int(QDialog&)> answer = std::move(s.windows.front());
        s.windows.pop_front();
        dialog.show();
        const int result = answer(dialog);
        dialog.hide();
        return result;
    }
    return dialog.exec();
}

void Dialogs::SetTestMode(bool on) {
    State().on = on;
}

void Dialogs::PrimeAnswer(QMessageBox::StandardButton answer) {
    State().answers.push_back(answer);
}
// A primed empty path stays a path (a typed empty name), so it is kept as
// an empty string that is not null.
void Dialogs::PrimeFileName(std::optional<QString> path) {
    State().fileNames.push_back(path ? (path->isNull() ? QString(u""_qs) : *path) : QString());
}
void Dialogs::PrimeDirectory(std::optional<QString> path) {
    State().directories.push_back(path ? (path->isNull() ? QString(u""_qs) : *path) : QString());
}

void Dialogs::PrimeFont(std::optional<QFont> font) {
    State().fonts.push_back(std::move(font));
}

void Dialogs::PrimeWindow(std::function<int(QDialog&)> answer) {
    State().windows.push_back(std::move(answer));
}

const std::vector<Dialogs::Shown>& Dialogs::History() {
    return State().history;
}

void Dialogs::ClearHistory() {
    TestState& s = State();
    s.history.clear();
    s.answers.clear();
    s.fileNames.clear();
    s.directories.clear();
    s.fonts.clear();
    s.windows.clear();
}

QString Dialogs::WithDefaultSuffix(const QString& path, const QString& suffix) {
    if (suffix.isEmpty() || path.isEmpty()) return path;
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty() || name.contains(QLatin1Char('.'))) return path;
    return path + QLatin1Char('.') + suffix;
}

}  // namespace ui
