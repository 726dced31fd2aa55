/*
 * Builds the whole message when the error is constructed, as UTF-8 bytes in what(), from which
 * message() decodes it back.
 */
#include "interchange/import_error.h"

namespace interchange {
namespace {

std::string Text(int line, const QString& problem) {
    const QString text =
        line > 0 ? QStringLiteral("Строка %1: %2").arg(line).arg(problem) : problem;
    return text.toStdString();
}

}  // namespace

ImportError::ImportError(int line, const QString& problem)
    : std::runtime_error(Text(line, problem)), line_(line) {}

}  // namespace interchange
