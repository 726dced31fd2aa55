// A change's read of a large file: its hash, taken on a thread beside the
// reading one, and the records it makes as it reads are those of the bytes
// read, whether the file stays as it was, grows while it is read or fails
// in the middle.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "database/format/name_order.h"
#include "database/format/record_parser.h"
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
    db::ContactList list;
    db::ContentState state;
};

Read ChangeRead(const std::string& path) {
    db::platform::File file = db::platform::OpenForReading(path);
    db::ByteBuffer spare;
    Read read{};
    read.writtenForm = db::ReadContactsInto(file, read.list, spare, read.state, true);
    return read;
}

// The list a change read holds what the parser reads of the bytes. Of a
// file in the written form the records were made while reading, and what
// they saw of the names' order is so.
void ExpectReadOf(const std::string& bytes, const Read& read) {
    const db::ContactList parsed = db::ParseDatabaseBytes(bytes);
    const db::ContactList::NameOrder seen = read.list.NamesSeen();
    ASSERT_EQ(read.list.size(), parsed.size());
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        ASSERT_EQ(read.list.name(i), parsed.name(i)) << i;
        ASSERT_EQ(read.list.phone(i), parsed.phone(i)) << i;
    }
    if (!read.writtenForm) return;
    EXPECT_EQ(seen.counted, parsed.size());
    std::size_t inOrder = 1;
    while (inOrder < parsed.size() && !db::NameLess(parsed.name(inOrder), parsed.name(inOrder - 1)))
        ++inOrder;
    EXPECT_EQ(seen.inOrder, inOrder);
    ASSERT_EQ(seen.equalToNext.size(), inOrder - 1);
    for (std::size_t i = 0; i + 1 < inOrder; ++i)
        ASSERT_EQ(seen.equalToNext[i] != 0, parsed.name(i) == parsed.name(i + 1)) << i;
}

TEST(ChangeRead, TheHashAndTheRecordsOfALargeFileAreThoseOfItsBytes) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    const std::string bytes = LargeWrittenForm(450000);
    ASSERT_GT(bytes.size(), 16u << 20);
    // Sorted but for the last eighth, with equal names throughout.
    std::string sorted;
    for (std::size_t i = 0; i < 400000; ++i)
        sorted += "Name " + std::to_string(1000000 + i / 3) + "\r\n" + std::to_string(i) + "\r\n";
    sorted += LargeWrittenForm(50000);
    const std::size_t middle = bytes.find("\r\n", bytes.size() / 2);
    const struct {
        const char* label;
        std::string content;
        bool writtenForm;
    } cases[] = {
        {"the written form", bytes, true},
        {"the last byte changed", bytes.substr(0, bytes.size() - 1) + "x", false},
        {"sorted, then not", sorted, true},
        {"a CR alone in the middle", bytes.substr(0, middle) + "\r" + bytes.substr(middle + 2),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteBytes(path, c.content);
        const Read read = ChangeRead(path);
        EXPECT_EQ(read.state, db::StateOf(c.content));
        EXPECT_EQ(read.writtenForm, c.writtenForm);
        ExpectReadOf(c.content, read);
    }
}

#if !defined(_WIN32)
// The file grows by more than the room left behind its size while it is
// read: the buffer moves under the hashing thread, which must have hashed
// the bytes told before, and goes on in the new one; the records made so
// far stay good, as they hold offsets.
TEST(ChangeRead, AFileThatGrowsWhileReadIsHashedAndMadeWhole) {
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
    ExpectReadOf(bytes + grown, read);
}

// A read failing in the middle stops the hashing thread before the bytes
// go, and the next read of the same file is whole.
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
        const Read read = ChangeRead(path);
        EXPECT_EQ(read.state, db::StateOf(bytes));
        ExpectReadOf(bytes, read);
    }
}
#endif

}  // namespace
