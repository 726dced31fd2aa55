#include "ui/common/error_report.h"

#include <QString>
#include <exception>
#include <string>

#include "database/platform/io_error.h"
#include "ui/common/dialogs.h"
#include "ui/common/error_explanations.h"

namespace ui {

bool RunReportingErrors(QWidget* owner, const std::function<void()>& handler,
                        const std::function<FileSubject()>& subject) {
    std::string message;
    QString explanation;
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        // File and settings errors are expected here; anything else still
        // ends the event with a message rather than the program.
        message = error.what();
        explanation = ExplainError(error, subject ? subject() : FileSubject{});
    }
    Dialogs::ShowError(owner, QString::fromStdString(ErrorBoxText(message)), explanation);
    return false;
}

std::string ErrorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + '.';
    return message;
}

}  // namespace ui
