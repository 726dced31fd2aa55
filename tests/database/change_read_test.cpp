// A change's read of a large file: its hash, taken on a thread beside the
// reading one, is that of the bytes read, whether the file stays as it was,
// grows while it is read or fails in the middle.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "database/platform/file_platform.h"
#include "database/store/content_hash.h"
#include "database/store/database_io_steps.h"
#include "file_test_support.h"
#if !defined(_WIN32)
#include "tests/database/failing_calls.h"
#endif

namespace {

using namespace filetest;

// Some 18 MB in the written form, beyond where the hash goes beside.
std::string LargeWrittenForm(std::size_t contacts) {
    std::string bytes;
    for (std::size_t i = 0; i < contacts; ++i)
        bytes +=
            "Name " + std::to_string(i) + " of a long list\r\n+7 495 " + std::to_string(i) + "\r\n";
    return bytes;
}

struct Read {
    bool writtenForm;
    std::size_t contacts;
    db::ContentState state;
};

Read ChangeRead(const std::string& path) {
    db::platform::File file = db::platform::OpenForReading(path);
    db::ContactList list;
    db::ByteBuffer spare;
    Read read{};
    read.writtenForm = db::ReadContactsInto(file, list, spare, read.state, true);
    read.contacts = list.size();
    return read;
}

TEST(ChangeRead, TheHashOfALargeFileIsThatOfItsBytes) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    const std::string bytes = LargeWrittenForm(450000);
    ASSERT_GT(bytes.size(), 16u << 20);
    for (const std::string& content : {bytes, bytes.substr(0, bytes.size() - 1) + "x"}) {
        WriteBytes(path, content);
        const Read read = ChangeRead(path);
        EXPECT_EQ(read.state, db::StateOf(content));
    }
}

#if !defined(_WIN32)
// The file grows by more than the room left behind its size while it is
// read: the buffer moves under the hashing thread, which must have hashed
// the bytes told before, and goes on in the new one.
TEST(ChangeRead, AFileThatGrowsWhileReadIsHashedWhole) {
    TempDir dir;
    static std::string path;
    path = dir.path("db.dat");
    const std::string bytes = LargeWrittenForm(450000);
    static std::string grown;
    grown = LargeWrittenForm(460000).substr(bytes.size());
    WriteBytes(path, bytes);
    CallTable table;
    static int reads;
    reads = 0;
    table.calls().pread = [](int fd, void* b, size_t s, off_t o) -> ssize_t {
        if (++reads == 3) std::ofstream(path, std::ios::binary | std::ios::app) << grown;
        return CallTable::Real().pread(fd, b, s, o);
    };
    const Read read = ChangeRead(path);
    EXPECT_EQ(read.state, db::StateOf(bytes + grown));
    EXPECT_TRUE(read.writtenForm);
    EXPECT_EQ(read.contacts, 460000u);
}

// A read failing in the middle stops the hashing thread before the bytes
// go, and the next read of the same file hashes it whole.
TEST(ChangeRead, AReadFailingInTheMiddleLeavesNothingBehind) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    const std::string bytes = LargeWrittenForm(450000);
    WriteBytes(path, bytes);
    static int failing;
    static int reads;
    for (int n : {1, 2, 10}) {
        SCOPED_TRACE(n);
        failing = n;
        reads = 0;
        {
            CallTable table;
            table.calls().pread = [](int fd, void* b, size_t s, off_t o) -> ssize_t {
                if (++reads == failing) {
                    errno = EIO;
                    return -1;
                }
                return CallTable::Real().pread(fd, b, s, o);
            };
            EXPECT_THROW(ChangeRead(path), std::exception);
        }
        EXPECT_EQ(ChangeRead(path).state, db::StateOf(bytes));
    }
}
#endif

}  // namespace
