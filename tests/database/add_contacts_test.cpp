// Adding many contacts at once, as an import does: the bytes of appending
// them one after the other and sorting once, duplicates left out on request,
// and all or nothing.
#include <gtest/gtest.h>

#include <random>

#include "database/format/selection_sort.h"
#include "database/store/database_io.h"
#include "file_test_support.h"
#include "tests/database/contact_edit.h"

namespace {

using namespace filetest;

// Every tilde becomes byte 26, so a text passed through here cannot hold a tilde of its own.
std::string Z(std::string bytes) {
    std::replace(bytes.begin(), bytes.end(), '~', '\x1a');
    return bytes;
}

// Starting files, from empty and well formed to irregular: bare line feeds, no line end after the
// last line, byte 26 before further text, a last name without its second line, and an empty name
// line.
const std::vector<std::string>& Befores() {
    static const std::vector<std::string> befores = {
        "",
        "B\r\n1\r\nD\r\n2\r\n",
        "B\n1\nA\n2\n",
        "B\r\n1",
        Z("B\r\n1\r\n~Z\r\n0\r\n"),
        Z("B\r\n1~junk"),
        "B\r\n1\r\nC\r\n",
        "B\r\n1\r\nC",
        "B\r\n1\r\n\r\n",
    };
    return befores;
}

TEST(AddContacts, GivesWhatAppendingEachAndSortingOnceGive) {
    const ContactList incoming = List({{"C", "3"}, {"A", "1"}, {"", ""}, {"B", "1"}});
    TempDir dir;
    for (const std::string& before : Befores()) {
        SCOPED_TRACE(testing::PrintToString(before));
        WriteBytes(dir.path("one.dat"), before);
        WriteBytes(dir.path("two.dat"), before);
        const ContactList added = db::AddContacts(Bound(dir.path("one.dat")), incoming, false);
        for (std::size_t i = 0; i < incoming.size(); ++i)
            db::AppendContact(Bound(dir.path("two.dat")), incoming.at(i));
        db::SortDatabaseFile(Bound(dir.path("two.dat")));
        EXPECT_EQ(ReadBytes(dir.path("one.dat")), ReadBytes(dir.path("two.dat")));
        // The result keeps the order of the incoming list, although the file itself is sorted.
        EXPECT_EQ(added, incoming);
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"one.dat", "two.dat"}));
    }
}

TEST(AddContacts, ReadsBackAsBeforePlusTheNewContacts) {
    // The fixed seed gives the same 200 files on every run, each 0 to 23 bytes long. The line feed
    // stands twice in the alphabet, so it is drawn twice as often and the files break into more
    // lines.
    std::mt19937 random(20261222);
    const char alphabet[] = {'A', 'b', '1', '\r', '\n', '\n', 26, '\0'};
    TempDir dir;
    const std::string path = dir.path("db.dat");
    for (int round = 0; round < 200; ++round) {
        std::string bytes(random() % 24, ' ');
        for (char& c : bytes) c = alphabet[random() % sizeof alphabet];
        WriteBytes(path, bytes);
        ContactList expected = db::ReadAllContacts(path);
        const ContactList incoming = List({{"N", "7"}, {"", "8"}, {"b", ""}});
        for (std::size_t i = 0; i < incoming.size(); ++i) expected.push_back(incoming.at(i));
        // The new contacts go in behind the old ones before the sort, so where names are equal, as
        // "b" can be, the file must show the order this sort gives from that start.
        db::SelectionSortByName(expected);
        db::AddContacts(Bound(path), incoming, false);
        ASSERT_EQ(db::ReadAllContacts(path), expected) << testing::PrintToString(bytes);
    }
}

TEST(AddContacts, LeavesOutContactsTheFileHoldsWhenAsked) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, "B\r\n1\r\nA\r\n2\r\n");
    const ContactList incoming = List({{"A", "2"}, {"A", "3"}, {"B", "1"}, {"A", "3"}, {"a", "2"}});
    const ContactList added = db::AddContacts(Bound(path), incoming, true);
    // Contacts are compared with the file only, not with each other, so "A", "3" goes in twice.
    // Both fields count, and so does case: "a", "2" is not the "A", "2" already there.
    EXPECT_EQ(added, List({{"A", "3"}, {"A", "3"}, {"a", "2"}}));
    EXPECT_EQ(ReadBytes(path), "A\r\n2\r\nA\r\n3\r\nA\r\n3\r\nB\r\n1\r\na\r\n2\r\n");
    EXPECT_EQ(db::AlreadyThere(db::ReadAllContacts(path), incoming),
              (std::vector<bool>{true, true, true, true, true}));
}

TEST(AddContacts, NothingLeftToAddLeavesTheFileAsItIs) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    // Unsorted, with bare line feeds and no final line end, so that sorting or rewriting the file
    // would change its bytes.
    WriteBytes(path, "B\n1\nA\n2");
    EXPECT_TRUE(db::AddContacts(Bound(path), List({{"A", "2"}}), true).empty());
    EXPECT_TRUE(db::AddContacts(Bound(path), ContactList(), false).empty());
    EXPECT_EQ(ReadBytes(path), "B\n1\nA\n2");
}

TEST(AddContacts, RefusalsAndFailuresChangeNothing) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    const ContactList incoming = List({{"C", "3"}, {"A", "1"}});
    EXPECT_EQ(ErrorCode([&] { db::AddContacts(Bound(path), incoming, false); }), 2);
    EXPECT_FALSE(Exists(path));

    const std::string before = "B\r\n1\r\n";
    WriteBytes(path, before);
    {
        LockHolder other(path, false);
        // Without this check, the refusal below could not be put down to the other holder's lock.
        ASSERT_TRUE(other.locked());
        EXPECT_EQ(ErrorCode([&] { db::AddContacts(Bound(path), incoming, false); }), 32);
    }
    EXPECT_EQ(ReadBytes(path), before);

    // Every system call failing in turn: either all contacts went in, or
    // the file is as it was.
    const std::string after = "A\r\n1\r\nB\r\n1\r\nC\r\n3\r\n";
    // Round n starts from the same file and makes call n fail. The loop ends at the first round in
    // which AddContacts reports no error, and there the contacts must be in. The limit of 200
    // stops it if that round never comes.
    for (long n = 1;; ++n) {
        WriteBytes(path, before);
        bool failed = false;
        {
            FailingCalls calls(n);
            failed = ErrorCode([&] { db::AddContacts(Bound(path), incoming, false); }) != 0;
        }
        const std::string bytes = ReadBytes(path);
        // Both contents are allowed even when an error was reported, but never a mixture such as
        // one new contact without the other.
        EXPECT_TRUE(bytes == before || bytes == after) << "call " << n << ": " << bytes;
        if (!failed) {
            EXPECT_EQ(bytes, after);
            break;
        }
        ASSERT_LT(n, 200);
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
}

}  // namespace
