/*
 * Searches a contact file without building records: a contact is two lines, name then phone, so
 * the number of the matching line is enough to identify it. The constructor prepares the text, the
 * two cases of its first bytes and the vector width. Search then reads the file piece by piece and
 * hands what it has to Pass, which turns blocks of 64 bytes into bit masks, checks the line ends
 * on them and confirms candidates with RestMatches. Position, line count, carried CR and skip flag
 * belong to Search and go by reference, so each pass resumes where the last stopped.
 */
#include "bench/same_work_floor.h"

#include <fcntl.h>
#include <immintrin.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

#include "database/format/scan_kernels.h"

namespace bench {

namespace {

// The most one read asks for. It need not be a multiple of the block size in practice, since a
// block cut off by the end of a read waits for the next one.
constexpr std::size_t kChunk = 256 * 1024;

// Lower case in Windows-1251: the capitals 0xC0 to 0xDF lie 0x20 below their small letters, so
// 0xC8 becomes 0xE8, while the pair 0xA8 and 0xB8 lies outside that range and needs its own line.
// Other bytes come back unchanged.
unsigned char Lower(unsigned char b) {
    if (b >= 0xC0 && b <= 0xDF) return static_cast<unsigned char>(b + 0x20);
    if (b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b - 'A' + 'a');
    if (b == 0xA8) return 0xB8;
    return b;
}

// The inverse of Lower over the same letters. The constructor applies it to text already
// lower-cased, to get the second form of each of the first two bytes.
unsigned char Upper(unsigned char b) {
    if (b >= 0xE0) return static_cast<unsigned char>(b - 0x20);
    if (b >= 'a' && b <= 'z') return static_cast<unsigned char>(b - 'a' + 'A');
    if (b == 0xB8) return 0xA8;
    return b;
}

// The masks of one block of 64 bytes: its LFs, its CRs, whether it holds a
// byte 26, and the starts whose first two bytes are the text's.
struct Block {
    // Bit k of each mask stands for byte k of the block, so the lowest set bit is the earliest
    // position.
    std::uint64_t lf, cr, mark, hits;
};

// The first two bytes of the text, each in two forms: a as searched and b in upper case. For
// phones, and for bytes without case, both forms are equal. A name starting with 0xE8 0xE2 gives
// a0 = 0xE8, b0 = 0xC8, a1 = 0xE2, b1 = 0xC2.
struct Needle {
    unsigned char a0, b0, a1, b1;
    std::uint64_t anySecond;  // all ones for a text of one byte
};

// Comparing the block with itself loaded one byte further on tests both bytes of a start at once:
// bit k of hits needs p[k] and p[k + 1] to fit. The second load is why 65 bytes must be readable
// for a block of 64.
__attribute__((target("avx512f,avx512bw"))) inline Block Masks512(const char* p, const Needle& n) {
    const __m512i v = _mm512_loadu_si512(p);
    const __m512i w = _mm512_loadu_si512(p + 1);
    Block b;
    b.lf = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n'));
    b.cr = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\r'));
    b.mark = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(26));
    b.hits = (_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(n.a0))) |
              _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(n.b0)))) &
             (_mm512_cmpeq_epi8_mask(w, _mm512_set1_epi8(static_cast<char>(n.a1))) |
              _mm512_cmpeq_epi8_mask(w, _mm512_set1_epi8(static_cast<char>(n.b1))) | n.anySecond);
    return b;
}

// Joins two 32-byte comparisons into one 64-bit mask. The movemask result is a signed int, so it
// goes through uint32_t first; otherwise a match at byte 31 would sign-extend and set all the
// upper bits.
__attribute__((target("avx2"))) inline std::uint64_t Mask256(const char* p, __m256i byte) {
    const auto lo = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), byte)));
    const auto hi = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), byte)));
    return lo | static_cast<std::uint64_t>(hi) << 32;
}

__attribute__((target("avx2"))) inline Block Masks256(const char* p, const Needle& n) {
    Block b;
    b.lf = Mask256(p, _mm256_set1_epi8('\n'));
    b.cr = Mask256(p, _mm256_set1_epi8('\r'));
    b.mark = Mask256(p, _mm256_set1_epi8(26));
    b.hits = (Mask256(p, _mm256_set1_epi8(static_cast<char>(n.a0))) |
              Mask256(p, _mm256_set1_epi8(static_cast<char>(n.b0)))) &
             (Mask256(p + 1, _mm256_set1_epi8(static_cast<char>(n.a1))) |
              Mask256(p + 1, _mm256_set1_epi8(static_cast<char>(n.b1))) | n.anySecond);
    return b;
}

