// Long work with a progress bar and "Отмена": the work runs off the window
// thread, so the windows keep painting; the window thread shows a Russian
// progress dialog, modal to its window, once the work has taken longer
// than half a second, and stops the work at its next step when the user
// presses "Отмена". The work touches nothing of the windows: it is given
// what it reads and hands back what it made; whatever changes the
// database or the windows is done by the caller afterwards, on the window
// thread, so that a cancelled run leaves every file as it was.
#pragma once

#include <QString>
#include <atomic>
#include <functional>

class QWidget;

namespace ui {

// Thrown by ProgressReport::Step once the user has pressed "Отмена"; the
// run ends with it, quietly.
struct WorkCancelled {};

class ProgressReport {
public:
    ProgressReport(const QString& label, std::atomic<int>& permille, std::atomic<bool>& cancel,
                   std::atomic<bool>& finishing)
        : label_(label), permille_(permille), cancel_(cancel), finishing_(finishing) {}

    // The share of the work done, 0 to 1 (a negative share leaves the bar
    // as it is); throws WorkCancelled after "Отмена", unless the work is
    // finishing.
    void Step(double done);
    // From here on the work runs to its end (a file is being replaced):
    // the dialog says so and "Отмена" is disabled.
    void Finishing();

private:
    const QString& label_;
    std::atomic<int>& permille_;
    std::atomic<bool>& cancel_;
    std::atomic<bool>& finishing_;
};

// Runs `work` on a thread of its own while the dialog shows `label`. False
// when it was cancelled (work that ended before it saw "Отмена" is done);
// an error of the work is thrown again here, on the
// window thread.
bool RunWithProgress(QWidget* window, const QString& label,
                     const std::function<void(ProgressReport&)>& work);

// The wait before the dialog shows, 500 ms by default; tests show it at once.
void SetProgressDelay(int milliseconds);

// For tests: called on the work's thread at each step, before "Отмена" is
// looked for (`finishing` false), and when the work begins to finish
// (true), with the dialog's first text, so that a test can hold the work
// at a known point while it presses the dialog's buttons. Empty: none.
void SetProgressStepHook(std::function<void(const QString& label, bool finishing)> hook);

// The dialog's text once the work can no longer be stopped.
QString FinishingText();

}  // namespace ui
