// Files dropped on the main window: the first local file of the drop is
// opened when it is a database of this program (*.dat), as "Открыть" does,
// and shown in the import preview otherwise, as "Импорт…" does.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "ui/Unit1.h"

namespace {

QString FirstLocalFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return {};
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!FirstLocalFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QString path = FirstLocalFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    const bool database = QFileInfo(path).suffix().compare(u"dat", Qt::CaseInsensitive) == 0;
    // After the drop has ended: the file manager that dragged the file is
    // not kept waiting while the preview asks its questions.
    QTimer::singleShot(0, this, [this, path, database] {
        RunEvent([&] { database ? OpenFile(path) : ImportFile(path); });
    });
}
