#include "database/format/selection_sort.h"

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "database/format/name_order.h"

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

class Tournament {
public:
    // Positions before `first` are already in their final places.
    Tournament(const ContactList& contacts, std::size_t first) : names_(contacts.size()) {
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
        tree_.assign(2 * leaves_, Node{0, kRemoved});
        for (std::size_t p = first; p < n; ++p) tree_[leaves_ + p] = Node{keys_[p], p};
        for (std::size_t node = leaves_ - 1; node >= 1; --node) Recompute(node);
        first_ = first;
    }

    // Contact (index into the original list) at each position after sorting.
    std::vector<std::size_t> Sort() {
        const std::size_t n = order_.size();
        for (std::size_t i = first_; i + 1 < n; ++i) {
            // Positions before i are removed, so the root is the first
            // position of the smallest name among i..n-1.
            const std::size_t m = tree_[1].position;
            tree_[leaves_ + i] = Node{0, kRemoved};
            if (m == i) {
                Update(i, i);
            } else {
                std::swap(order_[i], order_[m]);
                std::swap(keys_[i], keys_[m]);
                tree_[leaves_ + m].key = keys_[m];
                Update(i, m);
            }
        }
        return std::move(order_);
    }

private:
    // A winner with its prefix key beside it, so that climbing the tree
    // mostly compares what is already in hand.
    struct Node {
        std::uint64_t key;
        std::size_t position;
    };

    // The left child holds the lower positions, so it wins ties: that keeps
    // the first position of equal smallest names.
    void Recompute(std::size_t node) {
        const Node& left = tree_[2 * node];
        const Node& right = tree_[2 * node + 1];
        bool rightWins;
        if (left.position == kRemoved)
            rightWins = true;
        else if (right.position == kRemoved)
            rightWins = false;
        else if (left.key != right.key)
            rightWins = right.key < left.key;
        else
            rightWins = NameLess(names_[order_[right.position]], names_[order_[left.position]]);
        tree_[node] = rightWins ? right : left;
    }

    // Recomputes the nodes above two changed leaves, level by level.
    void Update(std::size_t a, std::size_t b) {
        std::size_t x = (leaves_ + a) / 2;
        std::size_t y = (leaves_ + b) / 2;
        for (; x >= 1; x /= 2, y /= 2) {
            Recompute(x);
            if (y != x) Recompute(y);
        }
    }

    std::vector<std::string_view> names_;  // by original index
    std::vector<std::size_t> order_;       // original index at each position
    std::vector<std::uint64_t> keys_;      // prefix key at each position
    std::vector<Node> tree_;               // winner of each node
    std::size_t leaves_ = 1;
    std::size_t first_ = 0;
};

// The usual list: a sorted file, perhaps with one contact behind it, as an
// addition leaves it. One pass over the neighbours tells whether all names
// but the last are in order and which neighbours are equal; the last name's
// place is then found by halving. The selection sort moves nothing before
// that place: each name there is no greater than every one after it. From
// there on it exchanges the name at each position with the one at the end,
// except where the name at the end equals it: that name was the previous
// position's, so the neighbours' equality says so without comparing again.
// Returns false, having changed nothing, when the names before the last
// are not in order.
//
// What moves out of order: the last contact, and at each exchange the
// first contact of the names equal to one another that stand before it,
// which goes behind them. A name alone in its group just moves up by one,
// in order with the rest.
bool SortedButTheLast(ContactList& contacts, std::vector<std::size_t>* moved) {
    const std::size_t n = contacts.size();
    const std::size_t last = n - 1;
    // Making the records may have compared the neighbours already.
    const ContactList::NameOrder& seen = contacts.NamesSeen();
    std::vector<char> compared;
    const std::vector<char>& equalToNext = seen.counted >= last ? seen.equalToNext : compared;
    if (seen.counted >= last) {
        if (seen.inOrder < last) return false;
    } else {
        compared.resize(last);
        for (std::size_t p = 0; p + 1 < last; ++p) {
            const int c = CompareNames(contacts.name(p), contacts.name(p + 1));
            if (c > 0) return false;
            compared[p] = c == 0;
        }
    }
    const std::string_view end = contacts.name(last);
    if (!NameLess(end, contacts.name(last - 1))) return true;
    // The first position whose name is greater than the last one.
    std::size_t first = 0;
    std::size_t stop = last;
    while (first < stop) {
        const std::size_t middle = first + (stop - first) / 2;
        if (NameLess(end, contacts.name(middle)))
            stop = middle;
        else
            first = middle + 1;
    }
    if (moved != nullptr) moved->push_back(first);
    // The names equal to one another that begin at `group`, whose first
    // contact waits at the end.
    std::size_t group = first;
    contacts.SwapWithLastFrom(first, [&](std::size_t p) {
        if (equalToNext[p - 1]) return false;
        if (moved != nullptr && p - group > 1) moved->push_back(p);
        group = p;
        return true;
    });
    if (moved != nullptr && last - group > 1) moved->push_back(last);
    return true;
}

// Whether the names from `first` to the one before the last are in order,
// as an addition leaves a sorted file with one contact behind it.
bool SortedUpToTheLast(const ContactList& contacts, std::size_t first) {
    const std::size_t n = contacts.size();
    for (std::size_t p = first; p + 2 < n; ++p)
        if (NameLess(contacts.name(p + 1), contacts.name(p))) return false;
    return true;
}

// Selection sort over a run in order with one name behind it: at each
// position the smallest of the rest is either the run's next name, which
// stands first, or the name at the end when that is smaller; then the two
// change places and the run behind stays in order. One pass, where the
// tree would take n log n.
void SortTheLastIn(ContactList& contacts, std::size_t first) {
    const std::size_t last = contacts.size() - 1;
    for (std::size_t p = first; p < last; ++p)
        if (NameLess(contacts.name(last), contacts.name(p))) contacts.swap(p, last);
}

}  // namespace

bool SelectionSortByName(ContactList& contacts, std::vector<std::size_t>* moved) {
    if (moved != nullptr) moved->clear();
    const std::size_t n = contacts.size();
    if (n < 2) return true;
    contacts.ExpectSortByName();
    if (SortedButTheLast(contacts, moved)) return true;
    // Selection sort moves nothing while the name at the current position
    // is no greater than every name after it (it is then the first smallest).
    // One pass from the end finds how far that holds: a sorted file, the
    // usual case, is settled there, and a file with one contact appended is
    // sorted by the tree from that contact's place on.
    std::vector<bool> smallestOfRest(n);
    std::string_view smallest = contacts.name(n - 1);
    smallestOfRest[n - 1] = true;
    for (std::size_t p = n - 1; p-- > 0;) {
        const std::string_view name = contacts.name(p);
        smallestOfRest[p] = !NameLess(smallest, name);
        if (smallestOfRest[p]) smallest = name;
    }
    std::size_t first = 0;
    while (first < n && smallestOfRest[first]) ++first;
    if (first + 1 >= n) return false;
    if (SortedUpToTheLast(contacts, first)) {
        SortTheLastIn(contacts, first);
        return false;
    }

    std::vector<std::size_t> order = Tournament(contacts, first).Sort();
    contacts.reorder(order);
    return false;
}

}  // namespace db
