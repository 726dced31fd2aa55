// XXH3's feeding of the content hash, 32 bytes at a time, for processors
// with AVX2: twice the speed of SSE2 over a chunk in the cache, which every
// change pays for the whole file it reads.
#pragma once

#include <cstddef>

namespace db::detail {

// Feeds `size` bytes into the XXH3 state at `state`; the state is the same
// as that of the SSE2 code, which finishes it.
using ContentFeed = void (*)(void* state, const char* bytes, std::size_t size);

// The AVX2 feeding, or null where this build has none (not x86). Call it
// only where the processor has AVX2.
ContentFeed Avx2ContentFeed();

}  // namespace db::detail
