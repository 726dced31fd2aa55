// The size and a 64-bit hash of a file's whole content: what the change
// history compares to tell whether a file still holds exactly the content a
// change left, without keeping a copy of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace db {

struct ContentState {
    std::uint64_t size = 0;
    std::uint64_t hash = 0;

    friend bool operator==(const ContentState&, const ContentState&) = default;
};

// Hashes content fed in pieces; the result depends on the bytes alone, not
// on where they were cut. The hash is XXH3's, 64 bits, from the xxHash
// library: it runs at the speed the memory gives the bytes, which matters
// as every change hashes the whole file it reads, and it is well spread,
// which is all a check against another program's change needs; it is no
// defence against a forger. The hash is only ever compared within one run.
class ContentHasher {
public:
    ContentHasher();
    void Feed(std::string_view bytes);
    // Leaves the hasher as it was: it may be fed more and finished again.
    ContentState Finish() const;

private:
    // XXH3's streaming state lies here, in place: a hasher is made for
    // each change, and a heap block each time would cost more than the
    // state's reset. Its size and alignment are checked where the library
    // is included, so that only that source needs the library's header.
    static constexpr std::size_t kStateSize = 576;
    alignas(64) unsigned char state_[kStateSize];
    std::uint64_t size_ = 0;
};

ContentState StateOf(std::string_view bytes);

}  // namespace db
