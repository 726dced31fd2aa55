#include "database/store/content_hash.h"

#include <new>

// The library is compiled into this source alone, header only: the Windows
// build then needs no library of it, and no call leaves this file.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace db {

namespace {

static_assert(sizeof(XXH3_state_t) == 576 && alignof(XXH3_state_t) <= 64,
              "ContentHasher's room for the state no longer fits the library's");

XXH3_state_t* State(unsigned char* room) {
    return std::launder(reinterpret_cast<XXH3_state_t*>(room));
}

const XXH3_state_t* State(const unsigned char* room) {
    return std::launder(reinterpret_cast<const XXH3_state_t*>(room));
}

}  // namespace

// The state is a plain structure that the library copies byte for byte
// itself, and reset with the default secret it points nowhere outside
// itself: a hasher copied holds a state of its own.
ContentHasher::ContentHasher() {
    XXH3_64bits_reset(new (state_) XXH3_state_t);
}

void ContentHasher::Feed(std::string_view bytes) {
    size_ += bytes.size();
    XXH3_64bits_update(State(state_), bytes.data(), bytes.size());
}

ContentState ContentHasher::Finish() const {
    return {size_, XXH3_64bits_digest(State(state_))};
}

ContentState StateOf(std::string_view bytes) {
    return {bytes.size(), XXH3_64bits(bytes.data(), bytes.size())};
}

}  // namespace db
