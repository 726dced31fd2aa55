// The number of a contact in its list, as the searches hand the contacts
// they find to the window. 32 bits, not a machine word: a broad key at a
// million contacts finds more than half of them, and the indices it keeps
// are the one part of the memory that grows with the matches (4 bytes a
// match rather than 8). A list must then hold at most kMaxContacts
// contacts; reading refuses a file with more (ContactCountFits), so that
// no index wraps.
#pragma once

#include <cstdint>
#include <limits>

#include "database/platform/io_error.h"

namespace db {

using ContactIndex = std::uint32_t;

inline constexpr std::uint64_t kMaxContacts = std::numeric_limits<ContactIndex>::max();

// Whether a list of `contacts` contacts can be numbered by ContactIndex.
constexpr bool ContactCountFits(std::uint64_t contacts) {
    return contacts <= kMaxContacts;
}

// A database file holds more contacts than a list can number: the system's
// "file too large", with an explanation of its own in the window.
class TooManyContacts : public IoError {
public:
    TooManyContacts() : IoError(kFileTooLarge) {}
};

}  // namespace db
