// Each vector kernel this processor runs gives what the one going byte by
// byte gives: written forms with one byte spoiled at every place, and bytes
// thick with CRs, LFs and bytes 26, at every length around the block sizes.
#include "database/format/scan_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "database/format/byte_scan.h"

namespace {

using db::scan::Kernels;
using db::scan::Width;

// Lists the vector kernels to compare. Runs is asked first, so kernels this processor cannot
// execute are never called. Scalar is left out because it is the reference; on a machine with no
// vector kernel the list is empty and the comparing loops do nothing.
std::vector<const Kernels*> Running() {
    std::vector<const Kernels*> running;
    for (Width width : {Width::Sse2, Width::Avx2, Width::Avx512})
        if (db::scan::Runs(width)) running.push_back(&db::scan::KernelsOf(width));
    return running;
}

struct Checked {
    bool ok;
    std::size_t checked;
    std::size_t lines;
    friend bool operator==(const Checked&, const Checked&) = default;
};

// The position goes in as `from` and the line count as 0, both in variables the kernel can update,
// so one comparison covers verdict, position and lines.
Checked CheckForm(const Kernels& kernels, const std::string& bytes, std::size_t from) {
    Checked c{false, from, 0};
    c.ok = kernels.checkForm(bytes.data(), c.checked, bytes.size(), c.lines);
    // Where the form breaks, how far a kernel got is its own affair.
    if (!c.ok) c.checked = c.lines = 0;
    return c;
}

// Where the CRs of bytes[from, end) stand, as the kernels list them.
std::vector<std::size_t> Crs(const Kernels& kernels, const std::string& bytes, std::size_t from) {
    // One slot for each byte, as all could be CRs, and four to spare: 65 bytes from 64 give 5
    // slots. `from` must not exceed the size, or the unsigned subtraction wraps.
    std::vector<std::size_t> out(bytes.size() - from + 4);
    out.resize(kernels.findCrs(bytes.data(), from, bytes.size(), out.data()));
    return out;
}

std::vector<std::string> Inputs() {
    std::vector<std::string> inputs;
    std::string written;
    // The number in each name is the length so far, so records grow from 15 bytes to 16 and more,
    // and line ends fall at shifting offsets.
    while (written.size() < 1200)
        written += "Name " + std::to_string(written.size()) + "\r\n12-34\r\n";
    for (std::size_t length : {65u, 127u, 128u, 129u, 200u, 640u, 1100u}) {
        const std::string whole = written.substr(0, length);
        inputs.push_back(whole);
        // Steps of 3 go 1, 4, 7 and so on; from length 200 up they reach each offset within a
        // 64-byte block. A spoiler may equal the byte it replaces, as '\n' does at 7, which leaves
        // a valid form in the mix.
        for (std::size_t at = 1; at < length; at += 3)
            for (char spoiler : {'\n', '\r', '\x1A', 'x'}) {
                std::string spoiled = whole;
                spoiled[at] = spoiler;
                inputs.push_back(spoiled);
            }
    }
    // The fixed seed gives the same bytes on each call, so a failure can be repeated.
    std::mt19937 random(5);
    const char alphabet[] = {'\r', '\n', '\x1A', 'a', '\xE0', '\xFF'};
    for (int i = 0; i < 400; ++i) {
        std::string bytes(1 + random() % 700, 'a');
        for (char& c : bytes) c = alphabet[random() % sizeof alphabet];
        inputs.push_back(bytes);
    }
    return inputs;
}

TEST(ScanKernels, AgreeWithTheBytesOneByOne) {
    const Kernels& reference = db::scan::KernelsOf(Width::Scalar);
    const std::vector<const Kernels*> running = Running();
    for (const std::string& bytes : Inputs()) {
        for (const Kernels* kernels : running) {
            SCOPED_TRACE(kernels->name);
            for (std::size_t from : {std::size_t{1}, std::size_t{64}})
                ASSERT_EQ(CheckForm(*kernels, bytes, from), CheckForm(reference, bytes, from))
                    << testing::PrintToString(bytes) << " from " << from;
            for (std::size_t offset : {0u, 1u, 31u})
                for (char byte : {'\n', '\r', '\x1A', 'a'}) {
                    // An offset equal to the size passes and tests an empty range; a larger one
                    // would make the subtraction below wrap.
                    if (offset > bytes.size()) continue;
                    const char* p = bytes.data() + offset;
                    const std::size_t n = bytes.size() - offset;
                    ASSERT_EQ(kernels->countByte(p, n, byte), reference.countByte(p, n, byte))
                        << testing::PrintToString(bytes) << " at " << offset;
                }
            for (std::size_t from : {0u, 1u, 63u, 64u}) {
                if (from > bytes.size()) continue;
                ASSERT_EQ(Crs(*kernels, bytes, from), Crs(reference, bytes, from))
                    << testing::PrintToString(bytes) << " from " << from;
            }
        }
    }
}

// The check fed in pieces gives the same answer with each kernel.
TEST(ScanKernels, WrittenFormCheckAgreesWhateverTheKernels) {
    const Kernels& reference = db::scan::KernelsOf(Width::Scalar);
    for (const std::string& bytes : Inputs())
        for (const Kernels* kernels : Running()) {
            db::scan::WrittenFormCheck mine(*kernels);
            db::scan::WrittenFormCheck theirs(reference);
            // Each `end` is the total length so far, not the size of a piece: 200 bytes are
            // offered as 0, 97 and 194, then Finish gets all 200.
            for (std::size_t end = 0; end < bytes.size(); end += 97) {
                mine.Advance(bytes.data(), end);
                theirs.Advance(bytes.data(), end);
            }
            const bool ok = mine.Finish(bytes.data(), bytes.size());
            ASSERT_EQ(ok, theirs.Finish(bytes.data(), bytes.size())) << kernels->name;
            // Line counts are compared only for accepted input, as in CheckForm.
            if (ok) {
                ASSERT_EQ(mine.lines(), theirs.lines()) << kernels->name;
            }
        }
}

TEST(ScanKernels, TheWidestThatRunsIsChosen) {
    Width widest = Width::Scalar;
    // The order must run from narrow to wide, since the last width that runs wins: with Sse2 and
    // Avx2 but no Avx512, Avx2 is expected.
    for (Width width : {Width::Sse2, Width::Avx2, Width::Avx512})
        if (db::scan::Runs(width)) widest = width;
    EXPECT_EQ(db::scan::Active().width, widest);
}

}  // namespace
