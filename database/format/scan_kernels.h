// The widest vectors the processor has, chosen when the program runs: the
// loops that go over every byte of a file are built for SSE2, AVX2 and
// AVX-512 (each in a file of its own, compiled for that extension alone, so
// the program itself still runs on any x86-64), and for plain bytes on any
// other processor. All of them give the same answers; the plain one is the
// reference the others are tested against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "database/format/contact_index.h"

namespace db::scan {

// A text looked for in the fields of one kind of a file in the written form
// (names on its even lines, phones on its odd ones). The first two bytes are
// tested by their forms (each byte of a case-free text stands for at most
// two); the rest by `lower` when case-free, else byte for byte. The text
// holds no CR, LF or byte 26.
struct LineNeedle {
    const unsigned char* text;   // lower-cased when case-free
    std::size_t size;            // at least 1
    const unsigned char* lower;  // the lower-case table, or null for exact
    unsigned char a0, b0, a1, b1;
    unsigned parity;  // 0 for names, 1 for phones
};

// How far a search in the written form has come: the blocks before `from`
// are checked and searched, `lines` LFs among them; `carryCr` whether the
// byte before `from` is a CR; `skip` while the rest of a line that matched
// is passed over; `ok` false once the bytes broke the form.
struct LineScan {
    std::size_t from = 0;
    std::size_t lines = 0;
    std::uint64_t carryCr = 0;
    bool skip = false;
    bool ok = true;
};

enum class Width { Scalar, Sse2, Avx2, Avx512 };

struct Kernels {
    Width width;
    const char* name;
    // Checks the whole 64-byte blocks of data[checked, end) for the written
    // form (an LF exactly behind each CR, no byte 26), going on while they
    // hold it: `checked` moves past the blocks that do and `lines` counts
    // their LFs. data[checked - 1] is read, so `checked` is at least 1.
    // Returns false at a block that breaks the form, counted or not.
    bool (*checkForm)(const char* data, std::size_t& checked, std::size_t end, std::size_t& lines);
    // How many of the n bytes at p are `byte`.
    std::size_t (*countByte)(const char* p, std::size_t n, char byte);
    // One pass over the 64-byte blocks of data[scan.from, to) that have the
    // needle's size (at least one byte) readable behind them: checks the
    // written form, counts the lines and appends to `found` the number of
    // each contact whose field holds the text, once, passing over the rest
    // of its line. Stops at a block that breaks the form (scan.ok false).
    void (*findInLines)(const char* data, std::size_t to, const LineNeedle& needle, LineScan& scan,
                        std::vector<ContactIndex>& found);
    // The offsets of the CRs among data[from, to), in order, written to
    // `out`; returns how many. `out` has room for every byte there to be a
    // CR, and for 4 more.
    std::size_t (*findCrs)(const char* data, std::size_t from, std::size_t to, std::size_t* out);
};

// Whether this processor (and its system) runs the kernels of `width`.
bool Runs(Width width);
// The kernels of `width`; only for a width that runs.
const Kernels& KernelsOf(Width width);
// The widest that runs, chosen at the first call.
const Kernels& Active();

namespace detail {
const Kernels& ScalarKernels();
const Kernels& Sse2Kernels();
const Kernels& Avx2Kernels();
const Kernels& Avx512Kernels();
}  // namespace detail

}  // namespace db::scan
