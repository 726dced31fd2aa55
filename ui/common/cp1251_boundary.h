// Windows-1251 at the edge of the windows: the conversion of the database's
// bytes to the widgets' text and back (one table, shared with the file
// formats), and the validator that keeps edit boxes to what a database file
// can hold.
#pragma once

#include <QString>
#include <QValidator>
#include <cstddef>
#include <string_view>

#include "interchange/cp1251_text.h"

namespace ui {

// See interchange/cp1251_text.h; the edit boxes never let a character
// without a byte in (Cp1251Validator), so ToCp1251 rarely replaces one here.
using interchange::Cp1251Byte;
using interchange::FitsCp1251;
using interchange::FromCp1251;
using interchange::ToCp1251;

// How much of a field the windows lay out: a longer one is shown as its
// start and an ellipsis. Converting and laying out a field of any length
// would take time and memory without bound, and no cell or page is wide
// enough to show more.
inline constexpr std::size_t kShownCharacters = 4000;

// The first `limit` characters of the bytes, followed by an ellipsis when
// there are more: the work is that of `limit` bytes whatever the length.
QString FromCp1251Start(std::string_view bytes, std::size_t limit = kShownCharacters);

// Keeps an edit box to what a database file can hold: characters without a
// Windows-1251 byte are dropped as they are typed or pasted, and so are
// line breaks, which would split a record of the file in two, and byte 26
// (Ctrl-Z), which would end the record's line or the data there. The cursor
// stays behind what was inserted. Never returns Invalid, so the rest of a
// paste still goes in.
class Cp1251Validator : public QValidator {
    Q_OBJECT

public:
    explicit Cp1251Validator(QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

}  // namespace ui
