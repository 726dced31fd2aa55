#include "ui/common/cp1251_boundary.h"

namespace ui {
namespace {

// Line breaks would split a record of the file in two, and a byte 26 ends
// a line's text (or the whole data) when the file is read back, so none of
// them may stand in a field.
bool BreaksARecord(QChar ch) {
    return ch == u'\n' || ch == u'\r' || ch == u'\x1A';
}

}  // namespace

QString FromCp1251Start(std::string_view bytes, std::size_t limit) {
    if (bytes.size() <= limit) return FromCp1251(bytes);
    // One byte is one character, so the cut never splits one.
    return FromCp1251(bytes.substr(0, limit)) + QChar(0x2026);
}

Cp1251Validator::Cp1251Validator(QObject* parent) : QValidator(parent) {}

QValidator::State Cp1251Validator::validate(QString& input, int& pos) const {
    qsizetype kept = 0;
    qsizetype keptBeforeCursor = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar ch = input.at(i);
        if (!Cp1251Byte(ch) || BreaksARecord(ch)) continue;
        if (i < pos) ++keptBeforeCursor;
        input[kept++] = ch;
    }
    input.truncate(kept);
    pos = static_cast<int>(keptBeforeCursor);
    return Acceptable;
}

void Cp1251Validator::fixup(QString& input) const {
    int pos = static_cast<int>(input.size());
    validate(input, pos);
}

}  // namespace ui
