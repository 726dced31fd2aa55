// Changing the contacts a listing showed: one contact replaced, a set of
// contacts deleted, each found by its place and checked against what was
// shown, and refused, writing nothing, when the file holds something else
// there by now.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <random>

#include "database/format/selection_sort.h"
#include "database/store/database_io.h"
#include "database/store/directory.h"
#include "file_test_support.h"

namespace {

using namespace filetest;
using db::ShownContact;

std::string Written(const std::vector<Contact>& contacts) {
    std::string bytes;
    for (const Contact& c : contacts) bytes += c.name + "\r\n" + c.phone + "\r\n";
    return bytes;
}

// The file's identity: a replaced file is a new one.
ino_t InodeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
}

class DirectoryShownTest : public ::testing::Test {
protected:
    void Use(const std::string& bytes) {
        WriteBytes(path_, bytes);
        directory_.Bind(path_);
    }

    // The contact as the listing of the file shows it at `position`.
    ShownContact Shown(std::size_t position) { return {position, directory_.List().at(position)}; }

    TempDir dir_;
    std::string path_ = dir_.path("db.dat");
    db::Directory directory_;
};

const std::vector<Contact> kFour = {{"Archive", "1"}, {"Bank", "2"}, {"Bank", "3"}, {"Yard", "4"}};

