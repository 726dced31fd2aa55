// Where a user action starts, its failure ends: the error box shows the
// message and the program waits for the next action.
#pragma once

#include <functional>

class QWidget;

namespace ui {

// Runs one event handler. A failing step throws (db::IoError,
// settings::SettingsError); the error box then shows its message, with a
// full stop where the message's last byte comes after one, and under it a
// Russian explanation where the message needs one. Returns whether
// the handler ran to its end.
bool RunReportingErrors(QWidget* owner, const std::function<void()>& handler);

}  // namespace ui
