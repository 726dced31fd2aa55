// Undo and redo of the directory's changes on real files: every kind of
// change (the table's edits and deletions of shown rows among them) back
// and forth byte for byte, files not in the written form brought back as
// they were, steps refused after another program's change, a new history
// for each binding, and memory kept to what changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "database/format/record_parser.h"
#include "database/format/selection_sort.h"
#include "database/store/directory.h"
#include "file_test_support.h"

namespace {

using namespace filetest;
using db::Directory;
using Step = db::ChangeResult::Outcome;

std::string Z(std::string bytes) {
    std::replace(bytes.begin(), bytes.end(), '~', '\x1a');
    return bytes;
}

// The contacts as a read of these bytes gives them.
ContactList Read(const std::string& bytes) {
    return db::ParseDatabaseBytes(bytes);
}

// Undoes the changes back to the first of `states`, the file's contents
// after each change, then redoes them all: each step leaves the very bytes.
void UndoAndRedoEveryState(Directory& directory, const std::string& path,
                           const std::vector<std::string>& states) {
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_EQ(directory.Undo().outcome, Step::Done);
        ASSERT_EQ(ReadBytes(path), states[i - 1]) << i;
    }
    for (std::size_t i = 1; i < states.size(); ++i) {
        ASSERT_EQ(directory.Redo().outcome, Step::Done);
        ASSERT_EQ(ReadBytes(path), states[i]) << i;
    }
}

// The table's own changes, on the contacts as a listing shows them.
void EditFirst(Directory& d) {
    if (!d.List().empty()) d.ReplaceShown({0, d.contacts().at(0)}, {"Q", "7"});
}

void DeleteFirstTwo(Directory& d) {
    if (d.List().size() >= 2) d.DeleteShown({{0, d.contacts().at(0)}, {1, d.contacts().at(1)}});
}

struct Change {
    const char* name;
    std::function<void(Directory&)> make;
};

const std::vector<Change>& Changes() {
    static const std::vector<Change> changes = {
        {"sort", [](Directory& d) { d.Sort(); }},
        {"add",
         [](Directory& d) {
             d.Add({"C", "3"});
         }},
        {"import",
         [](Directory& d) {
             d.AddMany(List({{"Z", "9"}, {"", ""}, {"A", "0"}}), false);
         }},
        {"delete", [](Directory& d) { d.Delete("B"); }},
        {"add equal",
         [](Directory& d) {
             d.Add({"C", "3"});
         }},
        {"delete all", [](Directory& d) { d.Delete("C"); }},
        {"edit", [](Directory& d) { EditFirst(d); }},
        {"delete rows", [](Directory& d) { DeleteFirstTwo(d); }},
    };
    return changes;
}

TEST(Undo, TakesEveryChangeBackAndRedoesItByteForByte) {
    const std::vector<std::string> originals = {
        "",
        "D\r\n4\r\nB\r\n2\r\n",
        "B\r\n2\r\nD\r\n4\r\n",
        "A\r1\rB\r2\r",
        "D\n4\nB\n2\n",
        Z("B\r\n2\r\n~D\r\n4\r\n"),
        Z("B\r\n2~junk"),
        "B\r\n2\r\nD",
        "B\r\n2",
    };
    TempDir dir;
    const std::string path = dir.path("db.dat");
    for (const std::string& original : originals) {
        SCOPED_TRACE(testing::PrintToString(original));
        WriteBytes(path, original);
        Directory directory;
        directory.Bind(path);
        std::vector<std::string> states = {original};
        for (const Change& change : Changes()) {
            change.make(directory);
            const std::string now = ReadBytes(path);
            if (now != states.back()) states.push_back(now);
        }
        for (std::size_t i = states.size() - 1; i > 0; --i) {
            ASSERT_EQ(directory.Undo().outcome, Step::Done) << i;
            EXPECT_EQ(ReadBytes(path), states[i - 1]) << i;
            EXPECT_EQ(directory.contacts(), Read(states[i - 1])) << i;
        }
        EXPECT_FALSE(directory.CanUndo());
        EXPECT_EQ(directory.Undo().outcome, Step::Nothing);
        for (std::size_t i = 1; i < states.size(); ++i) {
            ASSERT_EQ(directory.Redo().outcome, Step::Done) << i;
            EXPECT_EQ(ReadBytes(path), states[i]) << i;
            EXPECT_EQ(directory.contacts(), Read(states[i])) << i;
        }
        EXPECT_EQ(directory.Redo().outcome, Step::Nothing);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
    }
}

