/*
 * Turns the bytes of a vCard file into one entry per card, handed to a callback as soon as the
 * card's END is met. ReadVCards joins folded physical lines into logical ones, ParseProperty cuts
 * a logical line into name, parameters and value, and CardReader collects the values of the open
 * card. Lines must pass in file order, because the VERSION already taken decides how later folds
 * are joined. Text is decoded late, value by value, since a CHARSET parameter may override the
 * encoding of the file.
 */
#include "interchange/vcard_reader.h"

#include <QByteArray>
#include <QStringDecoder>
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "interchange/cp1251_text.h"
#include "interchange/import_error.h"

namespace interchange {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(prefix[i]);
        if (std::toupper(a) != std::toupper(b)) return false;
    }
    return true;
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// One property after unfolding: "group.NAME;PARAM=x;PARAM:value".
struct Property {
    int line = 0;
    std::string name;                 // upper case, without its group
    std::vector<std::string> params;  // as written, upper case
    std::string value;
};

// Splits at the first colon outside double quotes (4.0 quotes parameter
// values, which may hold colons). False for a line without one.
bool ParseProperty(std::string_view text, int line, Property& property) {
    bool quoted = false;
    std::size_t colon = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        if (text[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string_view::npos) return false;
    property = {};
    property.line = line;
    property.value = std::string(text.substr(colon + 1));
    std::string_view head = text.substr(0, colon);
    quoted = false;
    std::size_t start = 0;
    bool first = true;
    // Runs one step past the end, so the last part is cut off by the same code: TEL;TYPE=CELL is
    // 13 bytes long and gives TEL at i = 3 and TYPE=CELL at i = 13.
    for (std::size_t i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"') quoted = !quoted;
        if (i < head.size() && (head[i] != ';' || quoted)) continue;
        // Values are upper-cased along with the names, so the later comparisons can be exact:
        // charset=utf-8 is kept as CHARSET=UTF-8.
        const std::string part = Upper(Trimmed(head.substr(start, i - start)));
        if (first) {
            const std::size_t dot = part.rfind('.');
            property.name = dot == std::string::npos ? part : part.substr(dot + 1);
            first = false;
        } else if (!part.empty()) {
            property.params.push_back(part);
        }
        start = i + 1;
    }
    return true;
}

// The parameter's value ("CHARSET=UTF-8" gives "UTF-8"), or nothing.
std::optional<std::string> Param(const Property& property, std::string_view key) {
    for (const std::string& p : property.params) {
        if (p.size() > key.size() && p.compare(0, key.size(), key) == 0 && p[key.size()] == '=') {
            std::string value = p.substr(key.size() + 1);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return value;
        }
    }
    return std::nullopt;
}

bool IsQuotedPrintable(const Property& property) {
    for (const std::string& p : property.params)
        if (p == "QUOTED-PRINTABLE" || p == "ENCODING=QUOTED-PRINTABLE") return true;
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "=XX" is the byte XX; an '=' not followed by two hex digits stays.
std::string DecodeQuotedPrintable(std::string_view text) {
    // The result is bytes, not characters, because a letter may take several escapes: =D0=9F gives
    // 13 * 16 + 0 = 208 and 9 * 16 + 15 = 159, which together are one UTF-8 letter.
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && i + 2 < text.size()) {
            const int high = HexDigit(text[i + 1]);
            const int low = HexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    return bytes;
}

QString DecodeCharset(std::string_view bytes, const std::optional<std::string>& charset,
                      Encoding fileEncoding, int line) {
    if (!charset) return Decode(bytes, fileEncoding);
    if (*charset == "UTF-8" || *charset == "UTF8") return Decode(bytes, Encoding::Utf8);
    if (*charset == "WINDOWS-1251" || *charset == "CP1251" || *charset == "CP-1251")
        return Decode(bytes, Encoding::Windows1251);
    QStringDecoder decoder(charset->c_str());
    if (!decoder.isValid())
        throw ImportError(line, QStringLiteral("кодировка «%1» не поддерживается.")
                                    .arg(QString::fromStdString(*charset)));
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// The property's value as text, before escapes are undone.
QString RawText(const Property& property, Encoding fileEncoding) {
    // Quoted-printable goes first, as its escapes stand for bytes of the charset. Backslash
    // escapes must wait for the callers: undone here, an escaped separator could no longer be told
    // from a real one.
    const std::string bytes =
        IsQuotedPrintable(property) ? DecodeQuotedPrintable(property.value) : property.value;
    return DecodeCharset(bytes, Param(property, "CHARSET"), fileEncoding, property.line);
}

// Splits at each unescaped `separator` and undoes the escapes of each part:
// "\," "\;" "\\" and "\n" (a line break, which import turns into a space).
QStringList SplitUnescaped(const QString& text, QChar separator) {
    QStringList parts;
    QString part;
    // The text a\;b;c split at ';' gives "a;b" and "c"; empty text gives one empty part, so the
    // list is never empty.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && i + 1 < text.size()) {
            // Stepping over the escaped character keeps it from being taken for a separator. An
            // unknown escape keeps its backslash, and so does a backslash at the very end.
            const QChar next = text.at(++i);
            if (next == u'n' || next == u'N')
                part += u'\n';
            else if (next == u',' || next == u';' || next == u'\\' || next == u':')
                part += next;
            else
                part += c, part += next;
            continue;
        }
        if (c == separator) {
            parts.push_back(part);
            part.clear();
            continue;
        }
        part += c;
    }
    parts.push_back(part);
    return parts;
}

QString Unescaped(const QString& text) {
    return SplitUnescaped(text, QChar()).join(QString());
}

// N is family;given;additional;prefix;suffix, each a comma list: written
// as "prefix family given additional suffix", the order of Ф.И.О.
QString NameFromN(const QString& raw) {
    const QStringList parts = SplitUnescaped(raw, u';');
    QStringList words;
    // Doe;John;;Dr.; comes out as Dr. Doe John. Components missing at the end are skipped and
    // empty words dropped, so the join adds no stray spaces.
    for (int index : {3, 0, 1, 2, 4}) {
        if (index >= parts.size()) continue;
        for (const QString& word : SplitUnescaped(parts.at(index), u','))
            if (!word.trimmed().isEmpty()) words.push_back(word.trimmed());
    }
    return words.join(u' ');
}

// What has been read of a card between BEGIN and END. An unset optional means the property has not
// come yet, which Take uses to keep the first of several.
struct Card {
    int line = 0;
    std::optional<QString> fn, n, org;
    QStringList phones;

    ImportedEntry Entry() const {
        QString name;
        // FN wins, then N, then ORG, and a blank one gives way to the next. A card with none of
        // them still gives an entry, with an empty name.
        if (fn && !fn->trimmed().isEmpty())
            name = *fn;
        else if (n && !n->isEmpty())
            name = *n;
        else if (org)
            name = *org;
        return {name, phones};
    }
};

QString PhoneOf(const QString& value) {
    QString phone = Unescaped(value);
    if (phone.startsWith(QStringLiteral("tel:"), Qt::CaseInsensitive)) phone.remove(0, 4);
    return phone;
}

// Holds a card from its BEGIN to its END and hands it on; between cards card_ is empty. Call Take
// or TakeOther for the logical lines in file order, and Finish once after the last.
class CardReader {
public:
    CardReader(Encoding fileEncoding, const std::function<void(const ImportedEntry&)>& take)
        : fileEncoding_(fileEncoding), take_(take) {}

    void Take(const Property& p) {
        // BEGIN with another value falls through: outside a card it is refused, inside one it
        // matches no branch and is ignored.
        if (p.name == "BEGIN" && Upper(Trimmed(p.value)) == "VCARD") {
            if (card_) NotClosed();
            card_ = Card{p.line, {}, {}, {}, {}};
            version21_ = false;
            return;
        }
        if (!card_) {
            throw ImportError(p.line, QStringLiteral("здесь должна начинаться карточка vCard "
                                                     "(BEGIN:VCARD)."));
        }
        if (p.name == "END") {
            take_(card_->Entry());
            ++cards_;
            card_.reset();
        } else if (p.name == "VERSION") {
            version21_ = Trimmed(p.value) == "2.1";
        } else if (p.name == "FN" && !card_->fn) {
            card_->fn = Unescaped(RawText(p, fileEncoding_));
        } else if (p.name == "N" && !card_->n) {
            card_->n = NameFromN(RawText(p, fileEncoding_));
        } else if (p.name == "ORG" && !card_->org) {
            card_->org = SplitUnescaped(RawText(p, fileEncoding_), u';').join(u' ').trimmed();
        } else if (p.name == "TEL") {
            card_->phones.push_back(PhoneOf(RawText(p, fileEncoding_)));
        }
    }

    // A line outside the cards that is not a property: only blank ones may be.
    void TakeOther(std::string_view text, int line) {
        if (card_ || Trimmed(text).empty()) return;
        throw ImportError(line, QStringLiteral("здесь должна начинаться карточка vCard "
                                               "(BEGIN:VCARD)."));
    }

    void Finish() {
        if (card_) NotClosed();
        if (cards_ == 0)
            throw ImportError(1, QStringLiteral("в файле нет ни одной карточки vCard."));
    }

    bool version21() const { return version21_; }

private:
    [[noreturn]] void NotClosed() const {
        throw ImportError(card_->line, QStringLiteral("карточка vCard, начатая в этой строке, не "
                                                      "закончена: нет END:VCARD."));
    }

    Encoding fileEncoding_;
    // A reference, not a copy: the function passed in must outlive the reader.
    const std::function<void(const ImportedEntry&)>& take_;
    std::optional<Card> card_;
    std::size_t cards_ = 0;
    bool version21_ = false;
};

bool HeadIsQuotedPrintable(std::string_view logical) {
    // Needed because base64 data may end in '=' too. With no colon yet, find gives npos and the
    // whole line is searched.
    const std::size_t colon = logical.find(':');
    return Upper(logical.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
}

// The property's name of a line, without its group, upper case; empty
// while the line has neither ';' nor ':' yet.
std::string NameOfLine(std::string_view logical) {
    const std::size_t end = logical.find_first_of(";:");
    if (end == std::string_view::npos) return {};
    const std::string head = Upper(Trimmed(logical.substr(0, end)));
    const std::size_t dot = head.rfind('.');
    return dot == std::string::npos ? head : head.substr(dot + 1);
}

bool IsReadProperty(const std::string& name) {
    // These must stay the names that Take acts on: one missing here would be cut short at the
    // limit without an error.
    return name == "BEGIN" || name == "END" || name == "VERSION" || name == "FN" || name == "N" ||
           name == "ORG" || name == "TEL";
}

// Appends a physical line to the logical one. Beyond the limit a property
// that makes the contacts is refused and any other cut short: its value is
// never read.
void Append(std::string& logical, std::string_view more, int logicalLine) {
    if (logical.size() + more.size() <= kVCardLineLimit) {
        logical += more;
        return;
    }
    // Takes just the bytes that still fit: with room for 10, a 30-byte line gives its first 10.
    // Once full, the line grows no more, however long the folded data is. The inner min keeps the
    // unsigned subtraction from wrapping round.
    logical += more.substr(0, kVCardLineLimit - std::min(logical.size(), kVCardLineLimit));
    if (IsReadProperty(NameOfLine(logical)))
        throw ImportError(logicalLine,
                          QStringLiteral("строка карточки vCard длиннее %1 КБ: файл повреждён.")
                              .arg(static_cast<int>(kVCardLineLimit / 1024)));
}

}  // namespace

bool LooksLikeVCard(std::string_view bytes) {
    if (HasUtf8Bom(bytes)) bytes.remove_prefix(3);
    while (!bytes.empty() && (bytes.front() == ' ' || bytes.front() == '\t' ||
                              bytes.front() == '\r' || bytes.front() == '\n'))
        bytes.remove_prefix(1);
    return StartsWithNoCase(bytes, "BEGIN:VCARD");
}

std::vector<ImportedEntry> ReadVCards(std::string_view bytes, Encoding fileEncoding) {
    std::vector<ImportedEntry> entries;
    ReadVCards(bytes, fileEncoding, [&entries](const ImportedEntry& e) { entries.push_back(e); });
    return entries;
}

// Cards go to take one by one, so those before a bad line have been delivered already when
// ImportError is thrown.
void ReadVCards(std::string_view bytes, Encoding fileEncoding,
                const std::function<void(const ImportedEntry&)>& take) {
    if (HasUtf8Bom(bytes)) bytes.remove_prefix(3);
    CardReader reader(fileEncoding, take);
    std::string logical;
    // 0 means that no logical line is pending; real lines count from 1, also empty ones.
    int logicalLine = 0;
    const auto finishLogical = [&] {
        if (logicalLine == 0) return;
        Property property;
        if (ParseProperty(logical, logicalLine, property))
            reader.Take(property);
        else
            reader.TakeOther(logical, logicalLine);
        logicalLine = 0;
    };
    int line = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view physical = bytes.substr(pos, end - pos);
        pos = end + 1;
        ++line;
        // The CR has to go before the test for a closing '=', which it would hide in a CRLF file.
        if (!physical.empty() && physical.back() == '\r') physical.remove_suffix(1);

        // A quoted-printable value whose line ends in '=' goes on in the next
        // line, whatever that line starts with.
        if (logicalLine != 0 && !logical.empty() && logical.back() == '=' &&
            HeadIsQuotedPrintable(logical)) {
            // The '=' was only a soft break: a line ending in =D0= and the next line =9F join to
            // =D0=9F. This is tested before the folding below, so that a leading space of the next
            // line stays in the value.
            logical.pop_back();
            Append(logical, physical, logicalLine);
            continue;
        }
        if (logicalLine != 0 && !physical.empty() &&
            (physical.front() == ' ' || physical.front() == '\t')) {
            // Later versions add one blank to mark a fold, while in 2.1 the blank is the text's
            // own: FN:Anna and a next line " Lee" give AnnaLee in 3.0 but Anna Lee in 2.1.
            if (!reader.version21()) physical.remove_prefix(1);
            Append(logical, physical, logicalLine);
            continue;
        }
        // A line that continues nothing completes the one before. That one must be taken before
        // the text is cleared, and a VERSION is thereby known before the next line is tested for a
        // fold.
        finishLogical();
        logical.clear();
        logicalLine = line;
        Append(logical, physical, logicalLine);
    }
    // No further line follows to complete the last one, and Finish must see its END.
    finishLogical();
    reader.Finish();
}

}  // namespace interchange
