// The change history on its own: the content hash, and undo and redo of
// entries over content held in memory, written through a writer that may
// fail.
#include "database/store/change_history.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "database/format/record_parser.h"
#include "database/store/content_hash.h"

namespace {

using db::ByteBuffer;
using db::ChangeHistory;
using db::ContactList;
using db::StateOf;

ByteBuffer Content(std::string_view bytes) {
    ByteBuffer buffer;
    buffer.Append(bytes);
    return buffer;
}

// Where the hash changes its way of going: the short forms up to 240
// bytes, the stripes of 64 bytes, the buffer of 256 held between pieces,
// the blocks of 1024, and the chunks of 256 KB a change's read feeds.
constexpr std::size_t kChunk = 256 * 1024;

TEST(ContentHash, DependsOnTheBytesNotOnWhereTheyWereCut) {
    std::string bytes;
    for (std::size_t i = 0; i < 2 * kChunk + 1500; ++i)
        bytes += static_cast<char>(i * 7 + 3 + (i >> 9));
    const std::string_view all(bytes);
    const db::ContentState whole = StateOf(bytes);
    EXPECT_EQ(whole.size, bytes.size());
    for (std::size_t first : std::initializer_list<std::size_t>{
             0u, 1u, 7u, 31u, 32u, 33u, 63u, 64u, 100u, 239u, 240u, 241u, 256u, 1023u, 1024u, 1025u,
             kChunk - 1, kChunk, kChunk + 1})
        for (std::size_t second :
             std::initializer_list<std::size_t>{0u, 1u, 5u, 64u, 65u, 192u, 255u, 256u, 257u, 1024u,
                                                kChunk - 64, kChunk, kChunk + 1}) {
            db::ContentHasher hasher;
            hasher.Feed(all.substr(0, first));
            // Finishing leaves the hasher as it was.
            EXPECT_EQ(hasher.Finish(), StateOf(all.substr(0, first))) << first;
            hasher.Feed(all.substr(first, second));
            hasher.Finish();
            hasher.Feed(all.substr(first + second));
            EXPECT_EQ(hasher.Finish(), whole) << first << " " << second;
        }
}

TEST(ContentHash, TellsContentsOfOneSizeApart) {
    // Every length of the tail handling, one byte changed in every place.
    for (std::size_t size : {1u, 3u, 4u, 8u, 9u, 12u, 16u, 17u, 31u, 32u, 40u, 77u, 128u, 129u,
                             240u, 241u, 1024u, 1025u}) {
        const std::string bytes(size, 'a');
        for (std::size_t at = 0; at < size; ++at) {
            std::string other = bytes;
            other[at] = 'b';
            EXPECT_NE(StateOf(other).hash, StateOf(bytes).hash) << size << " " << at;
        }
    }
    EXPECT_NE(StateOf(std::string(3, '\0')), StateOf(std::string(4, '\0')));
    // A file of several chunks fed as a change's read feeds it, one byte
    // changed on either side of each boundary.
    const std::string file(3 * kChunk + 100, 'a');
    const auto fed = [](std::string_view content) {
        db::ContentHasher hasher;
        for (std::size_t at = 0; at < content.size(); at += kChunk)
            hasher.Feed(content.substr(at, kChunk));
        return hasher.Finish();
    };
    for (std::size_t at : std::initializer_list<std::size_t>{0u, 1023u, 1024u, kChunk - 1, kChunk,
                                                             2 * kChunk + 1, file.size() - 1}) {
        std::string other = file;
        other[at] = 'b';
        EXPECT_NE(fed(other), fed(file)) << at;
    }
}

// Writes into a string, or fails when told to.
struct Disk {
    std::string file;
    bool fail = false;
    ChangeHistory::Writer Writer() {
        return [this](std::string_view content) {
            if (fail) throw std::runtime_error("disk full");
            file.assign(content);
        };
    }
};

ChangeHistory::Step Undo(ChangeHistory& history, Disk& disk) {
    ByteBuffer content = Content(disk.file);
    return history.Undo(content, disk.Writer());
}

ChangeHistory::Step Redo(ChangeHistory& history, Disk& disk) {
    ByteBuffer content = Content(disk.file);
    return history.Redo(content, disk.Writer());
}

// The change a replace makes: `before` read, `after` the written form of
// its contacts as the change leaves them.
void Record(ChangeHistory& history, Disk& disk, const std::string& after) {
    const ContactList written = db::ParseDatabaseBytes(after);
    const ContactList asRead = db::ParseDatabaseBytes(disk.file);
    if (asRead.Bytes() == disk.file)
        history.Push(ChangeHistory::Change(disk.file, StateOf(disk.file), written));
    else
        history.Push(ChangeHistory::Rewrite(Content(disk.file), StateOf(disk.file), written));
    disk.file = std::string(written.Bytes());
}

TEST(ChangeHistory, UndoesAndRedoesEachChangeByteForByte) {
    Disk disk{"B\r\n2\r\nD\r\n4\r\n"};
    ChangeHistory history;
    const std::vector<std::string> states = {
        disk.file,
        "A\r\n1\r\nB\r\n2\r\nD\r\n4\r\n",
        "A\r\n1\r\nB\r\n2\r\nC\r\n3\r\nD\r\n4\r\n",
        "A\r\n1\r\nC\r\n3\r\nD\r\n4\r\n",
        "",
        "Z\r\n9\r\n",
    };
    for (std::size_t i = 1; i < states.size(); ++i) Record(history, disk, states[i]);
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_EQ(Undo(history, disk), ChangeHistory::Step::Done);
        EXPECT_EQ(disk.file, states[i - 1]);
    }
    EXPECT_EQ(Undo(history, disk), ChangeHistory::Step::Nothing);
    for (std::size_t i = 1; i < states.size(); ++i) {
        ASSERT_EQ(Redo(history, disk), ChangeHistory::Step::Done);
        EXPECT_EQ(disk.file, states[i]);
    }
    EXPECT_EQ(Redo(history, disk), ChangeHistory::Step::Nothing);
}

