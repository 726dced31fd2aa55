/*
 * Stamps the database file (presence, size, change time) when the window lists it, and shows a
 * strip over the table once the file no longer matches. Listed() stores the stamp and sets the
 * watches; the watcher's signals and the timer both lead to Look(), which compares and calls
 * Appear(). A click only hides the strip and emits RefreshClicked(): the stored stamp stays until
 * the next Listed().
 */
#include "ui/main_window/change_note.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <system_error>

#include "database/platform/file_platform.h"
#include "settings/file_name_bytes.h"

namespace ui {

ChangeNote::ChangeNote(QWidget* over, QWidget* parent, std::function<std::string()> path,
                       std::function<bool()> editing)
    : QFrame(parent), over_(over), path_(std::move(path)), editing_(std::move(editing)) {
    setObjectName(QStringLiteral("ChangeNote"));
    setAccessibleName(QStringLiteral("Изменения базы"));
    setFrameShape(QFrame::StyledPanel);
    // Drawn over the table's first rows, so it needs a background of its own.
    setAutoFillBackground(true);
    text_ = new QLabel(QStringLiteral("База изменена другим пользователем"), this);
    text_->setObjectName(QStringLiteral("ChangeNoteText"));
    text_->setAccessibleName(text_->text());
    refresh_ = new QPushButton(QStringLiteral("Обновить"), this);
    refresh_->setObjectName(QStringLiteral("ChangeNoteRefresh"));
    refresh_->setAccessibleName(QStringLiteral("Обновить"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(text_, 1);
    row->addWidget(refresh_);
    hide();
    connect(refresh_, &QPushButton::clicked, this, [this] {
        hide();
        emit RefreshClicked();
    });
    watcher_.setObjectName(QStringLiteral("ChangeNoteWatcher"));
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { Look(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { Look(); });
    timer_.setInterval(kLookEveryMs);
    // Watcher signals are acted on even in an inactive window; only this regular look waits for
    // the window to be active.
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (window()->isActiveWindow()) Look();
    });
    timer_.start();
}

void ChangeNote::Listed(bool whole) {
    whole_ = whole;
    listed_ = Take();
    hide();
    Watch();
}

ChangeNote::Stamp ChangeNote::Take() const {
    Stamp stamp;
    const std::filesystem::path file = db::platform::FileSystemPath(path_());
    if (file.empty()) return stamp;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // A file that is missing or can't be read gives the default stamp, so one that vanishes after
    // the listing counts as changed, while two failures in a row compare equal. Size and time are
    // stored only when both were read.
    if (error) return stamp;
    const auto changed = std::filesystem::last_write_time(file, error);
    if (error) return stamp;
    stamp.exists = true;
    stamp.size = size;
    stamp.changed = static_cast<std::int64_t>(changed.time_since_epoch().count());
    return stamp;
}

// A file replaced by a rename leaves the watcher's list: the path and its
// folder are watched afresh.
void ChangeNote::Watch() {
    const QString path = settings::FileNameFromBytes(path_());
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    if (path.isEmpty() || !whole_) return;
    if (QFileInfo::exists(path)) watcher_.addPath(path);
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir()) watcher_.addPath(folder);
}

void ChangeNote::Look() {
    // A change skipped here while an editor is open isn't lost: listed_ stays as it was, so a
    // later look still finds the difference.
    if (!whole_ || isVisible() || editing_()) return;
    if (Take() == listed_) return;
    Appear();
}

void ChangeNote::Appear() {
    const int height = sizeHint().height();
    const QRect area = over_->geometry();
    // Both widgets share a parent, so the geometry of over_ needs no mapping.
    setGeometry(area.left(), area.top(), area.width(), height);
    raise();
    show();
}

}  // namespace ui