// The same four masks without vector instructions. At k = 63 it reads p[64], so it has the same
// need of 65 readable bytes.
inline Block MasksBytes(const char* p, const Needle& n) {
    Block b{0, 0, 0, 0};
    for (int k = 0; k < 64; ++k) {
        const auto c = static_cast<unsigned char>(p[k]);
        const auto d = static_cast<unsigned char>(p[k + 1]);
        const std::uint64_t bit = std::uint64_t{1} << k;
        if (c == '\n') b.lf |= bit;
        if (c == '\r') b.cr |= bit;
        if (c == 26) b.mark |= bit;
        if ((c == n.a0 || c == n.b0) && (d == n.a1 || d == n.b1 || n.anySecond != 0)) b.hits |= bit;
    }
    return b;
}

}  // namespace

struct SameWorkFloor::State {
    std::string text;  // lower-cased for names
    bool caseFree;
    unsigned parity;  // the lines of the field searched: even names, odd phones
    Needle needle;
    std::array<unsigned char, 256> lower;
    db::scan::Width width;
    struct Free {
        // Memory from the aligned operator new[] must go back through the aligned operator
        // delete[] with the same alignment, which the default deleter of unique_ptr would not do.
        void operator()(char* p) const { ::operator delete[](p, std::align_val_t{4096}); }
    };
    std::unique_ptr<char[], Free> bytes;
    std::size_t capacity = 0;
    // Ascending and without duplicates, because after a match the remaining hits of that line are
    // dropped.
    std::vector<db::ContactIndex> found;

    // Starts at index 2 because the masks have already compared the first two bytes; a text of one
    // or two bytes therefore matches at once. Only the file's byte is folded here, as the text was
    // folded in the constructor.
    bool RestMatches(const unsigned char* q) const {
        for (std::size_t k = 2; k < text.size(); ++k)
            if ((caseFree ? lower[q[k]] : q[k]) != static_cast<unsigned char>(text[k]))
                return false;
        return true;
    }

    // The pass over the blocks of data[from, to), every block with 65 bytes
    // readable; `lines` and `carryCr` go on from block to block, and `skip`
    // is set while the rest of a matched line is passed over. Written once,
    // compiled for each width so that the masks and the population counts
    // are instructions in line, not calls.
#define PHONEBOOK_FLOOR_BLOCKS(NAME, TARGET, MASKS)                                              \
    TARGET bool NAME(const char* data, std::size_t& from, std::size_t to, std::size_t& lines,    \
                     std::uint64_t& carryCr, bool& skip) {                                       \
        const auto* u = reinterpret_cast<const unsigned char*>(data);                            \
        for (; from + 65 <= to; from += 64) {                                                    \
            const Block b = MASKS(data + from, needle);                                          \
            const std::uint64_t afterCr = b.cr << 1 | carryCr;                                   \
            if ((b.lf ^ afterCr) != 0 || b.mark != 0) return false;                              \
            carryCr = b.cr >> 63;                                                                \
            std::uint64_t hits = b.hits;                                                         \
            if (skip) {                                                                          \
                if (b.lf == 0) {                                                                 \
                    hits = 0;                                                                    \
                } else {                                                                         \
                    hits &= ~((b.lf & (0 - b.lf)) * 2 - 1);                                      \
                    skip = false;                                                                \
                }                                                                                \
            }                                                                                    \
            while (hits != 0) {                                                                  \
                const unsigned k = static_cast<unsigned>(__builtin_ctzll(hits));                 \
                const std::uint64_t below = (std::uint64_t{2} << k) - 1;                         \
                const std::size_t line =                                                         \
                    lines + static_cast<std::size_t>(__builtin_popcountll(b.lf & (below >> 1))); \
                if ((line & 1) == parity && RestMatches(u + from + k)) {                         \
                    found.push_back(static_cast<db::ContactIndex>(line / 2));                    \
                    const std::uint64_t later = b.lf & ~below;                                   \
                    if (later == 0) {                                                            \
                        skip = true;                                                             \
                        break;                                                                   \
                    }                                                                            \
                    hits &= ~((later & (0 - later)) * 2 - 1);                                    \
                    continue;                                                                    \
                }                                                                                \
                hits &= hits - 1;                                                                \
            }                                                                                    \
            lines += static_cast<std::size_t>(__builtin_popcountll(b.lf));                       \
        }                                                                                        \
        return true;                                                                             \
    }
    PHONEBOOK_FLOOR_BLOCKS(Blocks512, __attribute__((target("avx512f,avx512bw,popcnt,bmi"))),
                           Masks512)
    PHONEBOOK_FLOOR_BLOCKS(Blocks256, __attribute__((target("avx2,popcnt,bmi"))), Masks256)
    PHONEBOOK_FLOOR_BLOCKS(BlocksOfBytes, , MasksBytes)
#undef PHONEBOOK_FLOOR_BLOCKS

