// Appending one contact: where the record lands, the mended faults of a
// missing last line end and of a byte 26 before the end, and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "database/store/database_io.h"
#include "file_test_support.h"

namespace {

using namespace filetest;

// '~' stands for byte 26.
std::string Z(std::string bytes) {
    std::replace(bytes.begin(), bytes.end(), '~', '\x1a');
    return bytes;
}

TEST(Append, PutsTheRecordWhereReadingFindsIt) {
    const struct {
        const char* label;
        std::string before;
        Contact contact;
        std::string after;
        std::vector<Contact> contacts;
    } cases[] = {
        {"empty file", "", {"A", "1"}, "A\r\n1\r\n", {{"A", "1"}}},
        {"written form",
         "X\r\n9\r\n",
         {"A", "1"},
         "X\r\n9\r\nA\r\n1\r\n",
         {{"X", "9"}, {"A", "1"}}},
        {"as it is: no trimming", "", {" a ", " 1 "}, " a \r\n 1 \r\n", {{" a ", " 1 "}}},
        {"empty fields", "X\r\n9\r\n", {"", ""}, "X\r\n9\r\n\r\n\r\n", {{"X", "9"}, {"", ""}}},
        {"LF line ends stay", "X\n9\n", {"A", "1"}, "X\n9\nA\r\n1\r\n", {{"X", "9"}, {"A", "1"}}},
        // Mended: the new name would otherwise join the last line.
        {"last line without line end",
         "X\r\n9",
         {"A", "1"},
         "X\r\n9\r\nA\r\n1\r\n",
         {{"X", "9"}, {"A", "1"}}},
        {"last line ends in a lone CR",
         "X\r\n9\r",
         {"A", "1"},
         "X\r\n9\r\r\nA\r\n1\r\n",
         {{"X", "9"}, {"A", "1"}}},
        {"byte 26 inside an unended last line",
         Z("X\r\n9~junk"),
         {"A", "1"},
         Z("X\r\n9~junk\r\nA\r\n1\r\n"),
         {{"X", "9"}, {"A", "1"}}},
        // Mended: behind a byte 26 that ends the data it would never be read.
        {"byte 26 after the last line",
         Z("X\r\n9\r\n~"),
         {"A", "1"},
         "X\r\n9\r\nA\r\n1\r\n",
         {{"X", "9"}, {"A", "1"}}},
        {"unread tail behind byte 26",
         Z("X\r\n9\r\n~Y\r\n8\r\n"),
         {"A", "1"},
         "X\r\n9\r\nA\r\n1\r\n",
         {{"X", "9"}, {"A", "1"}}},
        {"byte 26 at the start", Z("~old"), {"A", "1"}, "A\r\n1\r\n", {{"A", "1"}}},
        // Mended: a last record without phone line reads with an empty
        // phone; it gets that line, or its name would pair with the new one.
        {"odd number of lines",
         "X\r\n9\r\nY\r\n",
         {"A", "1"},
         "X\r\n9\r\nY\r\n\r\nA\r\n1\r\n",
         {{"X", "9"}, {"Y", ""}, {"A", "1"}}},
        {"odd number of lines, the last without line end",
         "X\r\n9\r\nY",
         {"A", "1"},
         "X\r\n9\r\nY\r\n\r\nA\r\n1\r\n",
         {{"X", "9"}, {"Y", ""}, {"A", "1"}}},
        {"odd number of lines, the last ends in a lone CR",
         "X\r\n9\r\nY\r",
         {"A", "1"},
         "X\r\n9\r\nY\r\r\n\r\nA\r\n1\r\n",
         {{"X", "9"}, {"Y", ""}, {"A", "1"}}},
        {"odd number of lines, LF only",
         "Y\n",
         {"A", "1"},
         "Y\n\r\nA\r\n1\r\n",
         {{"Y", ""}, {"A", "1"}}},
        {"trailing empty line is a contact of its own",
         "X\r\n9\r\n\r\n",
         {"A", "1"},
         "X\r\n9\r\n\r\n\r\nA\r\n1\r\n",
         {{"X", "9"}, {"", ""}, {"A", "1"}}},
        {"byte 26 inside an unended name line",
         Z("X\r\n9\r\nY~junk"),
         {"A", "1"},
         Z("X\r\n9\r\nY~junk\r\n\r\nA\r\n1\r\n"),
         {{"X", "9"}, {"Y", ""}, {"A", "1"}}},
        {"byte 26 where the phone line begins",
         Z("X\r\n9\r\nY\r\n~"),
         {"A", "1"},
         Z("X\r\n9\r\nY\r\n~\r\nA\r\n1\r\n"),
         {{"X", "9"}, {"Y", ""}, {"A", "1"}}},
        {"unended phone line completes its record",
         "X\r\n9\r\nY\r\n8",
         {"A", "1"},
         "X\r\n9\r\nY\r\n8\r\nA\r\n1\r\n",
         {{"X", "9"}, {"Y", "8"}, {"A", "1"}}},
    };
    TempDir dir;
    const std::string path = dir.path("db.dat");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteBytes(path, c.before);
        db::AppendContact(Bound(path), c.contact);
        EXPECT_EQ(ReadBytes(path), c.after);
        EXPECT_EQ(db::ReadAllContacts(path).ToVector(), c.contacts);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
    }
}

