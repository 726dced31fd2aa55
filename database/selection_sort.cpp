#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "database/sort.h"

// The order is that of a plain selection sort (for each position in turn the
// first position of the smallest remaining name is exchanged with it), which
// is not stable: users' files have always been sorted this way, so equal
// names must come out in exactly the order that sort gives. A plain
// selection sort costs n^2/2 comparisons, hours for a million contacts; a
// tournament tree over the positions finds the same first smallest position
// in log n comparisons per step.

namespace db {

namespace {

constexpr std::size_t kRemoved = std::numeric_limits<std::size_t>::max();

// The first eight bytes of a name, big-endian and zero-padded, so that most
// comparisons are one integer comparison that agrees with the byte order.
std::uint64_t PrefixKey(std::string_view name) {
    std::uint64_t key = 0;
    for (std::size_t k = 0; k < 8; ++k) {
        key <<= 8;
        if (k < name.size()) key |= static_cast<unsigned char>(name[k]);
    }
    return key;
}

// Exact comparison: unsigned bytes in turn, a beginning before the whole.
bool NameLess(std::string_view a, std::string_view b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    if (common != 0) {
        const int c = std::memcmp(a.data(), b.data(), common);
        if (c != 0) return c < 0;
    }
    return a.size() < b.size();
}

class Tournament {
public:
    explicit Tournament(const ContactList& contacts) : names_(contacts.size()) {
        const std::size_t n = contacts.size();
        order_.resize(n);
        keys_.resize(n);
        for (std::size_t p = 0; p < n; ++p) {
            names_[p] = contacts.name(p);
            order_[p] = p;
            keys_[p] = PrefixKey(names_[p]);
        }
        leaves_ = 1;
        while (leaves_ < n) leaves_ *= 2;
        tree_.assign(2 * leaves_, kRemoved);
        for (std::size_t p = 0; p < n; ++p) tree_[leaves_ + p] = p;
        for (std::size_t node = leaves_ - 1; node >= 1; --node) Recompute(node);
    }

    // Contact (index into the original list) at each position after sorting.
    std::vector<std::size_t> Sort() {
        const std::size_t n = order_.size();
        for (std::size_t i = 0; i + 1 < n; ++i) {
            // Positions before i are removed, so the root is the first
            // position of the smallest name among i..n-1.
            const std::size_t m = tree_[1];
            Remove(i);
            if (m != i) {
                std::swap(order_[i], order_[m]);
                std::swap(keys_[i], keys_[m]);
                Changed(m);
            }
        }
        return std::move(order_);
    }

private:
    bool Less(std::size_t a, std::size_t b) const {
        if (keys_[a] != keys_[b]) return keys_[a] < keys_[b];
        return NameLess(names_[order_[a]], names_[order_[b]]);
    }

    // The left child holds the lower positions, so it wins ties: that keeps
    // the first position of equal smallest names.
    void Recompute(std::size_t node) {
        const std::size_t left = tree_[2 * node];
        const std::size_t right = tree_[2 * node + 1];
        if (left == kRemoved)
            tree_[node] = right;
        else if (right == kRemoved)
            tree_[node] = left;
        else
            tree_[node] = Less(right, left) ? right : left;
    }

    void Remove(std::size_t position) {
        tree_[leaves_ + position] = kRemoved;
        Changed(position);
    }

    void Changed(std::size_t position) {
        for (std::size_t node = (leaves_ + position) / 2; node >= 1; node /= 2) Recompute(node);
    }

    std::vector<std::string_view> names_;  // by original index
    std::vector<std::size_t> order_;       // original index at each position
    std::vector<std::uint64_t> keys_;      // prefix key at each position
    std::vector<std::size_t> tree_;        // winning position of each node
    std::size_t leaves_ = 1;
};

}  // namespace

void SelectionSortByName(ContactList& contacts) {
    const std::size_t n = contacts.size();
    // A list in ascending order is left as it is by selection sort (the
    // first smallest remaining name is always at the current position), so
    // one pass of n comparisons settles the common case of a sorted file.
    bool sorted = true;
    for (std::size_t p = 1; p < n && sorted; ++p)
        sorted = !NameLess(contacts.name(p), contacts.name(p - 1));
    if (sorted) return;

    std::vector<std::size_t> order = Tournament(contacts).Sort();
    contacts.reorder(order);
}

}  // namespace db