    bool Pass(const char* data, std::size_t& from, std::size_t to, std::size_t& lines,
              std::uint64_t& carryCr, bool& skip) {
        // The vector variants may run only on a processor that has their instructions, so `width`
        // must come from the check in the constructor.
        switch (width) {
            case db::scan::Width::Avx512:
                return Blocks512(data, from, to, lines, carryCr, skip);
            case db::scan::Width::Avx2:
                return Blocks256(data, from, to, lines, carryCr, skip);
            default:
                return BlocksOfBytes(data, from, to, lines, carryCr, skip);
        }
    }
};

SameWorkFloor::SameWorkFloor(std::string_view text, Field field, bool narrower)
    : state_(new State) {
    State& s = *state_;
    s.caseFree = field == Field::Name;
    s.parity = field == Field::Name ? 0 : 1;
    for (int b = 0; b < 256; ++b)
        s.lower[static_cast<std::size_t>(b)] = Lower(static_cast<unsigned char>(b));
    for (char c : text)
        s.text.push_back(static_cast<char>(s.caseFree ? Lower(static_cast<unsigned char>(c))
                                                      : static_cast<unsigned char>(c)));
    // Has to come before the next lines, which read the first byte of the text.
    if (s.text.empty()) throw std::invalid_argument("the floor takes a text");
    const auto t0 = static_cast<unsigned char>(s.text[0]);
    // A text of one byte has no second byte; its first stands in only to fill the field, since
    // anySecond then lets every following byte pass.
    const auto t1 = static_cast<unsigned char>(s.text.size() > 1 ? s.text[1] : s.text[0]);
    const std::uint64_t anySecond = s.text.size() > 1 ? 0 : ~std::uint64_t{0};
    s.needle = s.caseFree ? Needle{t0, Upper(t0), t1, Upper(t1), anySecond}
                          : Needle{t0, t0, t1, t1, anySecond};
    // Takes the widest set that Runs accepts, with AVX-512 left out when `narrower` is set, and
    // falls back to the byte loop when neither vector set is accepted.
    s.width = db::scan::Runs(db::scan::Width::Avx512) && !narrower ? db::scan::Width::Avx512
              : db::scan::Runs(db::scan::Width::Avx2)              ? db::scan::Width::Avx2
                                                                   : db::scan::Width::Scalar;
}

// Defined here because unique_ptr needs the complete State to destroy it, and the header only
// declares that type.
SameWorkFloor::~SameWorkFloor() = default;

const char* SameWorkFloor::Width() const {
    switch (state_->width) {
        case db::scan::Width::Avx512:
            return "AVX-512";
        case db::scan::Width::Avx2:
            return "AVX2";
        default:
            return "bytes";
    }
}

// The returned reference is to the vector kept in State, so the next call on the same object
// overwrites the result. An empty file passes every check and gives no matches.
const std::vector<db::ContactIndex>& SameWorkFloor::Search(const std::string& path) {
    State& s = *state_;
    s.found.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) throw std::runtime_error("cannot open " + path);
    const auto size = static_cast<std::size_t>(info.st_size);
    // The 64 bytes beyond the file are room for the padding of the last block. The buffer only
    // grows, and its old contents need not be kept because each call reads the file from the
    // start.
    if (size + 64 > s.capacity) {
        s.bytes.reset(static_cast<char*>(::operator new[](size + 64, std::align_val_t{4096})));
        s.capacity = size + 64;
    }
    char* const data = s.bytes.get();
    std::size_t filled = 0, from = 0, lines = 0;
    std::uint64_t carryCr = 0;
    bool skip = false;
    bool ok = true;
    while (filled < size) {
        const ssize_t n = read(fd, data + filled, std::min(kChunk, size - filled));
        // Reading nothing before `size` is reached, as when the file has been shortened since
        // fstat, is an error too; otherwise the loop would never end.
        if (n <= 0) {
            close(fd);
            throw std::runtime_error("cannot read " + path);
        }
        filled += static_cast<std::size_t>(n);
        // Once the form is broken no later piece is scanned, but the rest of the file is still
        // read.
        if (ok) ok = s.Pass(data, from, filled, lines, carryCr, skip);
    }
    close(fd);
    // The last bytes, one block padded with a byte that is none of the
    // text's and ends no line.
    if (ok && from < size) {
        std::memset(data + size, 0, 64);
        std::uint64_t dummy = carryCr;
        // As from < size, from + 65 stays within the padded buffer and the pass takes exactly one
        // block. With size = 100 the loop stops at from = 64, and the end is 129 of 164 bytes. The
        // separate test of the last byte catches a file that stops without a line end.
        const std::size_t end = from + 65 <= size + 64 ? from + 65 : size + 64;
        ok = s.Pass(data, from, end, lines, dummy, skip) && data[size - 1] == '\n';
        (void)dummy;
    } else if (ok && size != 0) {
        ok = data[size - 1] == '\n';
    }
    // An odd number of lines leaves a name without its phone. Matches from earlier blocks are
    // dropped as well, so a caller never sees a partial result.
    if (!ok || lines % 2 != 0) s.found.clear();
    return s.found;
}

}  // namespace bench
