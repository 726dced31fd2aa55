// Windows-1251, the code page of the database files, and the widgets' text.
//
// Every byte 0x00-0xFF has exactly one character and back, so any file
// round-trips through the windows unchanged: 0x00-0x7F are ASCII, 0x80-0xFF
// follow the code page, and 0x98, which the code page leaves unassigned, is
// the control character U+0098.
#pragma once

#include <QString>
#include <QValidator>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

// The characters of the bytes, one character per byte.
QString FromCp1251(std::string_view bytes);

// The bytes of the text. A character the code page cannot hold becomes '?'
// (one per character, also for a character outside the BMP), as Windows
// does; the edit boxes never let such a character in (Cp1251Validator).
std::string ToCp1251(const QString& text);

// The byte of one character, nothing when the code page cannot hold it
// (also for either half of a surrogate pair).
std::optional<unsigned char> Cp1251Byte(QChar ch);

// Whether every character of the text has a byte.
bool FitsCp1251(const QString& text);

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
