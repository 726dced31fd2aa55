// The least a key press in the search box can cost for the work it does:
// the file read in chunks of 256 KB into a buffer kept between presses, and
// while each chunk is still in the cache, one pass over its bytes with the
// widest vectors the processor has that checks the written form, counts
// the lines and finds the text (case-free for names, exactly for phones) in
// the field searched, giving the same contact numbers as the search. After
// a match the rest of its line is skipped. No list, no records.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/format/contact_index.h"

namespace bench {

class SameWorkFloor {
public:
    enum class Field { Name, Phone };
    // With the widest vectors, or with AVX2 at most when `narrower`.
    SameWorkFloor(std::string_view text, Field field, bool narrower = false);
    ~SameWorkFloor();

    // The contacts whose field holds the text; empty when the file is not in
    // the written form (the product then parses it, which no floor covers).
    const std::vector<db::ContactIndex>& Search(const std::string& path);
    // The vectors used: "AVX-512", "AVX2" or "SSE2".
    const char* Width() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace bench
