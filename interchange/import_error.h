// Input a file cannot be imported from: not text, no usable column, a card
// never closed. The message is Russian and names the line, so the user can
// find the place; nothing of such a file is imported.
#pragma once

#include <QString>
#include <stdexcept>

namespace interchange {

class ImportError : public std::runtime_error {
public:
    // `line` counts from 1; 0 when no one line is to blame.
    ImportError(int line, const QString& problem);

    int line() const { return line_; }
    // "Строка 12: <problem>", or the problem alone for line 0.
    QString message() const { return QString::fromUtf8(what()); }

private:
    int line_;
};

}  // namespace interchange
