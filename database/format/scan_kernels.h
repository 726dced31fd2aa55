// The widest vectors the processor has, chosen when the program runs: the
// loops that go over every byte of a file are built for SSE2, AVX2 and
// AVX-512 (each in a file of its own, compiled for that extension alone, so
// the program itself still runs on any x86-64), and for plain bytes on any
// other processor. All of them give the same answers; the plain one is the
// reference the others are tested against.
#pragma once

#include <cstddef>

namespace db::scan {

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