TEST(ChangeHistory, BringsBackAFileNotInTheWrittenForm) {
    for (const std::string original :
         {"A\r1\rB\r2\r", "B\n1\nA\n2\n", "A\r\n1\r\n\x1AJunk", "A\r\n1\r\nB", "A\r\n1"}) {
        SCOPED_TRACE(testing::PrintToString(original));
        Disk disk{original};
        ChangeHistory history;
        const std::string normalized(db::ParseDatabaseBytes(original).Bytes());
        const std::string after = normalized + "Z\r\n9\r\n";
        Record(history, disk, after);
        EXPECT_EQ(history.KeptBytes(), original.size());
        ASSERT_EQ(Undo(history, disk), ChangeHistory::Step::Done);
        EXPECT_EQ(disk.file, original);
        // Undone, it keeps the original and the record the change added.
        EXPECT_EQ(history.KeptBytes(), original.size() + 6);
        ASSERT_EQ(Redo(history, disk), ChangeHistory::Step::Done);
        EXPECT_EQ(disk.file, after);
        EXPECT_EQ(history.KeptBytes(), original.size());
    }
}

TEST(ChangeHistory, RefusesContentThatIsNotWhatTheStepExpects) {
    Disk disk{"A\r\n1\r\n"};
    ChangeHistory history;
    Record(history, disk, "A\r\n1\r\nB\r\n2\r\n");
    // Another program's change, one byte of the same size (within the
    // stretch the change made, or outside it), a longer file.
    for (const std::string outside :
         {"A\r\n1\r\nB\r\n3\r\n", "A\r\n2\r\nB\r\n2\r\n", "A\r\n1\r\nB\r\n2\r\nC\r\n3\r\n"}) {
        Disk other{outside};
        EXPECT_EQ(Undo(history, other), ChangeHistory::Step::Refused);
        EXPECT_EQ(other.file, outside);
    }
    ASSERT_EQ(Undo(history, disk), ChangeHistory::Step::Done);
    Disk other{"A\r\n2\r\n"};
    EXPECT_EQ(Redo(history, other), ChangeHistory::Step::Refused);
    EXPECT_EQ(other.file, "A\r\n2\r\n");
    // Refusing kept the step for the file that still fits it.
    EXPECT_EQ(Redo(history, disk), ChangeHistory::Step::Done);
    EXPECT_EQ(disk.file, "A\r\n1\r\nB\r\n2\r\n");
}

TEST(ChangeHistory, AFailedWriteLeavesTheHistoryAsItWas) {
    Disk disk{"A\r\n1\r\n"};
    ChangeHistory history;
    Record(history, disk, "A\r\n1\r\nB\r\n2\r\n");
    disk.fail = true;
    EXPECT_THROW(Undo(history, disk), std::runtime_error);
    EXPECT_FALSE(history.CanRedo());
    disk.fail = false;
    ASSERT_EQ(Undo(history, disk), ChangeHistory::Step::Done);
    EXPECT_EQ(disk.file, "A\r\n1\r\n");
    disk.fail = true;
    EXPECT_THROW(Redo(history, disk), std::runtime_error);
    disk.fail = false;
    ASSERT_EQ(Redo(history, disk), ChangeHistory::Step::Done);
    EXPECT_EQ(disk.file, "A\r\n1\r\nB\r\n2\r\n");
}

