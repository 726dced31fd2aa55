#include "database/store/content_hash.h"

#include <new>

#include "database/format/scan_kernels.h"
#include "database/store/content_hash_avx2.h"

// The library is compiled header only, here for the processor every x86-64
// has (SSE2), and in content_hash_avx2.cpp for AVX2: the Windows build then
// needs no library of it.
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

void Sse2Feed(void* state, const char* bytes, std::size_t size) {
    XXH3_64bits_update(static_cast<XXH3_state_t*>(state), bytes, size);
}

// The long work is the feeding, chosen once for the processor. The state
// and the hash are the same whichever feeds: the digest, a few stripes at
// most, is the SSE2 code's.
detail::ContentFeed ActiveFeed() {
    static const detail::ContentFeed feed = [] {
        const detail::ContentFeed avx2 = detail::Avx2ContentFeed();
        return avx2 != nullptr && scan::Runs(scan::Width::Avx2) ? avx2 : &Sse2Feed;
    }();
    return feed;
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
    ActiveFeed()(State(state_), bytes.data(), bytes.size());
}

ContentState ContentHasher::Finish() const {
    return {size_, XXH3_64bits_digest(State(state_))};
}

ContentState StateOf(std::string_view bytes) {
    ContentHasher hasher;
    hasher.Feed(bytes);
    return hasher.Finish();
}

}  // namespace db
