// Every modal thing the program shows goes through here: the error box, the
// questions, the two file dialogs, the folder picker, the font dialog, the
// program's own modal windows (the import preview, the export choices, the
// print preview); and the one thing it hands to the desktop, a folder to
// open.
//
// Production shows the real Qt dialogs. A test primes answers beforehand;
// a primed answer is used once, nothing is shown, and what would have been
// shown is recorded, so the test can check caption, text, icon and buttons.
#pragma once

#include <QFont>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

namespace ui {

class Dialogs {
public:
    // The error box: caption ApplicationTitle() (application_title.h), one
    // OK button, stop icon; `informative`, when given, stands under the text
    // as the box's informative text.
    static void ShowError(QWidget* parent, const QString& text,
                          const QString& informative = QString());
    // The error box ShowError shows, not yet shown: wide enough for its
    // whole caption beside the title bar's buttons.
    static std::unique_ptr<QMessageBox> ErrorBox(QWidget* parent, const QString& text,
                                                 const QString& informative);

    // A question box; returns the button pressed. Escape and the close
    // button count as Cancel when Cancel is offered, otherwise as No.
    // `informative`, when given, stands under the question.
    static QMessageBox::StandardButton Ask(QWidget* parent, const QString& caption,
                                           const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton,
                                           const QString& informative = QString());

    // File-open dialog titled `title`, listing the files of one of
    // `filters` ("База данных (*.dat)", ...), `selectedFilter` first; any
    // typed name accepted. It opens in `initialPath` when that is a
    // folder, else in its folder with its name proposed. Returns the chosen
    // full path as the system writes it, or nothing when cancelled.
    static std::optional<QString> OpenFileName(QWidget* parent, const QString& title,
                                               const QString& initialPath,
                                               const QStringList& filters,
                                               const QString& selectedFilter);

    // File-save dialog, the same way; `defaultSuffix` appended to a name
    // without extension, an existing file replaced without asking.
    static std::optional<QString> SaveFileName(QWidget* parent, const QString& title,
                                               const QString& initialPath,
                                               const QStringList& filters,
                                               const QString& selectedFilter,
                                               const QString& defaultSuffix);

    // Folder picker that offers only folders.
    static std::optional<QString> ExistingDirectory(QWidget* parent, const QString& title);

    // Qt's font dialog, offering `initial`. Returns the chosen font, or
    // nothing when cancelled.
    static std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial);
    // The font the dialog is opened on for `initial`: the family and point
    // size it is drawn in, which the dialog's lists hold, where `initial`
    // may name a stand-in family and a pixel height they do not.
    static QFont FontDialogStart(const QFont& initial);

    // Opens the folder in the desktop's file manager, without waiting for
    // it. Returns false when the desktop could not.
    static bool OpenFolder(QWidget* parent, const QString& folder);

    // A modal window of the program's own, built and filled by the caller;
    // returns QDialog::Accepted or QDialog::Rejected.
    static int Exec(QDialog& dialog);

    // ---- for tests ----------------------------------------------------

    enum class Kind { Error, Question, OpenFile, SaveFile, Folder, Font, OpenFolder, Window };

    // Every member has its default, so that a record names only what its
    // kind shows (designated initialisers, in this order).
    struct Shown {
        Kind kind = Kind::Error;
        QWidget* parent = nullptr;
        QString caption{};  // the title of boxes, windows, file dialogs and the folder picker
        QString text{};     // for a window: its object name
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons{};
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QString initialPath{};
        QString defaultSuffix{};
        QString informativeText{};  // the error box's and a question's
        QFont initialFont{};        // the font dialog's
        QString folder{};           // the folder handed to the desktop
        QStringList filters{};      // the file dialogs'
        QString selectedFilter{};
    };

    // Once on, nothing modal is ever shown and nothing is handed to the
    // desktop: an unprimed question answers Cancel (No when Cancel is not
    // offered), an unprimed file dialog, picker or font dialog is
    // cancelled, a folder to open counts as opened, and every call is
    // recorded.
    static void SetTestMode(bool on);

    static void PrimeAnswer(QMessageBox::StandardButton answer);
    // std::nullopt primes a cancel.
    static void PrimeFileName(std::optional<QString> path);
    static void PrimeDirectory(std::optional<QString> path);
    static void PrimeFont(std::optional<QFont> font);
    // The next Exec shows the window without waiting and hands it to
    // `answer`, which drives its widgets as a user would and returns the
    // window's result; the window is hidden again afterwards. An unprimed
    // window is rejected without being shown.
    static void PrimeWindow(std::function<int(QDialog&)> answer);

    static const std::vector<Shown>& History();
    static void ClearHistory();  // also drops unused primed answers

    // A file name with `suffix` added when its last component has no
    // extension, the way the save dialog completes it.
    static QString WithDefaultSuffix(const QString& path, const QString& suffix);
};

}  // namespace ui
