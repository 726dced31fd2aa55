#include "ui/progress_run.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <memory>

namespace ui {
namespace {

int& Delay() {
    static int milliseconds = 500;
    return milliseconds;
}

constexpr int kSteps = 1000;

}  // namespace

void ProgressReport::Step(double done) {
    if (cancel_.load()) throw WorkCancelled{};
    if (done >= 0) permille_.store(static_cast<int>(std::clamp(done, 0.0, 1.0) * kSteps));
}

void SetProgressDelay(int milliseconds) {
    Delay() = milliseconds;
}

bool RunWithProgress(QWidget* window, const QString& label,
                     const std::function<void(ProgressReport&)>& work) {
    std::atomic<int> permille{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    bool cancelled = false;
    std::exception_ptr error;
    ProgressReport report(permille, cancel);

    QProgressDialog dialog(window);
    dialog.setObjectName(QStringLiteral("ProgressDialog"));
    dialog.setWindowTitle(QStringLiteral("Телефонный справочник"));
    dialog.setLabelText(label);
    dialog.setAccessibleName(label);
    auto* cancelButton = new QPushButton(QStringLiteral("Отмена"), &dialog);
    cancelButton->setObjectName(QStringLiteral("ProgressCancelButton"));
    cancelButton->setAccessibleName(QStringLiteral("Отмена"));
    dialog.setCancelButton(cancelButton);
    dialog.setRange(0, kSteps);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(Delay());
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    const auto stop = [&] {
        cancel.store(true);
        dialog.setLabelText(QStringLiteral("Отмена…"));
    };
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, stop);
    // Escape closes the dialog without the button: it cancels too.
    QObject::connect(&dialog, &QDialog::rejected, &dialog, stop);

    // A QThread, not a bare system thread: Qt's per-thread data (that of
    // its regular expressions, say) is then set up and freed as Qt expects,
    // which on Windows a thread Qt did not start does not get.
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work(report);
        } catch (const WorkCancelled&) {
            cancelled = true;
        } catch (...) {
            error = std::current_exception();
        }
    }));
    QObject::connect(worker.get(), &QThread::finished, &loop, [&] {
        finished.store(true);
        loop.quit();
    });
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
        if (!cancel.load()) dialog.setValue(std::max(1, permille.load()));
    });
    dialog.setValue(0);  // starts the wait before the dialog shows
    tick.start();
    worker->start();
    if (!finished.load()) loop.exec();
    worker->wait();
    tick.stop();
    dialog.hide();
    if (error) std::rethrow_exception(error);
    // Work that ended before it saw "Отмена" is done: an export is in place.
    return !cancelled;
}

}  // namespace ui
