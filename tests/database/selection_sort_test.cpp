#include "database/format/selection_sort.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/database/windows1251.h"

namespace db {
namespace {

using test::Windows1251;

bool PlainLess(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < common; ++k) {
        const auto x = static_cast<unsigned char>(a[k]);
        const auto y = static_cast<unsigned char>(b[k]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

// The sort as it has always been written: quadratic, and the definition of
// the order that the fast one must reproduce exactly.
std::vector<Contact> PlainSelectionSort(std::vector<Contact> contacts) {
    const auto less = PlainLess;
    for (std::size_t i = 0; i + 1 < contacts.size(); ++i) {
        std::size_t m = i;
        for (std::size_t j = i + 1; j < contacts.size(); ++j)
            if (less(contacts[j].name, contacts[m].name)) m = j;
        std::swap(contacts[i], contacts[m]);
    }
    return contacts;
}

std::vector<Contact> Sorted(const std::vector<Contact>& contacts) {
    ContactList list = ContactList::from(contacts);
    SelectionSortByName(list);
    return list.ToVector();
}

TEST(SelectionSortByName, WorkedExampleReversesEqualNamesAsSelectionSortDoes) {
    const std::vector<Contact> file = {{"B", "1"}, {"A", "2"}, {"B", "3"}, {"A", "4"}};
    const std::vector<Contact> expected = {{"A", "2"}, {"A", "4"}, {"B", "3"}, {"B", "1"}};
    EXPECT_EQ(Sorted(file), expected);
}

TEST(SelectionSortByName, EmptyAndSingleListsStayAsTheyAre) {
    EXPECT_EQ(Sorted({}), std::vector<Contact>{});
    EXPECT_EQ(Sorted({{"Z", "1"}}), (std::vector<Contact>{{"Z", "1"}}));
}

// Each pair is in exact byte order, first before second.
TEST(SelectionSortByName, OrdersByUnsignedBytes) {
    struct Case {
        const char* what;
        std::string first;
        std::string second;
    };
    const Case cases[] = {
        {"a beginning before the whole", Windows1251("Склад"), Windows1251("Склад 2")},
        {"a trailing space after", Windows1251("Склад"), Windows1251("Склад ")},
        {"the empty name first", "", " "},
        {"space before digits", " 1", "0"},
        {"digits before Latin capitals", "9", "A"},
        {"Latin capitals before small", "Z", "a"},
        {"Latin before Cyrillic", "z", Windows1251("Ё")},
        {"Ё before ё", Windows1251("Ё"), Windows1251("ё")},
        {"ё before А", Windows1251("ё"), Windows1251("А")},
        {"Я before а", Windows1251("Я"), Windows1251("а")},
        {"capitals before small Cyrillic", Windows1251("Иванов"), Windows1251("иванов")},
        {"byte 255 last", Windows1251("я"), "\xFF\xFF"},
        {"a zero byte after the end", "A", std::string("A\0", 2)},
        {"the ninth byte decides", "ABCDEFGH1", "ABCDEFGH2"},
        {"eight equal bytes, then longer", "ABCDEFGH", "ABCDEFGH "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Contact> ordered = {{c.first, "1"}, {c.second, "2"}};
        const std::vector<Contact> reversed = {{c.second, "2"}, {c.first, "1"}};
        EXPECT_EQ(Sorted(reversed), ordered);
        EXPECT_EQ(Sorted(ordered), ordered);
    }
}

// Names drawn from few bytes, so that most are equal to or beginnings of
// others, including long names that agree in their first eight bytes and
// names that differ only by zero bytes at the end.
std::vector<Contact> RandomContacts(std::mt19937& random, std::size_t n, std::size_t maxLength) {
    const std::string bytes = std::string("A B\0", 4) + "\xA8\xC0\xE0\xFF";
    const std::string longPrefix = "\xC0\xC0\xC0\xC0\xC0\xC0\xC0\xC0";
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> byte(0, bytes.size() - 1);
    std::bernoulli_distribution prefixed(0.2);
    std::vector<Contact> contacts;
    for (std::size_t i = 0; i < n; ++i) {
        std::string name = prefixed(random) ? longPrefix : "";
        for (std::size_t k = length(random); k > 0; --k) name.push_back(bytes[byte(random)]);
        contacts.push_back({name, std::to_string(i)});  // the phone tells contacts apart
    }
    return contacts;
}

TEST(SelectionSortByName, GivesThePlainSelectionSortOrderOnRandomLists) {
    std::mt19937 random(20240611);
    struct Shape {
        std::size_t lists;
        std::size_t maxSize;
        std::size_t maxLength;
    };
    const Shape shapes[] = {{400, 12, 2}, {200, 70, 3}, {20, 700, 4}, {2, 3000, 10}};
    for (const Shape& shape : shapes) {
        std::uniform_int_distribution<std::size_t> size(0, shape.maxSize);
        for (std::size_t l = 0; l < shape.lists; ++l) {
            const std::vector<Contact> contacts =
                RandomContacts(random, size(random), shape.maxLength);
            const std::vector<Contact> expected = PlainSelectionSort(contacts);
            ASSERT_EQ(Sorted(contacts), expected) << contacts.size() << " contacts";
            // A sorted list goes through the sort unchanged.
            ASSERT_EQ(Sorted(expected), expected);
        }
    }
}

TEST(SelectionSortByName, SortsAnAppendedContactIntoASortedList) {
    std::mt19937 random(7);
    std::vector<Contact> contacts = PlainSelectionSort(RandomContacts(random, 500, 3));
    for (const char* added : {"", "A", "B", "\xFF", "A A"}) {
        std::vector<Contact> withAdded = contacts;
        withAdded.push_back({added, "new"});
        EXPECT_EQ(Sorted(withAdded), PlainSelectionSort(withAdded)) << added;
    }
}

// A sorted list with one contact behind it, as an addition leaves it, with
// many equal names, so that the order of equal names shows; and a list in
// order but for a contact that is not the last.
TEST(SelectionSortByName, OneContactBehindASortedRunGoesWherePlainSelectionSortPutsIt) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        std::vector<Contact> contacts =
            PlainSelectionSort(RandomContacts(random, 1 + random() % 60, 1 + round % 3));
        for (std::size_t i = 0; i < contacts.size(); ++i) contacts[i].phone = std::to_string(i);
        std::vector<Contact> withAdded = contacts;
        const Contact added = round % 2 == 0
                                  ? Contact{contacts[random() % contacts.size()].name, "new"}
                                  : RandomContacts(random, 1, 2).front();
        withAdded.push_back(added);
        ASSERT_EQ(Sorted(withAdded), PlainSelectionSort(withAdded)) << round;
        std::vector<Contact> inside = withAdded;
        std::swap(inside[random() % inside.size()], inside.back());
        ASSERT_EQ(Sorted(inside), PlainSelectionSort(inside)) << round;
    }
}

// The list as a file in the written form reads it: a view of its bytes,
// whose records are made when the sort asks for them, noting the order of
// the names as they are made.
ContactList ReadAsWritten(const std::vector<Contact>& contacts) {
    const ContactList built = ContactList::from(contacts);
    ContactList read;
    read.StorageForReading().Append(built.Bytes());
    EXPECT_TRUE(read.IndexWrittenForm());
    return read;
}

// An addition to a file in the written form: the file's contacts read,
// their order seen as the records are made, one contact appended, sorted.
// The order must be the plain one, whatever the file held: sorted with many
// equal names, sorted but for one contact, or not sorted at all; and each
// contact the sort says it did not move keeps its order to the others.
TEST(SelectionSortByName, AnAdditionToAFileReadAsWrittenGivesThePlainOrder) {
    std::mt19937 random(20261225);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        std::vector<Contact> file = RandomContacts(random, random() % 50, 1 + round % 3);
        if (round % 4 != 3) file = PlainSelectionSort(file);
        if (round % 4 == 2 && file.size() > 1)
            std::swap(file.front(), file[random() % file.size()]);
        for (std::size_t i = 0; i < file.size(); ++i) file[i].phone = std::to_string(i);
        const Contact added = round % 2 == 0 && !file.empty()
                                  ? Contact{file[random() % file.size()].name, "new"}
                                  : Contact{RandomContacts(random, 1, 2).front().name, "new"};
        std::vector<Contact> withAdded = file;
        withAdded.push_back(added);

        ContactList list = ReadAsWritten(file);
        list.ExpectSortByName();
        list.push_back(added);
        std::vector<std::size_t> moved;
        const bool told = SelectionSortByName(list, &moved);
        const std::vector<Contact> sorted = list.ToVector();
        ASSERT_EQ(sorted, PlainSelectionSort(withAdded));
        if (!told) {
            EXPECT_TRUE(moved.empty());
            continue;
        }
        // The contacts not told as moved stand in their old order (the
        // phones number them, the added one last).
        const auto number = [&](const Contact& c) {
            return c.phone == "new" ? file.size() : std::stoul(c.phone);
        };
        std::size_t next = 0;
        std::size_t previous = 0;
        bool any = false;
        for (std::size_t p = 0; p < sorted.size(); ++p) {
            if (next < moved.size() && moved[next] == p) {
                ++next;
                continue;
            }
            if (any) {
                ASSERT_LT(previous, number(sorted[p])) << p;
            }
            previous = number(sorted[p]);
            any = true;
        }
        ASSERT_EQ(next, moved.size()) << "positions told ascend and lie in the list";
    }
}

// The order of neighbours as making the records of a file sees it, names
// compared 64 bytes at a time where the buffer has room behind them and
// byte by byte near its end: a difference at either side of each boundary,
// beginnings, equal names, and bytes above 127.
TEST(ContactListNameOrder, SeesTheOrderOfNeighboursAsAPlainComparison) {
    const std::string a32(32, 'a');
    const std::string a40(40, 'a');
    const std::string pairs[][2] = {
        {"a", "b"},
        {"", "a"},
        {"abc", "abc"},
        {a32, a32},
        {a40, a40},
        {a32, a32 + "a"},
        {std::string(31, 'a') + "a", std::string(31, 'a') + "b"},
        {a32 + "a", a32 + "b"},
        {a40 + "a", a40 + "b"},
        {std::string(15, 'a') + "a", std::string(15, 'a') + "b"},
        {std::string(16, 'a'), std::string(16, 'a') + "\x01"},
        {std::string(47, 'a') + "a", std::string(47, 'a') + "b"},
        {std::string(63, 'a') + "a", std::string(63, 'a') + "b"},
        {std::string(64, 'a'), std::string(64, 'a')},
        {std::string(64, 'a'), std::string(64, 'a') + "a"},
        {std::string(64, 'a') + "a", std::string(64, 'a') + "b"},
        {std::string(70, 'a') + "a", std::string(70, 'a') + "b"},
        {std::string(80, 'a'), std::string(80, 'a')},
        {std::string(63, 'a') + "\xFF", std::string(63, 'a')},
        {"\x7F", "\x80"},
        {"z", "\xFF"},
        {std::string("a\0", 2), "a\x01"},
    };
    for (const auto& pair : pairs) {
        for (const bool nearTheEnd : {false, true}) {
            for (const bool reversed : {false, true}) {
                const std::string& first = reversed ? pair[1] : pair[0];
                const std::string& second = reversed ? pair[0] : pair[1];
                SCOPED_TRACE(first + " / " + second + (nearTheEnd ? " at the end" : ""));
                std::vector<Contact> contacts = {{first, "1"}, {second, "2"}};
                // Contacts behind give the buffer room after the two names.
                if (!nearTheEnd)
                    for (int i = 0; i < 3; ++i) contacts.push_back({"\xFF\xFF" + a40 + a40, ""});
                const ContactList list = ReadAsWritten(contacts);
                list.ExpectSortByName();
                const ContactList::NameOrder& seen = list.NamesSeen();
                ASSERT_EQ(seen.counted, contacts.size());
                const bool inOrder = !PlainLess(second, first);
                EXPECT_EQ(seen.inOrder >= 2, inOrder);
                if (inOrder) {
                    EXPECT_EQ(seen.equalToNext[0] != 0, first == second);
                }
            }
        }
    }
}

// What the sort says it moved when a contact goes in among equal names:
// the new one, and the first of each group of equal names behind it, which
// the selection sort puts at its group's end; a name alone just moves up.
TEST(SelectionSortByName, TellsWhatAnAdditionMovedAmongEqualNames) {
    const std::vector<Contact> file = {{"A", "1"}, {"B", "2"}, {"B", "3"}, {"C", "4"},
                                       {"D", "5"}, {"D", "6"}, {"D", "7"}};
    ContactList list = ReadAsWritten(file);
    list.ExpectSortByName();
    list.push_back("AB", "new");
    std::vector<std::size_t> moved;
    ASSERT_TRUE(SelectionSortByName(list, &moved));
    const std::vector<Contact> expected = {{"A", "1"}, {"AB", "new"}, {"B", "3"}, {"B", "2"},
                                           {"C", "4"}, {"D", "6"},    {"D", "7"}, {"D", "5"}};
    EXPECT_EQ(list.ToVector(), expected);
    EXPECT_EQ(moved, (std::vector<std::size_t>{1, 3, 7}));
}

}  // namespace
}  // namespace db
