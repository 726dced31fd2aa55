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
// on where they were cut. The mixing is that of xxHash64: fast over a whole
// file and well spread, which is all a check against another program's
// change needs; it is no defence against a forger.
class ContentHasher {
public:
    ContentHasher();
    void Feed(std::string_view bytes);
    ContentState Finish() const;

private:
    static constexpr std::size_t kStripe = 32;
    void Stripe(const unsigned char* bytes);

    std::uint64_t lanes_[4];
    unsigned char pending_[kStripe];
    std::size_t pendingSize_ = 0;
    std::uint64_t size_ = 0;
};

ContentState StateOf(std::string_view bytes);

}  // namespace db
