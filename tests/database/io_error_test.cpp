// The codes and messages of input/output errors.
#include "database/platform/io_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

namespace {

#if !defined(_WIN32)
// Several errno values share one code, for example EMFILE and ENFILE both give 4, so an errno
// cannot be recovered from its code. The last row holds two values that end in 31, one of them 0,
// which is no error at all.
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
        // insert() reports false in second when the value is already in the set. Two errno names
        // can be one number, as EAGAIN and EWOULDBLOCK are on Linux, so listing both would fail
        // here.
        EXPECT_TRUE(seen.insert(entry.error).second) << "listed twice";
        EXPECT_EQ(db::WindowsCodeFromErrno(entry.error), entry.code);
        EXPECT_NE(entry.code, db::kGeneralFailure) << "the default needs no entry";
        // Both ends of the range are excluded too. A full disk shows the difference: ENOSPC gives
        // 112, not 101, whose message is "Disk full".
        EXPECT_FALSE(entry.code >= db::kReadBeyondEndOfFile &&
                     entry.code <= db::kInvalidNumericInput);
    }
}
#endif  // !_WIN32

// A code without a text of its own gets "I/O error " and its number, even 102, which lies between
// codes that have one.
TEST(IoError, CarriesItsCodeAndMessage) {
    const struct {
        int code;
        const char* message;
    } cases[] = {
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {100, "Read beyond end of file"},
        {101, "Disk full"},
        {106, "Invalid numeric input"},
        {32, "I/O error 32"},
        {102, "I/O error 102"},
        {112, "I/O error 112"},
        {1117, "I/O error 1117"},
    };
    for (const auto& c : cases) {
        const db::IoError error(c.code);
        EXPECT_EQ(error.code(), c.code);
        // what() returns a C string, so the characters are compared, not the pointers.
        EXPECT_STREQ(error.what(), c.message);
        EXPECT_EQ(db::IoErrorMessage(c.code), c.message);
    }
}

}  // namespace
