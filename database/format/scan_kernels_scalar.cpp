// The kernels one byte at a time: for processors without vectors we know,
// and the reference the vector kernels are tested against.
#include "database/format/scan_find_in_lines.h"
#include "database/format/scan_kernels.h"

namespace db::scan::detail {

namespace {

// Does one byte at a time what the vector kernels do with registers, and offers it as one table
// through ScalarKernels. CheckForm works in whole blocks of 64 and moves `checked` and `lines` on
// only after a block passes. MasksOfBytes gives the four 64-bit masks of a block, and the macro
// builds FindInLines on it with CountBits.
constexpr char kLf = '\n';
constexpr char kCr = '\r';
constexpr char kEndMark = 26;

bool CheckForm(const char* data, std::size_t& checked, std::size_t end, std::size_t& lines) {
    for (; checked + 64 <= end; checked += 64) {
        std::size_t blockLines = 0;
        for (std::size_t k = checked; k < checked + 64; ++k) {
            const char c = data[k];
            // data[k - 1] is read, so `checked` must start at 1 or more. The two tests must agree:
            // an LF needs a CR before it, and a CR needs an LF after it.
            if ((c == kLf) != (data[k - 1] == kCr) || c == kEndMark) return false;
            if (c == kLf) ++blockLines;
        }
        lines += blockLines;
    }
    return true;
}

std::size_t CountByte(const char* p, std::size_t n, char byte) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) count += p[i] == byte ? 1 : 0;
    return count;
}

std::size_t FindCrs(const char* data, std::size_t from, std::size_t to, std::size_t* out) {
    std::size_t n = 0;
    for (std::size_t i = from; i < to; ++i)
        if (data[i] == kCr) out[n++] = i;
    return n;
}

// Byte by byte, the reference of the vector kernels.
LineBlock MasksOfBytes(const char* p, const LineNeedle& n) {
    LineBlock b{0, 0, 0, 0};
    for (int k = 0; k < 64; ++k) {
        const auto c = static_cast<unsigned char>(p[k]);
        // At k = 63 this reads p[64], one byte past the block, even for a one-byte text.
        const auto d = static_cast<unsigned char>(p[k + 1]);
        const std::uint64_t bit = std::uint64_t{1} << k;
        if (c == kLf) b.lf |= bit;
        if (c == kCr) b.cr |= bit;
        if (c == kEndMark) b.mark |= bit;
        if ((c == n.a0 || c == n.b0) && (n.size == 1 || d == n.a1 || d == n.b1)) b.hits |= bit;
    }
    return b;
}

PHONEBOOK_FIND_IN_LINES(FindInLines, , MasksOfBytes, CountBits)

}  // namespace

const Kernels& ScalarKernels() {
    static constexpr Kernels kernels{Width::Scalar, "bytes",     CheckForm,
                                     CountByte,     FindInLines, FindCrs};
    return kernels;
}

}  // namespace db::scan::detail