// Whatever the bytes, the file afterwards reads as it read before, plus the
// new contact.
TEST(Append, ReadsBackAsBeforePlusTheNewContact) {
    std::mt19937 random(20240611);
    const char alphabet[] = {'A', 'b', '1', '\r', '\n', '\n', 26, '\0'};
    TempDir dir;
    const std::string path = dir.path("db.dat");
    for (int round = 0; round < 400; ++round) {
        std::string bytes(random() % 24, ' ');
        for (char& c : bytes) c = alphabet[random() % sizeof alphabet];
        WriteBytes(path, bytes);
        std::vector<Contact> expected = db::ReadAllContacts(path).ToVector();
        const Contact contact{round % 3 == 0 ? "" : "N", round % 5 == 0 ? "" : "7"};
        expected.push_back(contact);
        db::AppendContact(Bound(path), contact);
        ASSERT_EQ(db::ReadAllContacts(path).ToVector(), expected) << testing::PrintToString(bytes);
    }
}

#if !defined(_WIN32)
TEST(Append, KeepsPermissionBitsAndTheFileItself) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, "X\r\n9\r\n", 0640);
    struct stat before, after;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    db::AppendContact(Bound(path), {"A", "1"});
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "appending works in place";
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}
#endif  // !_WIN32

#if !defined(_WIN32)
// A write that fails part-way (the file size limit stops root as well) is
// cut back: half a record would pair every line after it wrongly.
TEST(Append, AFailedWriteIsCutBack) {
    const std::string name(300, 'n');
    const struct {
        const char* label;
        std::string before;
        rlim_t limit;
        std::string after;
    } cases[] = {
        {"no room at all", "X\r\n9\r\n", 6, "X\r\n9\r\n"},
        {"half the name fits", "X\r\n9\r\n", 150, "X\r\n9\r\n"},
        {"all but the phone fits", "X\r\n9\r\n", 6 + 302, "X\r\n9\r\n"},
        {"mended line end, then no room", "X\r\n9", 5, "X\r\n9"},
        {"tail behind byte 26 cut, then no room", Z("X\r\n9\r\n~tail of old bytes"), 7,
         "X\r\n9\r\n"},
    };
    TempDir dir;
    const std::string path = dir.path("db.dat");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteBytes(path, c.before);
        int code;
        {
            FileSizeLimit guard(c.limit);
            code = ErrorCode([&] { db::AppendContact(Bound(path), {name, "1-11-11"}); });
        }
        EXPECT_EQ(code, 223);
        EXPECT_EQ(ReadBytes(path), c.after);
        // And the file is free again for the next writer.
        db::AppendContact(Bound(path), {"A", "1"});
        EXPECT_EQ(db::ReadAllContacts(path).ToVector().back(), (Contact{"A", "1"}));
    }
}
#endif  // !_WIN32

}  // namespace
