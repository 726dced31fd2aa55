// The note that another copy of the program (on this machine or another
// workstation) changed the database while the whole list is shown:
// "База изменена другим пользователем" with "Обновить", which lists the
// database afresh. Non-modal, over the top edge of the table, it waits for
// the click: nothing is listed anew by itself, and no change is looked for
// while a search result or an editor is shown.
//
// It only reads: the file's size and last change time, compared with those
// the window's last listing left. A file watcher tells of a change where
// the system gives one; besides, while the window is active, the same
// cheap look is taken every second (network shares seldom tell).
#pragma once

#include <QFileSystemWatcher>
#include <QFrame>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace ui {

class ChangeNote : public QFrame {
    Q_OBJECT

public:
    static constexpr int kLookEveryMs = 1000;

    // Lies over the top edge of `over`, a child of `parent` like itself.
    // `path` is the database in use; `editing` whether an editor is open
    // over the list.
    ChangeNote(QWidget* over, QWidget* parent, std::function<std::string()> path,
               std::function<bool()> editing);

    // The window has just listed the database from the file: the whole
    // list (`whole`), or something else (a search result, an emptied
    // table). What the file is now is what the window shows.
    void Listed(bool whole);

signals:
    // "Обновить" was pressed.
    void RefreshClicked();

private:
    // What the file is: there or not, its size and its last change.
    struct Stamp {
        bool exists = false;
        std::uintmax_t size = 0;
        std::int64_t changed = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    Stamp Take() const;
    void Look();
    void Watch();
    void Appear();

    QWidget* over_;
    std::function<std::string()> path_;
    std::function<bool()> editing_;
    // A child named "ChangeNoteWatcher", so that a test can silence it and
    // see the look of every second alone, as on a share that tells nothing.
    QFileSystemWatcher watcher_{this};
    QTimer timer_;
    QLabel* text_;
    QPushButton* refresh_;
    Stamp listed_;
    bool whole_ = false;
};

}  // namespace ui