// Names drawn from a few letters, so that equal names abound and the
// selection sort moves them about; every change in turn back and forth.
TEST(Undo, RandomChangesComeBackByteForByte) {
    std::mt19937 random(20261222);
    const auto name = [&] { return std::string(1, static_cast<char>('A' + random() % 4)); };
    TempDir dir;
    const std::string path = dir.path("db.dat");
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::string bytes;
        for (auto i = random() % 30; i > 0; --i)
            bytes += name() + "\r\n" + std::to_string(random() % 100) + "\r\n";
        WriteBytes(path, bytes);
        Directory directory;
        directory.Bind(path);
        std::vector<std::string> states = {bytes};
        for (int step = 0; step < 8; ++step) {
            switch (random() % 6) {
                case 4:
                    EditFirst(directory);
                    break;
                case 5:
                    DeleteFirstTwo(directory);
                    break;
                case 0:
                    directory.Add({name(), std::to_string(random() % 100)});
                    break;
                case 1:
                    directory.Delete(name());
                    break;
                case 2:
                    directory.Sort();
                    break;
                default:
                    directory.AddMany(List({{name(), "1"}, {name(), "2"}, {name(), "3"}}), false);
            }
            const std::string now = ReadBytes(path);
            if (now != states.back()) states.push_back(now);
        }
        ASSERT_NO_FATAL_FAILURE(UndoAndRedoEveryState(directory, path, states));
    }
}

// Additions and deletions on sorted files, the usual case, whose history
// is told by the change itself: single names between runs of equal ones,
// so that the sort carries contacts past each other, and deletions of
// neighbours that leave one gap. Every step comes back byte for byte.
TEST(Undo, ChangesOfSortedFilesWithEqualNamesComeBackByteForByte) {
    std::mt19937 random(20261225);
    const auto name = [&] {
        std::string n(1 + random() % 2, 'A');
        for (char& c : n) c = static_cast<char>('A' + random() % 3);
        return n;
    };
    TempDir dir;
    const std::string path = dir.path("db.dat");
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        ContactList sorted;
        for (auto i = random() % 60; i > 0; --i)
            sorted.push_back(name(), std::to_string(random() % 5));
        db::SelectionSortByName(sorted);
        std::string bytes;
        for (std::size_t i = 0; i < sorted.size(); ++i)
            bytes += std::string(sorted.name(i)) + "\r\n" + std::string(sorted.phone(i)) + "\r\n";
        WriteBytes(path, bytes);
        Directory directory;
        directory.Bind(path);
        std::vector<std::string> states = {bytes};
        for (int step = 0; step < 4; ++step) {
            if (random() % 3 == 0)
                directory.Delete(name());
            else
                directory.Add({name(), std::to_string(random() % 5)});
            const std::string now = ReadBytes(path);
            if (now != states.back()) states.push_back(now);
        }
        ASSERT_NO_FATAL_FAILURE(UndoAndRedoEveryState(directory, path, states));
    }
}

