// What every change of the directory answers: what it did and which
// contact to show; and the fields a change refuses to write.
#include "database/store/change_result.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "database/store/directory.h"
#include "file_test_support.h"

namespace {

using namespace filetest;
using Outcome = db::ChangeResult::Outcome;

constexpr char kFile[] = "B\r\n2\r\nD\r\n4\r\n";

TEST(ChangeResult, SaysWhatHappenedAndWhichContactToShow) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, kFile);
    db::Directory directory;
    directory.Bind(path);

    db::ChangeResult result = directory.Add({"C", "3"});
    EXPECT_EQ(result.outcome, Outcome::Done);
    EXPECT_EQ(result.shown, 1u);
    EXPECT_EQ(result.added, 1u);

    result = directory.AddMany(List({{"C", "3"}, {"A", "1"}, {"A", "1"}}), true);
    EXPECT_EQ(result.outcome, Outcome::Done);
    EXPECT_FALSE(result.shown.has_value());
    EXPECT_EQ(result.added, 2u);

    result = directory.AddMany(List({{"C", "3"}}), true);
    EXPECT_EQ(result.outcome, Outcome::Nothing);
    EXPECT_EQ(result.added, 0u);

    result = directory.ReplaceShown({4, {"D", "4"}}, {"0", "0"});
    EXPECT_EQ(result.outcome, Outcome::Done);
    EXPECT_EQ(result.shown, 0u);
    EXPECT_EQ(directory.ReplaceShown({4, {"D", "4"}}, {"0", "0"}).outcome, Outcome::Refused);

    EXPECT_EQ(directory.DeleteShown({{0, {"0", "0"}}}).outcome, Outcome::Done);
    EXPECT_EQ(directory.Delete("A").outcome, Outcome::Done);
    EXPECT_EQ(directory.Sort().outcome, Outcome::Done);
    EXPECT_EQ(ReadBytes(path), "B\r\n2\r\nC\r\n3\r\n");
}

// Among equal contacts the one shown is the first of them, as the table
// would find it row by row.
TEST(ChangeResult, AnAdditionShowsTheFirstOfTheEqualContacts) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, "B\r\n2\r\nA\r\n1\r\nB\r\n1\r\nB\r\n2\r\nC\r\n3\r\nB\r\n2\r\n");
    db::Directory directory;
    directory.Bind(path);
    const db::ChangeResult result = directory.Add({"B", "2"});
    const db::ContactList& written = directory.contacts();
    std::size_t first = 0;
    while (first < written.size() && written.at(first) != Contact{"B", "2"}) ++first;
    EXPECT_EQ(result.shown, first);
    EXPECT_EQ(directory.Add({"", ""}).shown, 0u);
}

// A field holding a line end or a byte 26, written raw, would read back as
// other contacts: every change that writes fields refuses it before it
// touches the file, whatever the window's boxes let through.
TEST(ChangeResult, FieldsHoldingLineBytesAreRefusedAndNothingIsWritten) {
    const std::string bad[] = {"a\rb", "a\nb",
                               std::string("a\x1a"
                                           "b"),
                               "\r\n", "x\n"};
    TempDir dir;
    const std::string path = dir.path("db.dat");
    for (const std::string& field : bad) {
        const std::pair<const char*, std::function<void(db::Directory&)>> changes[] = {
            {"add name",
             [&](db::Directory& d) {
                 d.Add({field, "1"});
             }},
            {"add phone",
             [&](db::Directory& d) {
                 d.Add({"A", field});
             }},
            {"add many",
             [&](db::Directory& d) {
                 d.AddMany(List({{"A", "1"}, {field, "2"}}), false);
             }},
            {"replace",
             [&](db::Directory& d) {
                 d.ReplaceShown({0, {"B", "2"}}, {"B", field});
             }},
        };
        for (const auto& [what, change] : changes) {
            SCOPED_TRACE(testing::PrintToString(field) + " " + what);
            WriteBytes(path, kFile);
            db::Directory directory;
            directory.Bind(path);
            EXPECT_THROW(change(directory), db::FieldRefused);
            EXPECT_EQ(ReadBytes(path), kFile);
            EXPECT_FALSE(directory.CanUndo());
        }
    }
}

}  // namespace
