// Adding, deleting and sorting on the file: the order, exact comparison, the
// written form of the result, and refusals that change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "database/store/database_io.h"
#include "file_test_support.h"
#include "tests/database/contact_edit.h"

namespace {

using namespace filetest;

// Every '~' becomes byte 26, so no case can hold a real tilde. Written directly, a hex escape
// takes in the hex digits that follow it: "\x1aA" would not be byte 26 and then 'A'.
std::string Z(std::string bytes) {
    std::replace(bytes.begin(), bytes.end(), '~', '\x1a');
    return bytes;
}

// Builds the expected bytes without the code under test: name, CR LF, phone, CR LF. An empty phone
// still gets its line, so {"C", ""} becomes "C\r\n\r\n", and an empty list gives an empty file.
std::string Written(const std::vector<Contact>& contacts) {
    std::string bytes;
    for (const Contact& c : contacts) bytes += c.name + "\r\n" + c.phone + "\r\n";
    return bytes;
}

// The selection sort as it has always been done, quadratic and plain.
std::vector<Contact> PlainSelectionSort(std::vector<Contact> contacts) {
    // Written as i + 1 < size() because size() - 1 would wrap round to a huge number on an empty
    // list.
    for (std::size_t i = 0; i + 1 < contacts.size(); ++i) {
        std::size_t m = i;
        // The strict less-than keeps the first of several equal smallest names. string_view
        // compares chars as unsigned bytes, so bytes from 0x80 up come after ASCII, and a name
        // comes before any longer name it begins.
        for (std::size_t j = i + 1; j < contacts.size(); ++j)
            if (std::string_view(contacts[j].name) < std::string_view(contacts[m].name)) m = j;
        // This swap decides the order of equal names, which is not the file's order. B1 A2 B3 A4
        // becomes A2 B1 B3 A4, then A2 A4 B3 B1: B1 has jumped behind B3. A stable sort would give
        // B1 B3 and fail the tests.
        std::swap(contacts[i], contacts[m]);
    }
    return contacts;
}

// Windows-1251: "Склад", "Ёлка", "Иванов", "иванов".
const std::string kStore = "\xd1\xea\xeb\xe0\xe4";
// Its first byte, 0xa8, lies below the 0xc8 that begins kIvanov but above 'z' (0x7a), so it sorts
// between the two.
const std::string kFir = "\xa8\xeb\xea\xe0";
const std::string kIvanov = "\xc8\xe2\xe0\xed\xee\xe2";
// Differs from kIvanov in the first byte alone, 0xe8 against 0xc8, so the two count as different
// names and kIvanov sorts first.
const std::string kIvanovSmall = "\xe8\xe2\xe0\xed\xee\xe2";

// The start is given as raw bytes, so that it can hold LF line ends, a missing last line end or
// byte 26. The result is given as contacts, since it is expected in the written form whatever the
// start looked like.
struct AddCase {
    const char* label;
    std::string before;
    Contact contact;
    std::vector<Contact> after;
};

// Shared by two tests, one checking the results listed here and one comparing two ways to reach
// them, so a new case serves both. Equal names need care: list them as the selection sort leaves
// them, not in file order.
std::vector<AddCase> AddCases() {
    return {
        {"into an empty file", "", {"A", "1"}, {{"A", "1"}}},
        {"into its sorted place",
         Written({{"B", "1"}, {"D", "2"}}),
         {"C", "3"},
         {{"B", "1"}, {"C", "3"}, {"D", "2"}}},
        {"equal names: the selection sort's order",
         Written({{"B", "1"}, {"A", "2"}, {"B", "3"}}),
         {"A", "4"},
         {{"A", "2"}, {"A", "4"}, {"B", "3"}, {"B", "1"}}},
        {"an equal contact is kept twice",
         Written({{"A", "1"}}),
         {"A", "1"},
         {{"A", "1"}, {"A", "1"}}},
        {"empty name comes first", Written({{"A", "1"}}), {"", "0"}, {{"", "0"}, {"A", "1"}}},
        {"bytes, not letters",
         Written({{kIvanovSmall, "1"}, {kStore + " 2", "2"}}),
         {kStore, "3"},
         {{kStore, "3"}, {kStore + " 2", "2"}, {kIvanovSmall, "1"}}},
        {"Yo before the other Cyrillic letters",
         Written({{kIvanov, "1"}, {"z", "2"}}),
         {kFir, "3"},
         {{"z", "2"}, {kFir, "3"}, {kIvanov, "1"}}},
        {"trailing space comes after",
         Written({{"A ", "1"}}),
         {"A", "2"},
         {{"A", "2"}, {"A ", "1"}}},
        {"LF file comes back in the written form",
         "B\n1\nA\n2\n",
         {"C", "3"},
         {{"A", "2"}, {"B", "1"}, {"C", "3"}}},
        {"last line without line end", "B\r\n1", {"A", "2"}, {{"A", "2"}, {"B", "1"}}},
        {"tail behind byte 26 is dropped",
         Z("B\r\n1\r\n~Z\r\n0\r\n"),
         {"A", "2"},
         {{"A", "2"}, {"B", "1"}}},
        {"byte 26 inside an unended last line",
         Z("B\r\n1~junk"),
         {"A", "2"},
         {{"A", "2"}, {"B", "1"}}},
        {"unpaired last line keeps its empty phone",
         "B\r\n1\r\nC\r\n",
         {"A", "9"},
         {{"A", "9"}, {"B", "1"}, {"C", ""}}},
        {"unpaired unended last line keeps its empty phone",
         "B\r\n1\r\nC",
         {"A", "9"},
         {{"A", "9"}, {"B", "1"}, {"C", ""}}},
        {"unpaired last line before byte 26",
         Z("B\r\n1\r\nC\r\n~"),
         {"A", "9"},
         {{"A", "9"}, {"B", "1"}, {"C", ""}}},
        {"trailing empty line stays a contact",
         "B\r\n1\r\n\r\n",
         {"A", "9"},
         {{"", ""}, {"A", "9"}, {"B", "1"}}},
    };
}

// One path serves all cases, and each case first overwrites it with its own start.
TEST(AddContact, SortsTheNewContactIn) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    for (const AddCase& c : AddCases()) {
        SCOPED_TRACE(c.label);
        WriteBytes(path, c.before);
        db::AddContact(Bound(path), c.contact);
        EXPECT_EQ(ReadBytes(path), Written(c.after));
        // The folder must hold the database alone, so a helper file left behind by the rewrite
        // fails the case.
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
    }
}

