/*
 * Shows the application-wide wait cursor while the file layer reports waiting; override cursors
 * stack in Qt, so each true needs one matching false.
 */
#include "ui/common/sharing_wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

#include "database/platform/sharing_retry.h"

namespace ui {
namespace {

void ShowWaiting(bool waiting) {
    if (waiting) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else {
        QGuiApplication::restoreOverrideCursor();
    }
}

}  // namespace

void InstallSharingWaitCursor() {
    db::SharingRetry().waiting = ShowWaiting;
}

}  // namespace ui
