// The as-you-type search of a database file, made on the chunks as they are
// read, against the search of the list read from the same file.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "database/format/record_parser.h"
#include "database/format/search.h"
#include "database/store/directory.h"
#include "file_test_support.h"

namespace {

using namespace filetest;

// A key press searches the file while reading it, chunk by chunk: across
// chunks of the reader and blocks of the vectors, with lines longer than a
// block and matches at a chunk's edge, it finds what the search of the list
// read from the file finds, and leaves that list as contacts(). A file
// that is not in the written form (LF alone here and there, a missing last
// line end) is found in the same way.
TEST(SearchWhileReading, FindsWhatTheListsSearchFinds) {
    std::mt19937 random(11);
    const char letters[] = {'a', 'A', 'b', '\xE8', '\xC8', '\xE2', ' ', '1', '-'};
    const auto field = [&](std::size_t longest) {
        std::string text(random() % (longest + 1), 'a');
        for (char& c : text) c = letters[random() % sizeof letters];
        return text;
    };
    std::string written;
    while (written.size() < 3 * 256 * 1024 + 777)
        written.append(field(random() % 8 == 0 ? 300 : 30))
            .append("\r\n")
            .append(field(12))
            .append("\r\n");
    std::string other = written;
    for (std::size_t at = 100; at + 1 < other.size(); at += 50001)
        if (other[at] == '\r') other.erase(at, 1);
    other.pop_back();
    TempDir dir;
    const std::string path = dir.path("db.dat");
    for (const std::string* bytes : {&written, &other}) {
        WriteBytes(path, *bytes);
        const ContactList list = db::ParseDatabaseBytes(*bytes);
        db::Directory directory;
        directory.Bind(path);
        const struct {
            db::SearchField field;
            std::string box;
            unsigned char key;
        } keys[] = {{db::SearchField::Name, "", 0xE8},    {db::SearchField::Name, "a", 'B'},
                    {db::SearchField::Name, "\xC8", 'a'}, {db::SearchField::Name, "ab", 8},
                    {db::SearchField::Phone, "1", '-'},   {db::SearchField::Phone, "", 'A'},
                    {db::SearchField::Phone, "1-", 8},    {db::SearchField::Name, "a", 13},
                    {db::SearchField::Name, "x", 8}};
        for (const auto& k : keys) {
            SCOPED_TRACE(::testing::PrintToString(k.box) + " then " + std::to_string(k.key));
            const db::IncrementalResult r = directory.IncrementalSearch(k.field, k.box, k.key);
            const db::IncrementalResult wanted = db::IncrementalSearch(list, k.field, k.box, k.key);
            EXPECT_EQ(r.showAll, wanted.showAll);
            EXPECT_EQ(r.matches, wanted.matches);
            EXPECT_EQ(r.text, wanted.text);
            EXPECT_EQ(r.caseFree, wanted.caseFree);
            EXPECT_TRUE(directory.contacts() == list);
        }
    }
}

}  // namespace
