// The encodings text files come in: UTF-8, as newer programs and phones
// write, and Windows-1251, as spreadsheets on Russian systems write. Read
// as the wrong one, Cyrillic turns into mojibake, so the encoding is
// detected and the user may still override it.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace interchange {

enum class Encoding { Utf8, Windows1251 };

// The Russian name the windows show for the encoding.
QString EncodingName(Encoding encoding);

// A UTF-8 byte-order mark starts the bytes.
bool HasUtf8Bom(std::string_view bytes);

// UTF-8 when the bytes start with its byte-order mark or are valid UTF-8
// (plain ASCII is), Windows-1251 otherwise: text in Windows-1251 with
// Cyrillic letters is practically never valid UTF-8.
Encoding DetectEncoding(std::string_view bytes);

// The text of the bytes. UTF-8 drops a byte-order mark at the start and
// turns invalid sequences into U+FFFD; Windows-1251 maps every byte.
QString Decode(std::string_view bytes, Encoding encoding);

// The text of a part of a file, a field or a value: as Decode, but a
// byte-order mark at its start is a character of the text.
QString DecodePart(std::string_view bytes, Encoding encoding);

// Whether the bytes are valid UTF-8: no stray or missing continuation
// byte, no overlong form, no surrogate, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// The UTF-8 bytes of the text.
std::string Utf8Bytes(const QString& text);

}  // namespace interchange
