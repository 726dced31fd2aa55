// What a change of the database did, and which contact the window shows
// then: the one answer of every change of the directory (an addition, a
// deletion, a replacement, an import, the sort, undo and redo).
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>

namespace db {

struct ChangeResult {
    enum class Outcome {
        // Written; the directory's contacts are those written.
        Done,
        // There was nothing to do (no step to take, nothing left to add):
        // the file stays as it is.
        Nothing,
        // The file no longer holds what the change expects (another program
        // changed it): nothing is written, the contacts are the file as read.
        Refused,
    };
    Outcome outcome = Outcome::Done;
    // Once done, the position in the directory's contacts of the contact to
    // show: the one added or put in place, or the first one that an undo or
    // redo changed (the number of contacts when it changed the end). None
    // when the change names no contact (a deletion, the sort, an import).
    std::optional<std::size_t> shown;
    // The contacts an addition or an import put in.
    std::size_t added = 0;

    bool done() const { return outcome == Outcome::Done; }

    static ChangeResult Made(std::optional<std::size_t> shown = std::nullopt,
                             std::size_t added = 0) {
        return {Outcome::Done, shown, added};
    }
    static ChangeResult NothingToDo() { return {Outcome::Nothing, std::nullopt, 0}; }
    static ChangeResult Refusal() { return {Outcome::Refused, std::nullopt, 0}; }
};

// A field to be written holds a CR, an LF or a byte 26: written raw, it
// would read back as other contacts. Refused before the file is touched.
class FieldRefused : public std::invalid_argument {
public:
    FieldRefused();
};

}  // namespace db
