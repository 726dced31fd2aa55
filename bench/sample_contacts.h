// Deterministic sample databases for the engine benchmarks: organisations,
// departments and people with Russian names in Windows-1251, and telephone
// numbers in the forms an office directory holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "database/format/contact_list.h"

namespace bench {

// `count` contacts in generation order; the same count and seed give the
// same bytes on every machine.
db::ContactList SampleContacts(std::size_t count, std::uint64_t seed = 1);

// The Windows-1251 bytes of a UTF-8 text, as the tests write theirs (through
// the core's table); a character the code page lacks is refused.
std::string ToWindows1251(std::string_view utf8);

}  // namespace bench