// Adding is appending and sorting the file: done in one step, it must give
// the bytes the two steps give.
TEST(AddContact, GivesWhatAppendingAndSortingGive) {
    // Two files start from the same bytes, because each way changes the file it works on. Neither
    // result is compared with the listed one here, only with the other.
    TempDir dir;
    for (const AddCase& c : AddCases()) {
        SCOPED_TRACE(c.label);
        WriteBytes(dir.path("one.dat"), c.before);
        WriteBytes(dir.path("two.dat"), c.before);
        db::AddContact(Bound(dir.path("one.dat")), c.contact);
        db::AppendContact(Bound(dir.path("two.dat")), c.contact);
        // Sorting has to come second, since appending puts the contact at the end of the file.
        db::SortDatabaseFile(Bound(dir.path("two.dat")));
        EXPECT_EQ(ReadBytes(dir.path("one.dat")), ReadBytes(dir.path("two.dat")));
    }
}

// Whatever the bytes, the file afterwards holds what it read before plus the
// new contact, sorted.
TEST(AddContact, ReadsBackAsBeforePlusTheNewContactSorted) {
    // The seed is fixed and this generator's output is set by the standard, so a failing round
    // comes up again on the next run.
    std::mt19937 random(20240612);
    // LF stands twice to make up a quarter of the bytes, which gives many short and empty lines.
    // Byte 26 and NUL are in the set as well, so data can end early and names can hold a zero
    // byte.
    const char alphabet[] = {'A', 'b', '1', '\r', '\n', '\n', 26, '\0'};
    TempDir dir;
    const std::string path = dir.path("db.dat");
    for (int round = 0; round < 250; ++round) {
        // Lengths run from 0 to 23, so empty files occur too.
        std::string bytes(random() % 24, ' ');
        for (char& c : bytes) c = alphabet[random() % sizeof alphabet];
        WriteBytes(path, bytes);
        // Has to be read before the add, which rewrites the file. The expectation rests on the
        // program's own reading, so this test checks that adding agrees with reading, not that the
        // reading is right.
        std::vector<Contact> expected = db::ReadAllContacts(path).ToVector();
        // Every third round adds an empty name, which must sort to the front and may meet empty
        // names already read from the random bytes.
        const Contact contact{round % 3 == 0 ? "" : "N", "7"};
        expected.push_back(contact);
        db::AddContact(Bound(path), contact);
        ASSERT_EQ(ReadBytes(path), Written(PlainSelectionSort(expected)))
            << testing::PrintToString(bytes);
    }
}