// A change's read makes the records and hashes the content a chunk of
// 256 KB at a time: files over several chunks, with a CR LF cut between
// two of them, with names equal across a cut, and with a fault in the form
// that shows only in a later chunk (the records made so far are then not
// taken). Each change gives what its plain definition gives, and undo and
// redo give back the very bytes.
TEST(Undo, ChangesOfFilesOverManyReadChunksComeBackByteForByte) {
    constexpr std::size_t kChunk = 256 * 1024;
    std::string sorted;
    for (int i = 0; sorted.size() < 2 * kChunk + 1000; ++i)
        sorted += "Contact " + std::to_string(100000 + i / 3) + "\r\n" + std::to_string(i) + "\r\n";
    // A CR at the chunk's last byte, its LF in the next chunk: a phone
    // line made longer, so that the names keep their order.
    std::string cut = sorted;
    std::size_t cr = cut.rfind('\r', kChunk - 1);
    if (std::count(cut.begin(), cut.begin() + static_cast<std::ptrdiff_t>(cr), '\r') % 2 == 0)
        cr = cut.rfind('\r', cr - 1);
    cut.insert(cr, kChunk - 1 - cr, '0');
    ASSERT_EQ(cut[kChunk - 1], '\r');
    // The last: a lone CR and a lone LF, as many CRs as LFs.
    const std::string faults[] = {"", "\n", Z("~"), "X\r\n", "Y\rZ\r\n", "Y\rZ\nW\r\n"};
    TempDir dir;
    const std::string path = dir.path("db.dat");
    for (const bool isCut : {false, true}) {
        const std::string& base = isCut ? cut : sorted;
        for (const std::string& fault : faults) {
            SCOPED_TRACE(testing::PrintToString(fault) + (isCut ? " cut" : ""));
            const std::string bytes = base + fault;
            WriteBytes(path, bytes);
            Directory directory;
            directory.Bind(path);
            const std::vector<Contact> read = Read(bytes).ToVector();
            ASSERT_TRUE(directory.Add({"Contact 100100", "new"}).done());
            std::vector<Contact> added = read;
            added.push_back({"Contact 100100", "new"});
            const ContactList expected = ContactList::from(added);
            ContactList sortedExpected = expected;
            db::SelectionSortByName(sortedExpected);
            const std::string afterAdd = ReadBytes(path);
            EXPECT_EQ(Read(afterAdd), sortedExpected);
            ASSERT_TRUE(directory.Delete("Contact 100200").done());
            const std::string afterDelete = ReadBytes(path);
            EXPECT_EQ(afterDelete.find("Contact 100200\r\n"), std::string::npos);
            ASSERT_EQ(directory.Undo().outcome, Step::Done);
            EXPECT_EQ(ReadBytes(path), afterAdd);
            ASSERT_EQ(directory.Undo().outcome, Step::Done);
            EXPECT_EQ(ReadBytes(path), bytes);
            ASSERT_EQ(directory.Redo().outcome, Step::Done);
            ASSERT_EQ(directory.Redo().outcome, Step::Done);
            EXPECT_EQ(ReadBytes(path), afterDelete);
        }
    }
}

// From 16 MB the history describes a change on a thread beside the
// writing of the new file: a sorted file of equal names, so that additions
// move many contacts, every kind of change back and forth byte for byte,
// and a change whose replacement fails leaves the file, the list and the
// history as they were.
TEST(Undo, ChangesOfLargeFilesComeBackByteForByte) {
    std::string sorted;
    for (int i = 0; sorted.size() < (17u << 20); ++i)
        sorted += "Contact " + std::to_string(100000 + i / 3) + "\r\n" + std::to_string(i) + "\r\n";
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, sorted);
    Directory directory;
    directory.Bind(path);
    std::vector<std::string> states = {sorted};
    const std::vector<std::function<void()>> changes = {
        [&] {
            directory.Add({"Contact 100500", "new"});
        },
        [&] { directory.Delete("Contact 100007"); },
        [&] { DeleteFirstTwo(directory); },
        [&] {
            directory.AddMany(List({{"Contact 1000", "1"}, {"A", "2"}}), false);
        },
        [&] { EditFirst(directory); },
        [&] { directory.Sort(); },
    };
    for (const auto& change : changes) {
        change();
        const std::string now = ReadBytes(path);
        if (now != states.back()) states.push_back(now);
    }
    ASSERT_EQ(states.size(), changes.size());  // the sort of a sorted file changes nothing
    ASSERT_NO_FATAL_FAILURE(UndoAndRedoEveryState(directory, path, states));