TEST_F(DirectoryShownTest, ReplacedContactGoesToItsSortedPlace) {
    struct Case {
        const char* what;
        std::size_t position;
        Contact replacement;
        std::vector<Contact> after;
        std::size_t placed;
    };
    const Case cases[] = {
        {"a name that moves down",
         0,
         {"Zoo", "1"},
         {{"Bank", "2"}, {"Bank", "3"}, {"Yard", "4"}, {"Zoo", "1"}},
         3},
        {"a name that moves up",
         3,
         {"Abbey", "4"},
         // The selection sort does not keep equal names in their order.
         {{"Abbey", "4"}, {"Archive", "1"}, {"Bank", "3"}, {"Bank", "2"}},
         0},
        {"a phone",
         1,
         {"Bank", "2-22"},
         {{"Archive", "1"}, {"Bank", "2-22"}, {"Bank", "3"}, {"Yard", "4"}},
         1},
        // Among equal names, the occurrence shown is the one changed.
        {"the second of two equal names",
         2,
         {"Bank", "9"},
         {{"Archive", "1"}, {"Bank", "2"}, {"Bank", "9"}, {"Yard", "4"}},
         2},
        {"a name made equal to another's",
         3,
         {"Bank", "2"},
         {{"Archive", "1"}, {"Bank", "2"}, {"Bank", "3"}, {"Bank", "2"}},
         3},
        {"empty fields", 0, {"", ""}, {{"", ""}, {"Bank", "2"}, {"Bank", "3"}, {"Yard", "4"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use(Written(kFour));
        const std::optional<std::size_t> placed =
            directory_.ReplaceShown(Shown(c.position), c.replacement).shown;
        EXPECT_EQ(ReadBytes(path_), Written(c.after));
        EXPECT_EQ(directory_.contacts().ToVector(), c.after);
        ASSERT_TRUE(placed.has_value());
        EXPECT_EQ(*placed, c.placed);
        EXPECT_EQ(directory_.contacts().at(*placed), c.replacement);
    }
}

// Among contacts equal in name and phone, the one returned is the very
// record written in, wherever the sort puts it.
TEST_F(DirectoryShownTest, PlaceOfTheReplacementAmongEqualContacts) {
    Use(Written({{"A", "1"}, {"C", "1"}, {"C", "1"}, {"C", "1"}, {"D", "1"}}));
    const std::optional<std::size_t> placed = directory_.ReplaceShown(Shown(4), {"C", "1"}).shown;
    ASSERT_TRUE(placed.has_value());
    const db::ContactList& after = directory_.contacts();
    std::size_t newest = 0;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after.BeginOf(i) > after.BeginOf(newest)) newest = i;
    EXPECT_EQ(*placed, newest);
    EXPECT_EQ(ReadBytes(path_),
              Written({{"A", "1"}, {"C", "1"}, {"C", "1"}, {"C", "1"}, {"C", "1"}}));
}

// Any file the reader takes: the result is the contacts as read, the one
// changed, sorted, in the written form.
TEST_F(DirectoryShownTest, ReplacingInAFileNotInTheWrittenForm) {
    std::mt19937 random(20261222);
    const char alphabet[] = {'A', 'b', '1', '\r', '\n', '\n', 26};
    for (int round = 0; round < 200; ++round) {
        std::string bytes(random() % 24, ' ');
        for (char& c : bytes) c = alphabet[random() % sizeof alphabet];
        Use(bytes);
        const db::ContactList read = db::ReadAllContacts(path_);
        if (read.empty()) continue;
        const std::size_t position = random() % read.size();
        std::vector<Contact> expected = read.ToVector();
        expected[position] = {"N", "7"};
        db::ContactList sorted = db::ContactList::from(expected);
        db::SelectionSortByName(sorted);
        ASSERT_TRUE(directory_.ReplaceShown({position, read.at(position)}, {"N", "7"}).shown)
            << testing::PrintToString(bytes);
        ASSERT_EQ(ReadBytes(path_), Written(sorted.ToVector())) << testing::PrintToString(bytes);
    }
}

TEST_F(DirectoryShownTest, DeletesExactlyTheContactsShown) {
    struct Case {
        const char* what;
        std::vector<std::size_t> positions;
        std::vector<Contact> after;
    };
    const Case cases[] = {
        {"one", {3}, {{"Archive", "1"}, {"Bank", "2"}, {"Bank", "3"}}},
        {"the second of two equal names", {2}, {{"Archive", "1"}, {"Bank", "2"}, {"Yard", "4"}}},
        {"a range", {1, 2, 3}, {{"Archive", "1"}}},
        {"every one, in any order", {3, 0, 2, 1}, {}},
        {"one named twice", {0, 0}, {{"Bank", "2"}, {"Bank", "3"}, {"Yard", "4"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use(Written(kFour));
        std::vector<ShownContact> shown;
        for (std::size_t p : c.positions) shown.push_back(Shown(p));
        EXPECT_TRUE(directory_.DeleteShown(shown).done());
        EXPECT_EQ(ReadBytes(path_), Written(c.after));
        EXPECT_EQ(directory_.contacts().ToVector(), c.after);
        // The history was told what went: taken back, the file is as it was.
        EXPECT_TRUE(directory_.Undo().done());
        EXPECT_EQ(ReadBytes(path_), Written(kFour));
    }
}

// Fully equal contacts: the one shown goes, its twin stays.
TEST_F(DirectoryShownTest, DeletesOneOfTwoEqualContacts) {
    Use(Written({{"A", "1"}, {"A", "1"}, {"B", "2"}}));
    EXPECT_TRUE(directory_.DeleteShown({Shown(1)}).done());
    EXPECT_EQ(ReadBytes(path_), Written({{"A", "1"}, {"B", "2"}}));
}

// Another program rewrote the file after the listing: where the place no
// longer holds the contact as shown, the change is refused, the file is
// left as it stands, byte for byte and not replaced, and contacts() are
// the file as it now reads.
TEST_F(DirectoryShownTest, RefusedWhenTheFileNoLongerHoldsTheContactAsShown) {
    const std::string rewritten = "Archive\n1\nBank\n2\nCafe\n5\nBank\n3\nYard\n4\n";
    struct Case {
        const char* what;
        ShownContact shown;
    };
    const Case cases[] = {
        {"a contact inserted before it", {2, {"Bank", "3"}}},
        {"its phone changed", {3, {"Yard", "5"}}},
        {"past the end", {5, {"Yard", "4"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use(rewritten);
        const ino_t before = InodeOf(path_);
        EXPECT_FALSE(directory_.ReplaceShown(c.shown, {"New", "0"}).shown.has_value());
        EXPECT_FALSE(directory_.DeleteShown({Shown(0), c.shown}).done());
        EXPECT_EQ(ReadBytes(path_), rewritten);
        EXPECT_EQ(InodeOf(path_), before);
        EXPECT_EQ(directory_.contacts(), db::ReadAllContacts(path_));
        EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"db.dat"});
    }
}

#if !defined(_WIN32)
// A write that fails (here at a file size limit) leaves the file as it was,
// and the contacts the window shows are the file's, not the change.
TEST_F(DirectoryShownTest, FailingWriteLeavesTheContactsAsTheFileHoldsThem) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"replace",
         [this] {
             directory_.ReplaceShown(Shown(1), {"New", "0"});
         }},
        {"delete shown", [this] { directory_.DeleteShown({Shown(0)}); }},
        {"add",
         [this] {
             directory_.Add({"New", "0"});
         }},
        {"delete by name", [this] { directory_.Delete("Bank"); }},
    };
    // In the written form and not: the list is the file's buffer, or not.
    for (const std::string before : {"Bank\r\n2\r\nArchive\r\n1\r\n", "Bank\n2\nArchive\n1\n"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what + testing::PrintToString(before));
            Use(before);
            const db::ContactList listed = directory_.List();
            {
                FileSizeLimit limit(4);
                EXPECT_THROW(c.change(), db::IoError);
            }
            EXPECT_EQ(ReadBytes(path_), before);
            EXPECT_EQ(directory_.contacts(), listed);
            EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"db.dat"});
        }
    }
}
#endif  // !_WIN32

#if !defined(_WIN32)
TEST_F(DirectoryShownTest, FailingStepsThrowAndLeaveTheFile) {
    Use(Written(kFour));
    const ShownContact shown = Shown(1);
    WriteBytes(path_, Written(kFour), 0444);
    ::chmod(path_.c_str(), 0444);
    if (::geteuid() != 0) {
        EXPECT_THROW(directory_.ReplaceShown(shown, {"New", "0"}), db::IoError);
        EXPECT_THROW(directory_.DeleteShown({shown}), db::IoError);
        EXPECT_EQ(ReadBytes(path_), Written(kFour));
    }
    ASSERT_EQ(::unlink(path_.c_str()), 0);
    EXPECT_THROW(directory_.ReplaceShown(shown, {"New", "0"}), db::IoError);
    EXPECT_THROW(directory_.DeleteShown({shown}), db::IoError);
    EXPECT_FALSE(Exists(path_));
}
#endif  // !_WIN32

}  // namespace
