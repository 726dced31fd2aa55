// The whole source is compiled for AVX2 (the build says so), as XXH3
// chooses its vectors by the compiler's target. It holds nothing but the
// library's functions, all of them static here, and the one below: no
// inline function or template of a header is used, so no AVX2 copy of one
// can stand in for the one the rest of the program runs.
#include "database/store/content_hash_avx2.h"

#if defined(__AVX2__)

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace db::detail {

namespace {

void Feed(void* state, const char* bytes, std::size_t size) {
    XXH3_64bits_update(static_cast<XXH3_state_t*>(state), bytes, size);
}

}  // namespace

ContentFeed Avx2ContentFeed() {
    return &Feed;
}

}  // namespace db::detail

#else

namespace db::detail {

ContentFeed Avx2ContentFeed() {
    return nullptr;
}

}  // namespace db::detail

#endif