// Files thick with stray line ends, over many pieces of the reading: the
// records made on the chance of the written form stop where the line ends
// break it, however many CRs a piece holds, and the parser's reading holds.
TEST(AddContact, StrayLineEndsOverManyPieces) {
    // Repeats a whole unit of several characters, which the string constructor can do for a single
    // character only.
    const auto repeated = [](const std::string& unit, std::size_t times) {
        std::string bytes;
        for (std::size_t i = 0; i < times; ++i) bytes += unit;
        return bytes;
    };
    // The files run from 20000 bytes (only CRs) to 30000 (3000 units of 6 bytes and 4000 of 3).
    // The last two begin in the written form and break it after 18000 bytes, so records already
    // made from the good part have to fit with what follows.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"only CRs", std::string(20000, '\r')},
        {"CR CR LF", repeated("\r\r\n", 7000)},
        {"a CR inside each name", repeated("B\rx\r\n1\r\n", 3000)},
        {"the form, then only CRs", repeated("B\r\n1\r\n", 3000) + std::string(9000, '\r')},
        {"the form, then CR CR", repeated("B\r\n1\r\n", 3000) + repeated("C\r\r", 4000)},
    };
    TempDir dir;
    const std::string path = dir.path("db.dat");
    for (const auto& [label, bytes] : files) {
        SCOPED_TRACE(label);
        WriteBytes(path, bytes);
        std::vector<Contact> expected = db::ReadAllContacts(path).ToVector();
        const Contact contact{"N", "7"};
        expected.push_back(contact);
        db::AddContact(Bound(path), contact);
        ASSERT_EQ(ReadBytes(path), Written(PlainSelectionSort(expected)));
    }
}

// Unlike adding, deleting does not sort: taking X from C, X, A leaves C, A. The file is rewritten
// even when no name matches, so LF line ends become CR LF.
TEST(DeleteContacts, RemovesEveryEqualNameAndKeepsTheOrder) {
    // Names must match byte for byte, with case and trailing spaces counted. In the byte 26 case
    // the second A lies behind the mark and is not read, so it is missing from the result although
    // only B was deleted.
    const struct {
        const char* label;
        std::string before;
        std::string name;
        std::vector<Contact> after;
    } cases[] = {
        {"all equal names go",
         Written({{"A", "1"}, {"B", "2"}, {"A", "3"}, {"C", "4"}, {"A", "5"}}),
         "A",
         {{"B", "2"}, {"C", "4"}}},
        {"order kept, nothing sorted",
         Written({{"C", "1"}, {"X", "0"}, {"A", "2"}}),
         "X",
         {{"C", "1"}, {"A", "2"}}},
        {"no match still rewrites in the written form",
         "A\n1\nB\n2\n",
         "Q",
         {{"A", "1"}, {"B", "2"}}},
        {"case matters", Written({{kIvanov, "1"}}), kIvanovSmall, {{kIvanov, "1"}}},
        {"trailing space matters", Written({{"A", "1"}}), "A ", {{"A", "1"}}},
        {"a phone is no name", Written({{"A", "1"}}), "1", {{"A", "1"}}},
        {"empty name removes empty names",
         Written({{"", "1"}, {"A", "2"}, {"", "3"}}),
         "",
         {{"A", "2"}}},
        {"the only contact leaves an empty file", Written({{"A", "1"}}), "A", {}},
        {"tail behind byte 26 is dropped", Z("A\r\n1\r\nB\r\n2\r\n~A\r\n3\r\n"), "B", {{"A", "1"}}},
    };
    TempDir dir;
    const std::string path = dir.path("db.dat");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteBytes(path, c.before);
        db::DeleteContacts(Bound(path), c.name);
        EXPECT_EQ(ReadBytes(path), Written(c.after));
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
    }
}