#if !defined(_WIN32)
    {
        CallTable table;
        table.calls().rename = [](const char*, const char*) {
            errno = EIO;
            return -1;
        };
        EXPECT_THROW(directory.Add({"Contact 100600", "lost"}), db::IoError);
    }
    EXPECT_EQ(ReadBytes(path), states.back());
    EXPECT_EQ(directory.contacts(), Read(states.back()));
    ASSERT_EQ(directory.Undo().outcome, Step::Done);
    EXPECT_EQ(ReadBytes(path), states[states.size() - 2]);
#endif
}

// A CR-only file reads as one contact; an addition rewrites it in the
// written form, and undo gives back the very bytes.
TEST(Undo, BringsBackACrOnlyFileByteForByte) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    const std::string original = "A\r1\rB\r2\r";
    WriteBytes(path, original, 0640);
    Directory directory;
    directory.Bind(path);
    ASSERT_EQ(directory.List().size(), 1u);
    directory.Add({"C", "3"});
    const std::string added = ReadBytes(path);
    ASSERT_NE(added, original);
    ASSERT_EQ(directory.Undo().outcome, Step::Done);
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(directory.contacts().size(), 1u);
#if !defined(_WIN32)
    EXPECT_EQ(ModeOf(path) & 0777, 0640u);
#endif
    ASSERT_EQ(directory.Redo().outcome, Step::Done);
    EXPECT_EQ(ReadBytes(path), added);
}

TEST(Undo, IsRefusedWhenAnotherProgramChangedTheFile) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, "B\r\n2\r\n");
    Directory directory;
    directory.Bind(path);
    directory.Add({"A", "1"});
    const std::string added = ReadBytes(path);
    // Same size, one byte apart; longer; gone to another form.
    for (const std::string outside :
         {"A\r\n1\r\nB\r\n3\r\n", "A\r\n1\r\nB\r\n2\r\nC\r\n3\r\n", "A\n1\nB\n2\n"}) {
        SCOPED_TRACE(testing::PrintToString(outside));
        WriteBytes(path, outside);
        EXPECT_EQ(directory.Undo().outcome, Step::Refused);
        EXPECT_EQ(ReadBytes(path), outside);
        // The contacts are those of the file as it was found.
        EXPECT_EQ(directory.contacts(), Read(outside));
        EXPECT_TRUE(directory.CanUndo());
    }
    // Put back as the change left it, the file can be taken back again.
    WriteBytes(path, added);
    ASSERT_EQ(directory.Undo().outcome, Step::Done);
    EXPECT_EQ(ReadBytes(path), "B\r\n2\r\n");

    WriteBytes(path, "B\r\n4\r\n");
    EXPECT_EQ(directory.Redo().outcome, Step::Refused);
    EXPECT_EQ(ReadBytes(path), "B\r\n4\r\n");
    EXPECT_TRUE(directory.CanRedo());
}

#if !defined(_WIN32)
TEST(Undo, FailingStepsChangeNothingAndKeepTheStep) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, "B\r\n2\r\n");
    Directory directory;
    directory.Bind(path);
    directory.Add({"A", "1"});
    const std::string added = ReadBytes(path);
    ::chmod(path.c_str(), 0444);
    EXPECT_EQ(ErrorCode([&] { directory.Undo(); }), 5);
    ::chmod(path.c_str(), 0644);
    {
        LockHolder holder(path, false);
        EXPECT_EQ(ErrorCode([&] { directory.Undo(); }), 32);
    }
    EXPECT_EQ(ReadBytes(path), added);
    ASSERT_EQ(directory.Undo().outcome, Step::Done);
    EXPECT_EQ(ReadBytes(path), "B\r\n2\r\n");
    ::unlink(path.c_str());
    EXPECT_EQ(ErrorCode([&] { directory.Redo(); }), 2);
    EXPECT_TRUE(directory.CanRedo());
}
#endif  // !_WIN32

// A change that wrote the file as it found it is nothing to take back.
TEST(Undo, ChangesThatChangedNothingAreNotKept) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, "A\r\n1\r\nB\r\n2\r\n");
    Directory directory;
    directory.Bind(path);
    directory.Sort();
    directory.Delete("nobody");
    directory.AddMany(List({{"A", "1"}}), true);
    EXPECT_FALSE(directory.CanUndo());
}

