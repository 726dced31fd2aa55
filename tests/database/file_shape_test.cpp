// The form of a database file on the disk, and bringing it into the written
// form.
#include "database/store/file_shape.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "database/format/selection_sort.h"
#include "database/store/database_io.h"
#include "tests/database/file_test_support.h"

namespace filetest {
namespace {

// Writes small database files byte by byte, reads their shape back and compares it with counts
// worked out by hand. One table of cases drives two parameterized tests: the first checks the
// report itself, the second sorts the same bytes and checks that the result has the written form.
// Separate tests cover a line end at a reading boundary, the change time and the error codes. Each
// row pairs the bytes with the expected report, so a new row runs through both parameterized
// tests.
struct FormCase {
    const char* what;
    std::string bytes;
    std::size_t contacts;
    // Counted over the whole file, also behind an end mark: "mark and more behind it" has 4 CR LF
    // but only 1 contact.
    std::uint64_t crLf, lf, strayCr, marks;
    // Only a mark at the start of a line ends the data; in "A\x1Ax" it is counted in marks but
    // endsAtMark stays false.
    bool endsAtMark, unended, phoneMissing;
    // Counts neighbours in falling order, not contacts to be moved: C, A, B, A falls at C-A and at
    // B-A, which gives 2.
    std::size_t outOfOrder;
    bool written;
};

// Windows-1251: Я is 0xDF, а is 0xE0, Ё is 0xA8; capitals before small
// letters, as the sort orders them.
const FormCase kCases[] = {
    {"written", "A\r\n1\r\nB\r\n2\r\n", 2, 4, 0, 0, 0, false, false, false, 0, true},
    {"empty", "", 0, 0, 0, 0, 0, false, false, false, 0, true},
    {"empty fields", "\r\n\r\n", 1, 2, 0, 0, 0, false, false, false, 0, true},
    {"equal names keep any order", "A\r\n2\r\nA\r\n1\r\n", 2, 4, 0, 0, 0, false, false, false, 0,
     true},
    {"Cyrillic in byte order", "\xA8\r\n1\r\n\xDF\r\n2\r\n\xE0\r\n3\r\n", 3, 6, 0, 0, 0, false,
     false, false, 0, true},
    {"small letter before capital", "\xE0\r\n1\r\n\xDF\r\n2\r\n", 2, 4, 0, 0, 0, false, false,
     false, 1, false},
    {"two out of order", "C\r\n1\r\nA\r\n2\r\nB\r\n3\r\nA\r\n4\r\n", 4, 8, 0, 0, 0, false, false,
     false, 2, false},
    {"LF alone", "A\n1\nB\n2\n", 2, 0, 4, 0, 0, false, false, false, 0, false},
    {"mixed line ends", "A\r\n1\nB\r\n2\n", 2, 2, 2, 0, 0, false, false, false, 0, false},
    {"CR alone: one contact", "A\r1\rB\r2\r", 1, 0, 0, 4, 0, false, true, true, 0, false},
    {"CR inside a line", "A\rB\r\n1\r\n", 1, 2, 0, 1, 0, false, false, false, 0, false},
    {"mark after the last line", "A\r\n1\r\n\x1A", 1, 2, 0, 0, 1, true, false, false, 0, false},
    {"mark and more behind it",
     "A\r\n1\r\n\x1A"
     "B\r\n2\r\n",
     1, 4, 0, 0, 1, true, false, false, 0, false},
    {"mark inside a line", "A\x1Ax\r\n1\r\n", 1, 2, 0, 0, 1, false, false, false, 0, false},
    {"no line end at the end", "A\r\n1", 1, 1, 0, 0, 0, false, true, false, 0, false},
    {"odd number of lines", "A\r\n1\r\nB\r\n", 2, 3, 0, 0, 0, false, false, true, 0, false},
};

class FileShapeTest : public ::testing::TestWithParam<FormCase> {
protected:
    // The fixture is built anew for every case, so no case sees the base.dat of another.
    TempDir dir_;
};

TEST_P(FileShapeTest, ReportsTheFileAsItIs) {
    const FormCase& c = GetParam();
    const std::string path = dir_.path("base.dat");
    WriteBytes(path, c.bytes);
    const db::FileShape form = db::ReadFileShape(Bound(path));
    EXPECT_EQ(form.size, c.bytes.size());
    EXPECT_EQ(form.contacts, c.contacts);
    // The shape and the contact reader must agree on where the data ends and on a last name
    // without a phone.
    EXPECT_EQ(form.contacts, db::ReadAllContacts(path).size());
    EXPECT_EQ(form.crLfEnds, c.crLf);
    EXPECT_EQ(form.lfEnds, c.lf);
    EXPECT_EQ(form.strayCrs, c.strayCr);
    EXPECT_EQ(form.endMarks, c.marks);
    EXPECT_EQ(form.dataEndsAtMark, c.endsAtMark);
    EXPECT_EQ(form.lastLineUnended, c.unended);
    EXPECT_EQ(form.lastPhoneMissing, c.phoneMissing);
    EXPECT_EQ(form.outOfOrder, c.outOfOrder);
    EXPECT_EQ(form.written, c.written);
    EXPECT_EQ(ReadBytes(path), c.bytes) << "reading changes nothing";
}

// Sorting brings every file into the written form with the contacts it
// read, and hands back the bytes it replaced.
TEST_P(FileShapeTest, SortingGivesTheWrittenFormAndTheOldBytes) {
    const FormCase& c = GetParam();
    const std::string path = dir_.path("base.dat");
    WriteBytes(path, c.bytes);
    // Read before the sort, which replaces these bytes.
    ContactList expected = db::ReadAllContacts(path);
    db::SelectionSortByName(expected);
    // Starts non-empty so that the empty file also proves the string is overwritten, not left
    // alone or appended to.
    std::string replaced = "stale";
    db::SortDatabaseFile(Bound(path), &replaced);
    EXPECT_EQ(replaced, c.bytes);
    EXPECT_EQ(db::ReadAllContacts(path), expected);
    const db::FileShape form = db::ReadFileShape(Bound(path));
    EXPECT_TRUE(form.written);
    // Two lines for each contact: the odd file goes from 3 line ends to 4, and the one with
    // contacts behind its mark from 4 to 2.
    EXPECT_EQ(form.crLfEnds, 2 * form.contacts);
}

INSTANTIATE_TEST_SUITE_P(Files, FileShapeTest, ::testing::ValuesIn(kCases), [](const auto& param) {
    std::string name;
    // Test names may hold only letters, digits and underscores and must be unique, so two labels
    // must differ in more than spaces or punctuation.
    for (const char* p = param.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
});

// The counting runs over the file in pieces; a CR LF cut between two of
// them is still one line end.
TEST(FileShape, LineEndAcrossTheReadingPiecesIsOne) {
    TempDir dir;
    const std::string path = dir.path("base.dat");
    // Around offset 262144 the CR is in turn the last byte before it, the first byte at it, and
    // the last but one before it with its LF still in front.
    for (const std::size_t nameLength : {256u * 1024 - 1, 256u * 1024, 256u * 1024 - 2}) {
        const std::string bytes = std::string(nameLength, 'x') + "\r\n1\r\n";
        WriteBytes(path, bytes);
        const db::FileShape form = db::ReadFileShape(Bound(path));
        EXPECT_EQ(form.crLfEnds, 2u) << nameLength;
        EXPECT_EQ(form.strayCrs, 0u) << nameLength;
        EXPECT_TRUE(form.written) << nameLength;
    }
}

TEST(FileShape, ReportsTheLastChangeTime) {
    TempDir dir;
    const std::string path = dir.path("base.dat");
    // Written first, since a later write would replace the time set below.
    WriteBytes(path, "A\r\n1\r\n");
#if defined(_WIN32)
    // The system keeps times in steps of 100 ns since 1601.
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // Seconds from 1601 to 1970 are added before scaling to ticks; the remaining 1234567 ticks of
    // 100 ns are 123456700 ns.
    const std::uint64_t ticks = (1712345678ull + 11644473600ull) * 10000000ull + 1234567ull;
    const FILETIME written = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    const BOOL set = ::SetFileTime(handle, nullptr, nullptr, &written);
    ::CloseHandle(handle);
    ASSERT_TRUE(set);
    const long expectedNanoseconds = 123456700;
#else
    // Access time first, then change time; they differ, so reporting the wrong one fails.
    const struct timespec times[2] = {{1700000000, 0}, {1712345678, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const long expectedNanoseconds = 123456789;
#endif
    const db::FileShape form = db::ReadFileShape(Bound(path));
    EXPECT_EQ(form.modifiedSeconds, 1712345678);
    EXPECT_EQ(form.modifiedNanoseconds, expectedNanoseconds);
}

TEST(FileShape, FailsAsReadingDoes) {
    TempDir dir;
    EXPECT_EQ(ErrorCode([&] { db::ReadFileShape(Bound(dir.path("missing.dat"))); }),
              db::kFileNotFound);
    EXPECT_EQ(ErrorCode([&] { db::ReadFileShape(db::DatabaseFile()); }), db::kFileNotBound);
    const std::string path = dir.path("base.dat");
    WriteBytes(path, "A\r\n1\r\n");
    // Declared after dir, so it is destroyed before the folder.
    LockHolder writer(path, true);
    EXPECT_EQ(ErrorCode([&] { db::ReadFileShape(Bound(path)); }), db::kSharingViolation);
}

}  // namespace
}  // namespace filetest
