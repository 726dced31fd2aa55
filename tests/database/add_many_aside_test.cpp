// An import's addition made aside, as on a thread of its own: the file, the
// contacts the window shows and the history change only as the addition
// says, and a stop before the replacement leaves all three as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/store/directory.h"
#include "file_test_support.h"

namespace {

using namespace filetest;

constexpr char kFile[] = "B\r\n2\r\nD\r\n4\r\n";
// Not the written form (LF only): the first change rewrites it whole.
constexpr char kOtherForm[] = "B\n2\nD\n4";

struct Stop {};

TEST(AddManyAside, MadeAndAdoptedItIsAddManyWithItsUndo) {
    for (const char* start : {kFile, kOtherForm}) {
        SCOPED_TRACE(start);
        TempDir dir;
        const std::string path = dir.path("db.dat");
        WriteBytes(path, start);
        db::Directory directory;
        directory.Bind(path);
        directory.List();
        const db::ContactList shown = directory.contacts();

        std::vector<double> steps;
        bool replacing = false;
        const db::Directory::ChangeSteps report{[&](double done) { steps.push_back(done); },
                                                [&] { replacing = true; }};
        const db::ChangeResult result =
            directory.AddManyAside(List({{"C", "3"}, {"A", "1"}, {"B", "2"}}), true, report);
        EXPECT_EQ(result.added, 2u);
        EXPECT_TRUE(replacing);
        EXPECT_FALSE(steps.empty());
        EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
        EXPECT_EQ(ReadBytes(path), "A\r\n1\r\nB\r\n2\r\nC\r\n3\r\nD\r\n4\r\n");
        // Until adopted, the window's contacts and the history are as they were.
        EXPECT_EQ(directory.contacts(), shown);
        EXPECT_FALSE(directory.CanUndo());

        directory.AdoptAside();
        EXPECT_EQ(directory.contacts(), List({{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}}));
        ASSERT_TRUE(directory.CanUndo());
        EXPECT_EQ(directory.Undo().outcome, db::ChangeResult::Outcome::Done);
        EXPECT_EQ(ReadBytes(path), start);
    }
}

// A stop at any step before the replacement: the file byte for byte, the
// contacts shown and the history as they were.
TEST(AddManyAside, AStopBeforeTheReplacementLeavesEverythingAsItWas) {
    for (int stopAt = 0; stopAt < 8; ++stopAt) {
        SCOPED_TRACE(stopAt);
        TempDir dir;
        const std::string path = dir.path("db.dat");
        WriteBytes(path, kOtherForm);
        db::Directory directory;
        directory.Bind(path);
        directory.List();
        const db::ContactList shown = directory.contacts();
        int step = 0;
        bool replacing = false;
        const db::Directory::ChangeSteps report{[&](double) {
                                                    if (step++ == stopAt) throw Stop{};
                                                },
                                                [&] { replacing = true; }};
        bool stopped = false;
        try {
            directory.AddManyAside(List({{"C", "3"}, {"A", "1"}}), false, report);
        } catch (const Stop&) {
            stopped = true;
        }
        if (!stopped) {
            // Past the last step: the addition went in whole.
            EXPECT_TRUE(replacing);
            EXPECT_EQ(ReadBytes(path), "A\r\n1\r\nB\r\n2\r\nC\r\n3\r\nD\r\n4\r\n");
            break;
        }
        EXPECT_FALSE(replacing);
        EXPECT_EQ(ReadBytes(path), kOtherForm);
        directory.AdoptAside();
        EXPECT_EQ(directory.contacts(), shown);
        EXPECT_FALSE(directory.CanUndo());
    }
}

}  // namespace
