// Where a user action starts, its failure ends: the error box shows the
// message and the program waits for the next action.
#pragma once

#include <functional>
#include <string>

#include "ui/common/error_subject.h"

class QWidget;

namespace ui {

// Runs one event handler. A failing step throws (db::IoError,
// settings::SettingsError); the error box then shows its message, with a
// full stop where the message's last byte comes after one, and under it a
// Russian explanation: what happened to which file and what to do next.
// `subject`, asked once the handler has failed, names the file the action
// worked on. Returns whether the handler ran to its end.
bool RunReportingErrors(QWidget* owner, const std::function<void()>& handler,
                        const std::function<FileSubject()>& subject = {});

// The text of the error box: the message, followed by a full stop when its
// last byte comes after the full stop in byte order ("File not found." but
// "Failed to get data for 'Path'" unchanged).
std::string ErrorBoxText(const std::string& message);

}  // namespace ui