TEST(Undo, EachBindingStartsANewHistory) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, "B\r\n2\r\n");
    Directory directory;
    directory.Bind(path);
    directory.Add({"A", "1"});
    ASSERT_TRUE(directory.CanUndo());
    directory.Bind(path);
    EXPECT_FALSE(directory.CanUndo());
    EXPECT_EQ(directory.Undo().outcome, Step::Nothing);

    directory.Add({"C", "3"});
    ASSERT_EQ(directory.Undo().outcome, Step::Done);
    ASSERT_TRUE(directory.CanRedo());
    directory.SaveAs(
        dir.path("copy.dat"), [] { return true; }, [] {});
    EXPECT_FALSE(directory.CanUndo());
    EXPECT_FALSE(directory.CanRedo());

    directory.Add({"D", "4"});
    directory.ForgetHistory();
    EXPECT_FALSE(directory.CanUndo());
    EXPECT_EQ(directory.History().KeptBytes(), 0u);
}

// 20000 contacts, 500 kB: an entry keeps the contacts that came or went,
// the bytes of the file only for an original not in the written form.
TEST(Undo, KeepsWhatChangedNotCopiesOfTheFile) {
    std::string bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += "Contact " + std::to_string(100000 + i) + "\r\n1-00-00\r\n";
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, bytes);
    Directory directory;
    directory.Bind(path);
    const std::string record = "Contact 100500a\r\n5-55-55\r\n";
    directory.Add({"Contact 100500a", "5-55-55"});
    directory.Delete("Contact 110000");
    directory.AddMany(List({{"Contact 105000a", "1"}, {"Contact 115000a", "2"}}), false);
    const std::size_t deleted = std::string("Contact 110000\r\n1-00-00\r\n").size();
    // An addition keeps nothing until it is undone; a deletion what it took.
    EXPECT_EQ(directory.History().KeptBytes(), deleted);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(directory.Undo().outcome, Step::Done);
    EXPECT_EQ(ReadBytes(path), bytes);
    // Undone, each keeps the contacts it had brought: the addition's one,
    // the import's two, which lay far apart; the deletion nothing.
    EXPECT_EQ(directory.History().KeptBytes(),
              record.size() + 2 * std::string("Contact 105000a\r\n1\r\n").size());

    // An LF file: its first change keeps it whole, the next ones their stretch.
    std::string lf = bytes;
    std::erase(lf, '\r');
    WriteBytes(path, lf);
    directory.Bind(path);
    directory.Add({"Contact 100500a", "5-55-55"});
    EXPECT_EQ(directory.History().KeptBytes(), lf.size());
    directory.Delete("Contact 110000");
    EXPECT_EQ(directory.History().KeptBytes(), lf.size() + deleted);
    ASSERT_EQ(directory.Undo().outcome, Step::Done);
    ASSERT_EQ(directory.Undo().outcome, Step::Done);
    EXPECT_EQ(ReadBytes(path), lf);
}

// The contact where the step began to change the file: the one brought
// back, the one after the one taken away.
TEST(Undo, TellsWhereTheStepChangedTheList) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, "A\r\n1\r\nB\r\n2\r\nD\r\n4\r\n");
    Directory directory;
    directory.Bind(path);
    directory.Delete("B");
    db::ChangeResult step = directory.Undo();
    ASSERT_EQ(step.outcome, Step::Done);
    EXPECT_EQ(step.shown, 1u);
    directory.Add({"C", "3"});
    step = directory.Undo();
    ASSERT_EQ(step.outcome, Step::Done);
    EXPECT_EQ(step.shown, 2u);
    step = directory.Redo();
    ASSERT_EQ(step.outcome, Step::Done);
    EXPECT_EQ(step.shown, 2u);
    directory.Add({"E", "5"});
    step = directory.Undo();
    ASSERT_EQ(step.outcome, Step::Done);
    EXPECT_EQ(step.shown, 4u);
}

}  // namespace
