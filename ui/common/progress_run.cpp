#include "ui/common/progress_run.h"

#include <QApplication>
#include <QCloseEvent>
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

std::function<void(const QString&, bool)>& StepHook() {
    static std::function<void(const QString&, bool)> hook;
    return hook;
}

constexpr int kSteps = 1000;

// The progress dialog, which once the work is finishing can be neither
// cancelled nor closed: the work would go on unseen.
class ProgressDialog : public QProgressDialog {
public:
    ProgressDialog(QWidget* parent, const std::atomic<bool>& finishing)
        : QProgressDialog(parent), finishing_(finishing) {}

    void reject() override {
        if (!finishing_.load()) QProgressDialog::reject();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (finishing_.load())
            event->ignore();
        else
            QProgressDialog::closeEvent(event);
    }

private:
    const std::atomic<bool>& finishing_;
};

// While the work runs the windows take no input but the dialog's: the
// work may use what they would use (the database the table paints from
// is left alone, but a command would not), and before the dialog shows,
// the window is not yet blocked by it.
class InputHold : public QObject {
public:
    explicit InputHold(QWidget* dialog) : dialog_(dialog) { qApp->installEventFilter(this); }
    ~InputHold() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!IsInput(event->type())) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == dialog_ || dialog_->isAncestorOf(widget))) return false;
        if (event->type() == QEvent::Close) {
            if (!widget || !widget->isWindow()) return false;
            event->ignore();
        }
        return true;
    }

private:
    static bool IsInput(QEvent::Type type) {
        switch (type) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
            case QEvent::Close:
                return true;
            default:
                return false;
        }
    }

    QWidget* dialog_;
};

}  // namespace

void ProgressReport::Step(double done) {
    if (StepHook()) StepHook()(label_, false);
    if (cancel_.load() && !finishing_.load()) throw WorkCancelled{};
    if (done >= 0) permille_.store(static_cast<int>(std::clamp(done, 0.0, 1.0) * kSteps));
}

void ProgressReport::Finishing() {
    finishing_.store(true);
    if (StepHook()) StepHook()(label_, true);
}

void SetProgressDelay(int milliseconds) {
    Delay() = milliseconds;
}

void SetProgressStepHook(std::function<void(const QString& label, bool finishing)> hook) {
    StepHook() = std::move(hook);
}

QString FinishingText() {
    return QStringLiteral("Завершение: изменения записываются в файл, отменить их уже нельзя…");
}

bool RunWithProgress(QWidget* window, const QString& label,
                     const std::function<void(ProgressReport&)>& work) {
    std::atomic<int> permille{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> finishing{false};
    bool cancelled = false;
    std::exception_ptr error;
    ProgressReport report(label, permille, cancel, finishing);

    ProgressDialog dialog(window, finishing);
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
        if (finishing.load()) return;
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
            // Every work has a first step, even one that reports none.
            report.Step(0);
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
    bool saidFinishing = false;
    QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
        if (finishing.load() && !saidFinishing) {
            saidFinishing = true;
            dialog.setLabelText(FinishingText());
            dialog.setAccessibleName(FinishingText());
            cancelButton->setEnabled(false);
        }
        if (!cancel.load() || saidFinishing) dialog.setValue(std::max(1, permille.load()));
    });
    const InputHold hold(&dialog);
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
