// The codes, messages and error box texts of input/output errors.
#include "database/io_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

namespace {

#if !defined(_WIN32)
TEST(IoError, ErrnoMapsToTheNearestWindowsCode) {
    const struct {
        int error;
        int code;
    } cases[] = {
        {ENOENT, 2},   {ENOTDIR, 3},  {ENAMETOOLONG, 3}, {ELOOP, 3},   {EMFILE, 4},  {ENFILE, 4},
        {EACCES, 5},   {EPERM, 5},    {EISDIR, 5},       {EROFS, 5},   {EBADF, 6},   {ENOMEM, 8},
        {EXDEV, 17},   {EAGAIN, 32},  {ETXTBSY, 32},     {EBUSY, 170}, {EEXIST, 80}, {EINVAL, 87},
        {ENOSPC, 112}, {EDQUOT, 112}, {ENOTEMPTY, 145},  {EFBIG, 223}, {EIO, 1117},  {ENOSYS, 50},
        {ENOLCK, 36},  {EPROTO, 31},  {0, 31},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::WindowsCodeFromErrno(c.error), c.code) << "errno " << c.error;
}
#endif  // !_WIN32

#if !defined(_WIN32)
// Each errno value stands once in the table and maps as it says; none of
// the runtime's own codes is given for an operating-system error.
TEST(IoError, TheErrnoTableMapsEachValueOnceToAWindowsCode) {
    std::set<int> seen;
    for (const db::ErrnoCode& entry : db::ErrnoCodes()) {
        SCOPED_TRACE(entry.error);
        EXPECT_TRUE(seen.insert(entry.error).second) << "listed twice";
        EXPECT_EQ(db::WindowsCodeFromErrno(entry.error), entry.code);
        EXPECT_NE(entry.code, db::kGeneralFailure) << "the default needs no entry";
        EXPECT_FALSE(entry.code >= db::kReadBeyondEndOfFile &&
                     entry.code <= db::kInvalidNumericInput);
    }
}
#endif  // !_WIN32

TEST(IoError, CarriesItsCodeAndMessage) {
    const struct {
        int code;
        const char* message;
        const char* box;
    } cases[] = {
        {2, "File not found", "File not found."},
        {3, "Invalid filename", "Invalid filename."},
        {4, "Too many open files", "Too many open files."},
        {5, "File access denied", "File access denied."},
        {100, "Read beyond end of file", "Read beyond end of file."},
        {101, "Disk full", "Disk full."},
        {106, "Invalid numeric input", "Invalid numeric input."},
        {32, "I/O error 32", "I/O error 32."},
        {102, "I/O error 102", "I/O error 102."},
        {112, "I/O error 112", "I/O error 112."},
        {1117, "I/O error 1117", "I/O error 1117."},
    };
    for (const auto& c : cases) {
        const db::IoError error(c.code);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_STREQ(error.what(), c.message);
        EXPECT_EQ(db::IoErrorMessage(c.code), c.message);
        EXPECT_EQ(db::ErrorBoxText(error.what()), c.box);
    }
}

// The full stop is added when the last byte comes after '.' (46) in byte
// order, compared unsigned.
TEST(IoError, BoxTextAddsAFullStopByByteOrder) {
    const struct {
        std::string message;
        std::string box;
    } cases[] = {
        {"", ""},
        {"Ends in a stop.", "Ends in a stop."},
        {"Ends in a hyphen-", "Ends in a hyphen-"},
        {"Ends in a bang!", "Ends in a bang!"},
        {"Ends in a slash/", "Ends in a slash/."},
        {"Failed to get data for 'Path'", "Failed to get data for 'Path'"},
        {"Ends in a digit 0", "Ends in a digit 0."},
        {"\xd4\xe0\xe9\xeb", "\xd4\xe0\xe9\xeb."},
    };
    for (const auto& c : cases) EXPECT_EQ(db::ErrorBoxText(c.message), c.box) << c.message;
}

}  // namespace