TEST(ChangeHistory, ANewChangeEndsWhatCouldBeRedone) {
    Disk disk{""};
    ChangeHistory history;
    Record(history, disk, "A\r\n1\r\n");
    ASSERT_EQ(Undo(history, disk), ChangeHistory::Step::Done);
    EXPECT_TRUE(history.CanRedo());
    Record(history, disk, "B\r\n2\r\n");
    EXPECT_FALSE(history.CanRedo());
    // A change that wrote the file as it was is nothing to undo.
    Record(history, disk, "B\r\n2\r\n");
    ASSERT_EQ(Undo(history, disk), ChangeHistory::Step::Done);
    EXPECT_EQ(disk.file, "");
    EXPECT_FALSE(history.CanUndo());
}

// What an entry keeps is the stretch that changed, wherever it lies.
TEST(ChangeHistory, KeepsWhatChangedNotTheFile) {
    std::string big;
    for (int i = 0; i < 5000; ++i) big += "Contact " + std::to_string(100000 + i) + "\r\n1-00\r\n";
    for (std::size_t at : {std::size_t{0}, big.size() / 2 / 22 * 22, big.size()}) {
        Disk disk{big};
        ChangeHistory history;
        std::string after = big;
        after.insert(at, "New\r\n5\r\n");
        Record(history, disk, after);
        EXPECT_EQ(history.KeptBytes(), 0u) << at;
        ASSERT_EQ(Undo(history, disk), ChangeHistory::Step::Done);
        EXPECT_EQ(history.KeptBytes(), 8u) << at;
        EXPECT_EQ(disk.file, big);
        ASSERT_EQ(Redo(history, disk), ChangeHistory::Step::Done);
        EXPECT_EQ(disk.file, after);
        EXPECT_EQ(history.KeptBytes(), 0u);
    }
}

std::string Written(const ContactList& contacts) {
    std::string bytes;
    for (std::size_t i = 0; i < contacts.size(); ++i)
        bytes.append(contacts.name(i)).append("\r\n").append(contacts.phone(i)).append("\r\n");
    return bytes;
}

// A change that works on the list read, as the directory's do: the
// contacts that stay in their places cost nothing, a moved one its bytes.
TEST(ChangeHistory, ContactsMovedWithinTheListKeepTheirBytesOnly) {
    const std::string before = "A\r\n1\r\nB\r\n2\r\nC\r\n3\r\nD\r\n4\r\nE\r\n5\r\n";
    struct Case {
        const char* what;
        std::function<void(ContactList&)> change;
        std::size_t kept;
    };
    const Case cases[] = {
        {"neighbours swapped", [](ContactList& l) { l.swap(1, 2); }, 6},
        {"first to last",
         [](ContactList& l) {
             l.reorder({1, 2, 3, 4, 0});
         },
         6},
        {"last to first, one added",
         [](ContactList& l) {
             l.push_back("F", "6");
             l.reorder({4, 0, 1, 2, 3, 5});
         },
         6},
        {"reversed",
         [](ContactList& l) {
             l.reorder({4, 3, 2, 1, 0});
         },
         24},
        {"one taken twice, one dropped",
         [](ContactList& l) {
             l.reorder({0, 0, 2, 3, 4});
         },
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContactList list = db::ParseDatabaseBytes(before);
        c.change(list);
        const std::string after = Written(list);
        ChangeHistory history;
        history.Push(
            ChangeHistory::Change(list.Bytes().substr(0, before.size()), StateOf(before), list));
        EXPECT_EQ(history.KeptBytes(), c.kept);
        Disk disk{after};
        ASSERT_EQ(Undo(history, disk), ChangeHistory::Step::Done);
        EXPECT_EQ(disk.file, before);
        ASSERT_EQ(Redo(history, disk), ChangeHistory::Step::Done);
        EXPECT_EQ(disk.file, after);
    }
}

TEST(ChangeHistory, LastStepFromIsWhereTheStepBeganToChange) {
    Disk disk{"A\r\n1\r\nC\r\n3\r\n"};
    ChangeHistory history;
    Record(history, disk, "A\r\n1\r\nB\r\n2\r\nC\r\n3\r\n");
    ASSERT_EQ(Undo(history, disk), ChangeHistory::Step::Done);
    EXPECT_EQ(history.LastStepFrom(), 6u);
    ASSERT_EQ(Redo(history, disk), ChangeHistory::Step::Done);
    EXPECT_EQ(history.LastStepFrom(), 6u);
}

}  // namespace
