// Contacts of vCard files, as phones and contact programs write them,
// versions 2.1, 3.0 and 4.0: the name from FN (from N when FN is missing
// or empty, family name first as in "Фамилия Имя Отчество"; from ORG when
// there is neither) and every TEL.
//
// Read: folded lines (a line begun with a space or TAB continues the one
// before; 2.1 keeps that space, 3.0 and 4.0 drop it), quoted-printable
// values with their soft line breaks, CHARSET= (2.1), escaped commas,
// semicolons, backslashes and line breaks, groups ("item1.TEL"), and
// "tel:" URIs (4.0). Values without CHARSET are in the file's encoding.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "interchange/contact_conversion.h"
#include "interchange/text_encoding.h"

namespace interchange {

// Whether the bytes start, after a byte-order mark and blank lines, with
// BEGIN:VCARD.
bool LooksLikeVCard(std::string_view bytes);

// A line of a property the contacts are made of (FN, N, ORG, TEL, BEGIN,
// END, VERSION) longer than this, unfolded, is refused; one of any other
// property (a PHOTO, a NOTE) is passed over whatever its length, holding
// no more than this of it.
inline constexpr std::size_t kVCardLineLimit = 64 * 1024;

// One entry per card, in file order, each handed over when its card ends:
// the file is read line by line, holding one line at a time. A card never
// closed, text outside the cards, a CHARSET this program cannot read and a
// line above the limit throw ImportError with the line.
void ReadVCards(std::string_view bytes, Encoding fileEncoding,
                const std::function<void(const ImportedEntry&)>& take);
std::vector<ImportedEntry> ReadVCards(std::string_view bytes, Encoding fileEncoding);

}  // namespace interchange
