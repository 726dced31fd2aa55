#include "database/format/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "database/format/cp1251_table.h"
#include "tests/database/windows1251.h"

namespace db {
namespace {

using test::Windows1251;

unsigned char Key(const std::string& oneByte) {
    return static_cast<unsigned char>(oneByte.at(0));
}

ContactList Contacts(const std::vector<std::pair<const char*, const char*>>& utf8) {
    ContactList list;
    for (const auto& [name, phone] : utf8) list.push_back(Windows1251(name), Windows1251(phone));
    return list;
}

ContactList WorkedExampleDatabase() {
    return Contacts({{"Библиотека", "2-15-40"},
                     {"Бухгалтерия", "2-31-15"},
                     {"Гараж", "5-40-12"},
                     {"Склад", "3-07-15"}});
}

using Indices = std::vector<ContactIndex>;

TEST(IncrementalSearch, FollowsTheWorkedExampleKeyByKey) {
    const ContactList contacts = WorkedExampleDatabase();
    struct Step {
        SearchField field;
        const char* boxText;
        int key;  // a letter's code in the code page, or Backspace
        bool showAll;
        Indices matches;
    };
    const int b = Key(Windows1251("б"));
    const int i = Key(Windows1251("и"));
    const Step steps[] = {
        {SearchField::Name, "", b, false, {0, 1}},
        {SearchField::Name, "б", i, false, {0}},
        {SearchField::Name, "би", kBackspace, false, {0, 1}},
        {SearchField::Name, "б", kBackspace, true, {}},
        {SearchField::Phone, "", '1', false, {0, 1, 2, 3}},
        {SearchField::Phone, "1", '5', false, {0, 1, 3}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.boxText) + " + " + std::to_string(s.key));
        const IncrementalResult r = IncrementalSearch(contacts, s.field, Windows1251(s.boxText),
                                                      static_cast<unsigned char>(s.key));
        EXPECT_EQ(r.showAll, s.showAll);
        EXPECT_EQ(r.matches, s.matches);
    }
}

TEST(ExactSearch, FollowsTheWorkedExample) {
    const ContactList contacts = WorkedExampleDatabase();
    EXPECT_EQ(ExactSearch(contacts, Windows1251("Гараж"), "2-15-40"), (Indices{0, 2}));
    EXPECT_EQ(ExactSearch(contacts, Windows1251("гараж"), ""), Indices{});
}

TEST(ExactSearch, ComparesWholeFieldsByteForByte) {
    const ContactList contacts = Contacts(
        {{"Склад", "3-07-15"}, {"Склад ", ""}, {"склад", "3-07-15 "}, {"", "112"}, {"Склад", ""}});
    struct Case {
        const char* name;
        const char* phone;
        Indices expected;
    };
    const Case cases[] = {
        {"Склад", "none", {0, 4}},     // every equal name
        {"Склад ", "none", {1}},       // a trailing space is part of the name
        {"СКЛАД", "none", {}},         // no case folding
        {"Скла", "07", {}},            // no substrings
        {"none", "", {1, 4}},          // an empty phone box finds empty phones
        {"", "none", {3}},             // and an empty name box empty names
        {"Склад", "3-07-15", {0, 4}},  // both equal: listed once
        {"склад", "3-07-15", {0, 2}},  // name of one, phone of another
        {"none", "3-07-15 ", {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.phone);
        EXPECT_EQ(ExactSearch(contacts, Windows1251(c.name), Windows1251(c.phone)), c.expected);
    }
    EXPECT_EQ(ExactSearch(ContactList(), "", ""), Indices{});
}

TEST(IncrementalSearch, EmptyDatabaseFindsNothingAndBackspaceShowsAll) {
    const ContactList empty;
    for (SearchField field : {SearchField::Name, SearchField::Phone}) {
        IncrementalResult typed = IncrementalSearch(empty, field, "", 'a');
        EXPECT_FALSE(typed.showAll);
        EXPECT_TRUE(typed.matches.empty());
        EXPECT_TRUE(IncrementalSearch(empty, field, "", kBackspace).showAll);
        EXPECT_TRUE(IncrementalSearch(empty, field, "x", kBackspace).showAll);
        IncrementalResult erased = IncrementalSearch(empty, field, "xy", kBackspace);
        EXPECT_FALSE(erased.showAll);
        EXPECT_TRUE(erased.matches.empty());
    }
}

TEST(IncrementalSearch, FindsNamesContainingTheTextWhateverTheCase) {
    const ContactList contacts = Contacts({{"Иванов Иван", "1"},  // 0
                                           {"ПЕТРОВ", "2"},       // 1
                                           {"сидоров", "3"},      // 2
                                           {"ООО Ёлка", "4"},     // 3
                                           {"Library ABC", "5"},  // 4
                                           {"ёлки-палки", "6"},   // 5
                                           {"Склад №2", "7"},     // 6
                                           {"ааааа", "8"},        // 7
                                           {"", "9"}});           // 8
    struct Case {
        const char* boxText;
        const char* key;
        Indices expected;
    };
    const Case cases[] = {
        {"ивано", "в", {0}},   // small finds capital
        {"Петро", "в", {1}},   // mixed finds all capitals
        {"СИДОРО", "В", {2}},  // capitals find small
        {"", "Ё", {3, 5}},     // Ё and ё are one letter for the search
        {"ёлк", "А", {3}},     {"ЁЛКИ", "-", {5}},       {"librar", "Y", {4}},  // Latin both ways
        {"ab", "c", {4}},      {"Иванов Ива", "н", {0}},                        // the whole name
        {"ива", "н", {0}},      // found twice in one name, listed once
        {"ааа", "а", {7}},      // overlapping positions, listed once
        {"Склад №", "2", {6}},  // the end of the name
        {"№", "2", {6}},        // digits and signs as they stand
        {"Склад №2", " ", {}},  // longer than the name
        {"алк", "и", {5}},      // inside the name
        {"иван", "ы", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.boxText) + " + " + c.key);
        const IncrementalResult r = IncrementalSearch(
            contacts, SearchField::Name, Windows1251(c.boxText), Key(Windows1251(c.key)));
        EXPECT_FALSE(r.showAll);
        EXPECT_EQ(r.matches, c.expected);
    }
}

TEST(IncrementalSearch, BackspaceDropsTheLastByteAndSearchesCaseFree) {
    const ContactList contacts =
        Contacts({{"Гараж", "2-15-40 ДОБ"}, {"гаражи", "2-15-40 доб"}, {"Склад", "Доб. 15"}});
    struct Case {
        SearchField field;
        const char* boxText;
        bool showAll;
        Indices expected;
    };
    const Case cases[] = {
        {SearchField::Name, "ГАРАЖИ", false, {0, 1}},  // searches ГАРАЖ
        {SearchField::Name, "гаражи!", false, {1}},
        {SearchField::Name, "Г", true, {}},
        {SearchField::Name, "", true, {}},
        {SearchField::Phone, "40 доб ", false, {0, 1}},  // phones case-free after Backspace
        {SearchField::Phone, "ДОБx", false, {0, 1, 2}},
        {SearchField::Phone, "5", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxText);
        const IncrementalResult r =
            IncrementalSearch(contacts, c.field, Windows1251(c.boxText), kBackspace);
        EXPECT_EQ(r.showAll, c.showAll);
        EXPECT_EQ(r.matches, c.expected);
    }
}

TEST(IncrementalSearch, TypedPhoneTextComparesExactly) {
    const ContactList contacts =
        Contacts({{"A", "2-15-40 ДОБ"}, {"B", "2-15-40 доб"}, {"C", "215"}});
    struct Case {
        const char* boxText;
        const char* key;
        Indices expected;
    };
    const Case cases[] = {
        {"2-15-40 Д", "О", {0}}, {"2-15-40 д", "о", {1}},
        {"2-15-40 Д", "о", {}},  // the same text case-free would find nothing either
        {"40 до", "Б", {}},      // the capital does not find the small letter
        {"40 ДО", "Б", {0}},     {"1", "5", {0, 1, 2}},
        {"21", "5", {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.boxText) + " + " + c.key);
        const IncrementalResult r = IncrementalSearch(
            contacts, SearchField::Phone, Windows1251(c.boxText), Key(Windows1251(c.key)));
        EXPECT_FALSE(r.showAll);
        EXPECT_EQ(r.matches, c.expected);
    }
}

TEST(IncrementalSearch, ControlCodesAreAppendedLikeAnyOtherByte) {
    ContactList contacts;
    contacts.push_back("Enter", "1");
    contacts.push_back("Esc\x1B", "2\x1B");
    contacts.push_back(std::string("Nul\0", 4), "3");
    struct Case {
        SearchField field;
        const char* boxText;
        unsigned char key;
        Indices expected;
    };
    const Case cases[] = {
        {SearchField::Name, "Enter", 13, {}},
        {SearchField::Name, "", 13, {}},
        {SearchField::Name, "esc", 27, {1}},
        {SearchField::Phone, "2", 27, {1}},
        {SearchField::Phone, "", 9, {}},
        {SearchField::Name, "nul", 0, {2}},
        {SearchField::Name, "", 0, {2}},
        {SearchField::Phone, "", 0, {}},  // no phone holds a zero byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.boxText) + " + " + std::to_string(c.key));
        const IncrementalResult r = IncrementalSearch(contacts, c.field, c.boxText, c.key);
        EXPECT_FALSE(r.showAll);
        EXPECT_EQ(r.matches, c.expected);
    }
}

// The scan as written out in words: every start position wholly inside the
// field, both sides lower-cased for a case-free comparison.
bool ContainsByDefinition(std::string_view field, std::string_view text, bool caseFree) {
    if (text.size() > field.size()) return false;
    for (std::size_t p = 0; p + text.size() <= field.size(); ++p) {
        bool equal = true;
        for (std::size_t k = 0; k < text.size() && equal; ++k) {
            unsigned char f = static_cast<unsigned char>(field[p + k]);
            unsigned char t = static_cast<unsigned char>(text[k]);
            if (caseFree) {
                f = LowercaseByte(f);
                t = LowercaseByte(t);
            }
            equal = f == t;
        }
        if (equal) return true;
    }
    return false;
}

TEST(IncrementalSearch, AgreesWithTheDefinitionOnRandomTexts) {
    // Few bytes, with both cases of Latin, Cyrillic and other letters, so that
    // matches near the ends of fields and false starts are common; fields
    // and texts both short and long, around the lengths the scan treats
    // differently.
    const std::string bytes = std::string("aAbB\xE0\xC0\xB8\xA8\x80\x90 1\0", 13);
    std::mt19937 random(99);
    std::uniform_int_distribution<std::size_t> byte(0, bytes.size() - 1);
    struct Shape {
        std::size_t maxField;
        std::size_t maxBox;
    };
    const Shape shapes[] = {{12, 4}, {40, 3}, {70, 40}};
    for (const Shape& shape : shapes) {
        std::uniform_int_distribution<std::size_t> fieldLength(0, shape.maxField);
        std::uniform_int_distribution<std::size_t> boxLength(0, shape.maxBox);
        auto randomText = [&](std::size_t length) {
            std::string s;
            while (s.size() < length) s.push_back(bytes[byte(random)]);
            return s;
        };
        for (int round = 0; round < 150; ++round) {
            ContactList contacts;
            // The fields lie side by side, so a scan that reads past its
            // field finds the next field's bytes and lists a wrong contact.
            for (int i = 0; i < 40; ++i)
                contacts.push_back(randomText(fieldLength(random)),
                                   randomText(fieldLength(random)));
            ContactList reversed = contacts;
            std::vector<std::size_t> backwards;
            for (std::size_t i = contacts.size(); i > 0; --i) backwards.push_back(i - 1);
            reversed.reorder(backwards);
            for (int query = 0; query < 20; ++query) {
                const SearchField field = query % 2 ? SearchField::Phone : SearchField::Name;
                std::string box = randomText(boxLength(random));
                const std::size_t q = static_cast<std::size_t>(query);
                if (query % 7 == 0) {
                    // A text taken from a field, so that long texts match too.
                    box = std::string(contacts.name(q).substr(contacts.name(q).size() / 3));
                } else if (query % 7 == 3) {
                    // The end of one field and the start of the next: found
                    // only by a scan that reads past the field's end.
                    box = std::string(contacts.name(q).substr(contacts.name(q).size() / 2)) +
                          std::string(contacts.phone(q).substr(0, 3)) +
                          std::string(contacts.name(q + 1).substr(0, 3));
                }
                const bool backspace = query % 5 == 0;
                const unsigned char key =
                    backspace ? kBackspace : static_cast<unsigned char>(bytes[byte(random)]);
                const std::string text =
                    backspace ? box.substr(0, std::max<std::size_t>(box.size(), 1) - 1)
                              : box + static_cast<char>(key);
                const bool caseFree = backspace || field == SearchField::Name;
                // As read from a file (fields side by side in list order) and
                // in reverse order (as after a sort), which are scanned
                // differently.
                for (const ContactList* list : {&contacts, &reversed}) {
                    const IncrementalResult r = IncrementalSearch(*list, field, box, key);
                    if (backspace && box.size() <= 1) {
                        EXPECT_TRUE(r.showAll);
                        EXPECT_TRUE(r.matches.empty());
                        continue;
                    }
                    Indices expected;
                    for (std::size_t i = 0; i < list->size(); ++i) {
                        const std::string_view f =
                            field == SearchField::Name ? list->name(i) : list->phone(i);
                        if (ContainsByDefinition(f, text, caseFree))
                            expected.push_back(static_cast<ContactIndex>(i));
                    }
                    ASSERT_FALSE(r.showAll);
                    ASSERT_EQ(r.matches, expected)
                        << "fields up to " << shape.maxField << ", round " << round << ", query "
                        << query << (list == &reversed ? ", reversed" : "");
                }
            }
        }
    }
}

// A list read from a file in the written form is searched over its bytes,
// line by line, before any record is made. It must find exactly what the
// same contacts find as records: names and phones told apart by their line,
// a field with several hits listed once, texts at the very end of the bytes,
// empty fields for an empty exact text, and a typed Enter finding nothing.
TEST(Search, AListReadInTheWrittenFormFindsWhatItsRecordsFind) {
    const std::string bytes = std::string("aAbB\xE0\xC0\xB8\xA8 1\0", 11);
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> byte(0, bytes.size() - 1);
    auto randomText = [&](std::size_t length) {
        std::string text;
        while (text.size() < length) text.push_back(bytes[byte(random)]);
        return text;
    };
    const auto readInTheWrittenForm = [](const ContactList& contacts) {
        ContactList read;
        std::string written;
        for (std::size_t i = 0; i < contacts.size(); ++i)
            written.append(contacts.name(i))
                .append("\r\n")
                .append(contacts.phone(i))
                .append("\r\n");
        read.StorageForReading().Append(written);
        EXPECT_TRUE(read.IndexWrittenForm());
        EXPECT_EQ(read.layout(), ContactList::Layout::Lines);
        return read;
    };
    for (const std::size_t maxField : {std::size_t{3}, std::size_t{20}, std::size_t{90}}) {
        std::uniform_int_distribution<std::size_t> fieldLength(0, maxField);
        for (int round = 0; round < 60; ++round) {
            ContactList contacts;
            for (int i = 0; i < 30; ++i)
                contacts.push_back(randomText(fieldLength(random)),
                                   randomText(fieldLength(random)));
            for (int query = 0; query < 12; ++query) {
                SCOPED_TRACE("fields up to " + std::to_string(maxField) + ", round " +
                             std::to_string(round) + ", query " + std::to_string(query));
                // A box text taken from a field now and then, so that hits
                // are common and fall at a field's ends.
                const std::size_t source = static_cast<std::size_t>(random() % contacts.size());
                std::string box = query % 2 == 0
                                      ? std::string(contacts.name(source))
                                      : randomText(static_cast<std::size_t>(random() % 3));
                if (box.size() > 1 && query % 3 == 0) box = box.substr(box.size() / 2);
                const unsigned char keys[] = {static_cast<unsigned char>(bytes[byte(random)]),
                                              kBackspace, 13};
                for (const SearchField field : {SearchField::Name, SearchField::Phone}) {
                    for (const unsigned char key : keys) {
                        const ContactList read = readInTheWrittenForm(contacts);
                        const IncrementalResult fromBytes =
                            IncrementalSearch(read, field, box, key);
                        const IncrementalResult fromRecords =
                            IncrementalSearch(contacts, field, box, key);
                        EXPECT_EQ(fromBytes.showAll, fromRecords.showAll);
                        EXPECT_EQ(fromBytes.matches, fromRecords.matches) << "key " << int(key);
                    }
                }
                const std::string phone =
                    query % 4 == 0 ? std::string() : std::string(contacts.phone(source));
                for (const std::string& name :
                     {box, std::string(contacts.name(source)), std::string()}) {
                    const ContactList read = readInTheWrittenForm(contacts);
                    EXPECT_EQ(ExactSearch(read, name, phone), ExactSearch(contacts, name, phone));
                }
            }
        }
    }
}

// The matches are numbered in 32 bits: every contact a list may hold has
// a number, the last of them too, and a count beyond that is refused.
TEST(ContactIndex, NumbersEveryContactOfAListThatFits) {
    const struct {
        std::uint64_t contacts;
        bool fits;
    } cases[] = {
        {0, true},
        {1, true},
        {kMaxContacts, true},
        {kMaxContacts + 1, false},
        {std::uint64_t{1} << 33, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ContactCountFits(c.contacts), c.fits) << c.contacts;
    // The last contact of the largest list that fits keeps its number.
    EXPECT_EQ(static_cast<std::uint64_t>(static_cast<ContactIndex>(kMaxContacts - 1)),
              kMaxContacts - 1);
}

}  // namespace
}  // namespace db