// Needs no new contact, so it shows what sorting alone does to the bytes, down to an empty file
// that must stay empty.
TEST(SortDatabaseFile, RewritesInTheSelectionSortOrder) {
    const struct {
        const char* label;
        std::string before;
        std::vector<Contact> after;
    } cases[] = {
        {"worked example",
         Written({{"B", "1"}, {"A", "2"}, {"B", "3"}, {"A", "4"}}),
         {{"A", "2"}, {"A", "4"}, {"B", "3"}, {"B", "1"}}},
        {"empty file stays empty", "", {}},
        {"one contact, LF line ends", "A\n1\n", {{"A", "1"}}},
        {"byte 26 after the last line is gone",
         Z("B\r\n1\r\nA\r\n2\r\n~"),
         {{"A", "2"}, {"B", "1"}}},
        {"a beginning before the whole",
         Written({{kStore + " 2", "1"}, {kStore, "2"}}),
         {{kStore, "2"}, {kStore + " 2", "1"}}},
    };
    TempDir dir;
    const std::string path = dir.path("db.dat");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteBytes(path, c.before);
        db::SortDatabaseFile(Bound(path));
        EXPECT_EQ(ReadBytes(path), Written(c.after));
    }
}

TEST(SortDatabaseFile, MatchesAPlainSelectionSortOnRandomFiles) {
    std::mt19937 random(7);
    // Chosen for close calls: prefixes ("A", "A ", "AB", "AB\xff") and bytes above 0x7f, which a
    // signed comparison would wrongly put before "A".
    const char* names[] = {"", "A", "AB", "A ", "B", "\xc0", "\xe0", "\xa8", "AB\xff"};
    TempDir dir;
    const std::string path = dir.path("db.dat");
    for (int round = 0; round < 40; ++round) {
        // Up to 59 contacts share nine names, so any list of ten or more has equal names in it.
        std::vector<Contact> contacts(random() % 60);
        // The phone is the contact's index, which tells equal names apart: swapping two of them
        // changes the bytes and fails the comparison.
        for (std::size_t i = 0; i < contacts.size(); ++i)
            contacts[i] = {names[random() % std::size(names)], std::to_string(i)};
        WriteBytes(path, Written(contacts));
        db::SortDatabaseFile(Bound(path));
        ASSERT_EQ(ReadBytes(path), Written(PlainSelectionSort(contacts)));
    }
}

// Every writing operation, appending included, refuses the same way and
// changes nothing.
TEST(ChangingOperations, RefusalsChangeNothing) {
    TempDir dir;
    MakeRefusedPaths(dir);
    // Taken after the refused paths are made, so that they count as the state to be kept.
    const std::vector<std::string> before = dir.Entries();
    for (const WritingOperation& op : WritingOperations()) {
        SCOPED_TRACE(op.label);
        // A DatabaseFile with no path is refused with 102. This stands before the skip below, so
        // the creating operations are checked for it too.
        EXPECT_EQ(ErrorCode([&] { op.run(db::DatabaseFile()); }), 102);
        if (op.creates) continue;
        for (const Refusal& c : Refusals()) {
            SCOPED_TRACE(c.label);
            EXPECT_EQ(ErrorCode([&] { op.run(Bound(RefusedPath(dir, c))); }), c.code);
            EXPECT_EQ(dir.Entries(), before);
            EXPECT_EQ(dir.Entries("folder"), std::vector<std::string>{});
        }
    }
    // The entry lists show names alone, so the content of the read-only file is compared
    // separately.
    EXPECT_EQ(ReadBytes(dir.path("readonly.dat")), kUnsorted);
}

#if !defined(_WIN32)
// A sort or delete whose rewrite fails part-way loses nothing.
TEST(ChangingOperations, AFailingRewriteLeavesTheFileAsItWas) {
    std::vector<Contact> many;
    // The numbers count down from 2999, so the sort has real work to do and a sorted result could
    // not pass for the old file.
    for (int i = 0; i < 3000; ++i) many.push_back({"name " + std::to_string(2999 - i), "1"});
    many.push_back({"A", "2"});  // for the delete to remove
    const std::string before = Written(many);
    TempDir dir;
    const std::string path = dir.path("db.dat");
    for (const WritingOperation& op : WritingOperations()) {
        // The others append, or write a new content much smaller than this.
        if (!op.replaces || op.creates) continue;
        SCOPED_TRACE(op.label);
        WriteBytes(path, before);
        // Declared outside the block so that it outlives the guard, whose limit is meant for the
        // operation alone; the next WriteBytes needs the full size again.
        int code;
        {
            // The content is 40896 bytes, so the limit is 20448. Sorting writes the same amount
            // and deleting A just 6 bytes less, so both run into the limit about half-way.
            FileSizeLimit guard(before.size() / 2);
            code = ErrorCode([&] { op.run(Bound(path)); });
        }
        EXPECT_EQ(code, 223);
        EXPECT_EQ(ReadBytes(path), before);
        // The half-written new content must not stay behind as a second file.
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
    }
}
#endif  // !_WIN32

}  // namespace
