// Reading a database file: the byte-level rules, the three ways of reading
// (whole file, record at a time, bytes in memory) and the errors of opening.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "database/format/record_parser.h"
#include "database/store/database_io.h"
#include "file_test_support.h"
#include "tests/database/contact_reader.h"
#include "tests/database/rewrite_database.h"

namespace {

using namespace filetest;
using db::ContactList;
using db::RecordParser;

// One input and what reading it by the rules must give. The contacts serve the tests of every way
// of reading, the other two expectations the test of the parser's report on where the data ends.
struct ReadCase {
    const char* label;
    std::string bytes;
    std::vector<Contact> contacts;
    // Offset of the first byte that is not data: the size of the input, or the position of a byte
    // 26 standing where a record would start. A byte 26 further into a record does not end the
    // data, so "A\r\n1~2\r\nB\r\n2\r\n" counts in full, 14.
    std::uint64_t dataEnd;
    // Whether the byte just before dataEnd is an LF. With no data at all it is true, as for the
    // empty file.
    bool endsWithLineEnd;
};

std::string Repeat(char c, std::size_t n) {
    return std::string(n, c);
}

// "Бухгалтерия" and "Склад" in Windows-1251.
const std::string kBookkeeping = "\xc1\xf3\xf5\xe3\xe0\xeb\xf2\xe5\xf0\xe8\xff";
const std::string kStore = "\xd1\xea\xeb\xe0\xe4";

// The s suffix on the NUL fixture is needed: made from a plain literal, the string would stop at
// its first NUL.
std::vector<ReadCase> ReadCases() {
    using namespace std::string_literals;
    const std::string written = kBookkeeping + "\r\n2-31-15\r\n" + kStore + "\r\n3-07-15\r\n";
    const std::string longName = Repeat('x', 300);
    // Offsets count raw bytes, dropped CRs and skipped bytes included: "A\rB\r\n1\r\r\n" is 9
    // although its fields hold only three. No fixture can use '~' as a field byte, since all of
    // them are replaced below. That replacement also avoids a trap of the language: a hex escape
    // takes in the hex digits after it, so \x1a written directly before "cd" or "1" would not be
    // byte 26.
    std::vector<ReadCase> cases = {
        {"empty file", "", {}, 0, true},
        {"written form",
         written,
         {{kBookkeeping, "2-31-15"}, {kStore, "3-07-15"}},
         written.size(),
         true},
        {"odd number of lines", "A\r\n1\r\nB\r\n", {{"A", "1"}, {"B", ""}}, 9, true},
        {"trailing empty line", "A\r\n1\r\n\r\n", {{"A", "1"}, {"", ""}}, 8, true},
        {"empty line shifts the pairing",
         "A\r\n1\r\n\r\nB\r\n2\r\n",
         {{"A", "1"}, {"", "B"}, {"2", ""}},
         14,
         true},
        {"LF alone", "A\n1\nB\n2\n", {{"A", "1"}, {"B", "2"}}, 8, true},
        {"CR alone ends no line", "A\r1\rB\r2\r", {{"A1B2", ""}}, 8, false},
        {"stray CRs are dropped", "A\rB\r\n1\r\r\n", {{"AB", "1"}}, 9, true},
        {"last line without line end", "A\r\n1", {{"A", "1"}}, 4, false},
        {"last name without line end", "A\r\n1\r\nB", {{"A", "1"}, {"B", ""}}, 7, false},
        {"byte 26 after the last line", "A\r\n1\r\n~", {{"A", "1"}}, 6, true},
        {"nothing behind byte 26 is read", "A\r\n1\r\n~B\r\n2\r\n", {{"A", "1"}}, 6, true},
        {"byte 26 at the start", "~A\r\n1\r\n", {}, 0, true},
        {"byte 26 inside a name",
         "Ab~"
         "cd\r\n1\r\n",
         {{"Ab", "1"}},
         10,
         true},
        {"byte 26 inside a phone",
         "A\r\n1~"
         "2\r\nB\r\n2\r\n",
         {{"A", "1"}, {"B", "2"}},
         14,
         true},
        {"byte 26 starting a phone line",
         "A\r\n~"
         "1\r\nB\r\n2\r\n",
         {{"A", ""}, {"B", "2"}},
         13,
         true},
        {"byte 26 in a last line without LF",
         "A\r\n1~"
         "23",
         {{"A", "1"}},
         7,
         false},
        {"CR before byte 26 is no record start",
         "\r~"
         "X\r\n1\r\n",
         {{"", "1"}},
         8,
         true},
        {"line end alone", "\r\n", {{"", ""}}, 2, true},
        {"three empty lines", "\n\n\n", {{"", ""}, {"", ""}}, 3, true},
        {"NUL bytes are field bytes", "A\0B\r\n\0\r\n"s, {{"A\0B"s, "\0"s}}, 8, true},
        {"line of 300 bytes",
         longName + "\r\n" + longName + "\n",
         {{longName, longName}},
         2 * 300 + 3,
         true},
    };
    // '~' stands for byte 26 in the fixtures above.
    for (ReadCase& c : cases) std::replace(c.bytes.begin(), c.bytes.end(), '~', '\x1a');
    return cases;
}

// Drives the parser as a reader with a buffer of chunk bytes would: parse what is there, and feed
// more only when ParseRecordsInto returns false. With chunk 3, "A\r\n1" goes in as "A\r\n" and
// "1", and FinishInput then completes the last line. The chunk must be at least 1, or pos would
// stand still and the loop would not end.
std::vector<Contact> ParseInChunks(std::string_view bytes, std::size_t chunk) {
    RecordParser parser;
    ContactList contacts;
    std::size_t pos = 0;
    while (!db::ParseRecordsInto(parser, contacts)) {
        // The end of input has to be told, because until then an unfinished last line could still
        // go on. The next round of the loop then collects what was left. Empty input comes here
        // without a Feed.
        if (pos == bytes.size()) {
            parser.FinishInput();
            continue;
        }
        const std::size_t n = std::min(chunk, bytes.size() - pos);
        parser.Feed(bytes.substr(pos, n));
        pos += n;
    }
    return contacts.ToVector();
}

// Reads through ContactReader and checks its contract on the way: while AtEnd is false Next gives
// a record, and after that it gives none. The checks are EXPECT because gtest's ASSERT macros
// return without a value and so do not compile in a function that returns one.
std::vector<Contact> ReadOneAtATime(const std::string& path) {
    db::ContactReader reader(path);
    std::vector<Contact> contacts;
    while (!reader.AtEnd()) {
        Contact contact;
        EXPECT_TRUE(reader.Next(contact));
        contacts.push_back(contact);
    }
    // Filled beforehand so that the check below can tell a Next that empties the contact from one
    // that only returns false.
    Contact after{"stale", "stale"};
    EXPECT_FALSE(reader.Next(after));
    EXPECT_EQ(after, (Contact{"", ""}));
    reader.Close();
    return contacts;
}

TEST(Reading, EveryPathReadsByTheRules) {
    TempDir dir;
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.path("db.dat");
        WriteBytes(path, c.bytes);
        // The parser on bytes in memory, the whole-file read and the record-at-a-time read are
        // held to the same list, so a difference points to the one that strays.
        EXPECT_EQ(db::ParseDatabaseBytes(c.bytes).ToVector(), c.contacts);
        EXPECT_EQ(db::ReadAllContacts(path).ToVector(), c.contacts);
        EXPECT_EQ(ReadOneAtATime(path), c.contacts);
        EXPECT_EQ(ReadBytes(path), c.bytes) << "reading changed the file";
    }
}

TEST(Reading, HowTheBytesAreCutChangesNothing) {
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.label);
        // Chunks of 1 cut between every two bytes, so also between a CR and its LF and right
        // before a byte 26. The largest size exceeds the input and feeds it whole, and it gives
        // the empty file its one round.
        for (std::size_t chunk = 1; chunk <= c.bytes.size() + 1; ++chunk)
            ASSERT_EQ(ParseInChunks(c.bytes, chunk), c.contacts) << "chunks of " << chunk;
    }
}

TEST(Reading, ReportsWhereTheDataEnds) {
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.label);
        RecordParser parser;
        ContactList ignored;
        parser.Feed(c.bytes);
        parser.FinishInput();
        ASSERT_TRUE(db::ParseRecordsInto(parser, ignored));
        EXPECT_EQ(parser.DataEnd(), c.dataEnd);
        // Only a byte 26 at the start of a record leaves bytes unread. "A\r\n1\r\n" followed by
        // byte 26 has 7 bytes and data up to 6, so the mark ended it; with byte 26 inside a phone
        // the data reaches the end and no mark is reported.
        EXPECT_EQ(parser.EndedByMark(), c.dataEnd < c.bytes.size());
        EXPECT_EQ(parser.DataEndsWithLineEnd(), c.endsWithLineEnd);
    }
}

// The rules, read one byte at a time as they are written.
std::vector<Contact> ReferenceRead(const std::string& bytes, std::size_t& dataEnd) {
    std::size_t pos = 0;
    // Takes one line, through its LF or to the end of the input. At the end of the input it gives
    // an empty text, which is how a last name without a phone gets an empty one.
    auto readLine = [&] {
        std::string text;
        bool skipping = false;
        while (pos < bytes.size()) {
            const char c = bytes[pos++];
            // The LF has to be tested before skipping: byte 26 hides the rest of its own line
            // only. Tested later, a mark inside a phone would swallow the records after it.
            if (c == '\n') break;
            if (skipping || c == '\r') continue;
            if (c == 26) {
                skipping = true;
                continue;
            }
            text += c;
        }
        return text;
    };
    std::vector<Contact> contacts;
    // Byte 26 is looked for only here, before a name. One that starts a phone line goes to
    // readLine and merely empties the phone. A CR before the mark also makes it part of a name,
    // since the byte at pos is then the CR.
    while (pos < bytes.size() && bytes[pos] != 26) {
        Contact contact;
        contact.name = readLine();
        contact.phone = readLine();
        contacts.push_back(contact);
    }
    // The loop stops on the mark without passing it, so pos is the offset of the mark, or the size
    // if there was none.
    dataEnd = pos;
    return contacts;
}

TEST(Reading, AgreesWithTheRulesOnRandomBytes) {
    // A fixed seed, and an engine whose sequence the standard defines, so a failing round comes
    // back on the next run.
    std::mt19937 random(20240601);
    // LF stands twice, so a quarter of the bytes end a line and inputs of at most 39 bytes still
    // hold several records. CR, byte 26 and NUL come often enough to meet in unusual orders.
    const char alphabet[] = {'A', 'b', '1', '\r', '\n', '\n', 26, '\0'};
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(random() % 40, ' ');
        for (char& c : bytes) c = alphabet[random() % sizeof alphabet];
        std::size_t dataEnd = 0;
        const std::vector<Contact> expected = ReferenceRead(bytes, dataEnd);
        const std::size_t chunk = 1 + random() % 7;
        ASSERT_EQ(ParseInChunks(bytes, chunk), expected) << testing::PrintToString(bytes);

        RecordParser parser;
        ContactList ignored;
        parser.Feed(bytes);
        parser.FinishInput();
        // The contacts were compared above; this parse is run for the position, which is asked for
        // only once the parser has worked through the input.
        db::ParseRecordsInto(parser, ignored);
        ASSERT_EQ(parser.DataEnd(), dataEnd) << testing::PrintToString(bytes);
        // The test for 0 comes first because there is no byte before offset 0 to look at; no data
        // counts as ending with a line end.
        ASSERT_EQ(parser.DataEndsWithLineEnd(), dataEnd == 0 || bytes[dataEnd - 1] == '\n')
            << testing::PrintToString(bytes);
    }
}

// Lines and records that run over the readers' own buffers.
TEST(Reading, LongLinesAndManyRecordsAcrossReadBuffers) {
    TempDir dir;
    const std::string path = dir.path("big.dat");
    std::string bytes;
    std::vector<Contact> expected;
    // The first record alone takes 4194315 bytes with its line ends, and the 70000 short ones
    // after it put record boundaries at many different offsets.
    expected.push_back({Repeat('n', 3 << 20), Repeat('p', (1 << 20) + 7)});
    for (int i = 0; i < 70000; ++i) {
        // Every seventh name ends in a CR of its own, written as CR CR LF, which takes the file
        // out of the written form and must not show in the name read.
        Contact c{"name " + std::to_string(i) + (i % 7 == 0 ? "\r" : ""), std::to_string(i * 37)};
        expected.push_back(c);
    }
    for (const Contact& c : expected) bytes += c.name + "\r\n" + c.phone + "\r\n";
    // Only after the bytes have been built from the same list may the CRs go from the expected
    // names.
    for (Contact& c : expected)
        if (!c.name.empty() && c.name.back() == '\r') c.name.pop_back();
    WriteBytes(path, bytes);
    EXPECT_EQ(db::ReadAllContacts(path).ToVector(), expected);
    EXPECT_EQ(ReadOneAtATime(path), expected);
}

// A file in the written form is viewed in place, after a check of its
// bytes sixteen and sixty-four at a time; one byte out of the form anywhere
// (a CR alone, an LF alone, a byte 26, a lost LF at the end) sends it to
// the parser, whose contacts it then gives, wherever the byte falls in the
// blocks of the check.
TEST(Reading, OneByteOutOfTheWrittenFormAnywhereIsReadByTheRules) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    std::string written;
    for (int i = 0; i < 12; ++i)
        written += "name " + std::to_string(i * 7919) + "\r\n" + std::to_string(i) + "\r\n";
    // The unchanged text must be accepted first, or the refusals below would prove nothing. The
    // bytes go into the list's own storage, and IndexWrittenForm then checks them there and makes
    // the list a view of their lines.
    ContactList viewed;
    viewed.StorageForReading().Append(written);
    ASSERT_TRUE(viewed.IndexWrittenForm());
    EXPECT_EQ(viewed.layout(), ContactList::Layout::Lines);
    EXPECT_EQ(viewed.size(), 12u);
    EXPECT_EQ(viewed.ToVector(), db::ParseDatabaseBytes(written).ToVector());

    // Each of the three bytes breaks the form at each of these places: even a CR put before a CR
    // LF leaves one CR alone, and an LF put before an LF leaves one LF alone.
    for (std::size_t at = 0; at < written.size(); ++at) {
        for (const char byte : {'\r', '\n', '\x1a'}) {
            std::string bytes = written;
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), byte);
            SCOPED_TRACE(testing::PrintToString(bytes));
            ContactList list;
            list.StorageForReading().Append(bytes);
            EXPECT_FALSE(list.IndexWrittenForm());
            WriteBytes(path, bytes);
            // The refusal must stay inside the read: the caller gets the parser's contacts and no
            // error.
            EXPECT_EQ(db::ReadAllContacts(path).ToVector(),
                      db::ParseDatabaseBytes(bytes).ToVector());
        }
    }
    // Now the file ends in a lone CR. The parser drops it and the last phone is still "11", but
    // the form is not met.
    const std::string cut = written.substr(0, written.size() - 1);
    WriteBytes(path, cut);
    EXPECT_EQ(db::ReadAllContacts(path).ToVector(), db::ParseDatabaseBytes(cut).ToVector());
    ContactList list;
    list.StorageForReading().Append(cut);
    EXPECT_FALSE(list.IndexWrittenForm());
}

// A list viewing a file in the written form finds the fields asked for
// among its lines, in any order, long lines and empty ones included, and
// gives the same fields once it has made its records.
TEST(Reading, FieldsOfAViewedFileAreItsLines) {
    std::vector<Contact> contacts;
    std::string written;
    for (int i = 0; i < 6000; ++i) {
        // Record 0 has both extremes, an empty name followed by a phone of 3000 bytes. Empty names
        // and long phones recur at unrelated steps, 11 and 97, so line lengths give no hint of
        // where a record lies.
        Contact c{i % 11 == 0 ? "" : "name " + std::to_string(i),
                  i % 97 == 0 ? Repeat('7', 3000) : std::to_string(i * 31)};
        written += c.name + "\r\n" + c.phone + "\r\n";
        contacts.push_back(c);
    }
    ContactList viewed;
    viewed.StorageForReading().Append(written);
    ASSERT_TRUE(viewed.IndexWrittenForm());
    ASSERT_EQ(viewed.size(), contacts.size());
    std::mt19937 random(8);
    // Twice as many lookups as contacts, in random order, so that the list makes its records
    // somewhere along the way and fields are compared both before and after. The layout check
    // below relies on the count being high enough for that.
    for (int k = 0; k < 12000; ++k) {
        const std::size_t i = random() % contacts.size();
        ASSERT_EQ(viewed.name(i), contacts[i].name) << i;
        ASSERT_EQ(viewed.phone(i), contacts[i].phone) << i;
    }
    EXPECT_NE(viewed.layout(), ContactList::Layout::Lines);
    EXPECT_EQ(viewed.ToVector(), contacts);
}

// Changing a viewed list in place (a field edited, contacts erased, kept,
// swapped, one added) makes its records first and does what it does to a
// list of records.
TEST(Reading, AViewedListChangesAsAListOfRecords) {
    std::string written;
    for (int i = 0; i < 40; ++i)
        written += "name " + std::to_string(i) + "\r\n" + std::to_string(i * 3) + "\r\n";
    // Makes a new view for each change, since the first change to a list ends its view of the
    // lines.
    const auto viewed = [&written] {
        ContactList list;
        list.StorageForReading().Append(written);
        EXPECT_TRUE(list.IndexWrittenForm());
        return list;
    };
    const ContactList records = db::ParseDatabaseBytes(written);
    const std::vector<std::function<void(ContactList&)>> changes = {
        [](ContactList& l) { l.ReplaceAt(7, "edited", "1"); },
        [](ContactList& l) {
            // The first, one in the middle and the last of the 40 contacts.
            l.EraseAt({0, 5, 39});
        },
        [](ContactList& l) {
            // Drops "name 0" to "name 9", which have 6 bytes, and keeps the 30 longer names.
            l.KeepIf([](std::string_view n, std::string_view) { return n.size() > 6; });
        },
        [](ContactList& l) { l.swap(2, 30); },
        [](ContactList& l) { l.push_back("added", "2"); },
        [](ContactList& l) {
            // The order names contact 1 twice and leaves most of the 40 out. As with the other
            // changes no result is written down here; the list made by the parser is the measure.
            l.reorder({3, 1, 4, 1, 5});
        },
    };
    for (std::size_t c = 0; c < changes.size(); ++c) {
        ContactList fromLines = viewed();
        // Both lists start anew each time, so the changes do not add up.
        ContactList fromRecords = records;
        changes[c](fromLines);
        changes[c](fromRecords);
        EXPECT_EQ(fromLines.ToVector(), fromRecords.ToVector()) << "change " << c;
        EXPECT_NE(fromLines.layout(), ContactList::Layout::Lines) << "change " << c;
    }
}

TEST(Reading, ThroughTheBinding) {
    TempDir dir;
    WriteBytes(dir.path("db.dat"), "A\r\n1\r\n");
    db::DatabaseFile file;
    file.Bind(dir.path("db.dat"));
    EXPECT_EQ(db::ReadAllContacts(file).ToVector(), (std::vector<Contact>{{"A", "1"}}));
    db::ContactReader reader(file);
    Contact contact;
    EXPECT_TRUE(reader.Next(contact));
    EXPECT_EQ(contact, (Contact{"A", "1"}));
}

// The path is a function because it depends on the scratch folder, which exists only once the test
// runs.
struct OpenCase {
    const char* label;
    std::string (*path)(const TempDir&);
    int code;
};

TEST(Reading, OpeningFailuresCarryTheirCodes) {
    // A missing last part gives 2, a path that leads nowhere or cannot be a path gives 3, and
    // something there that is not a plain file gives 5. The path with a NUL starts with the name
    // of a file that exists: passed on as a C string it would end at the NUL and open db.dat.
    const OpenCase cases[] = {
        {"missing file", [](const TempDir& d) { return d.path("missing.dat"); }, 2},
        {"missing folder", [](const TempDir& d) { return d.path("no/such/db.dat"); }, 3},
        {"file used as a folder", [](const TempDir& d) { return d.path("db.dat/x.dat"); }, 3},
        {"folder as the path", [](const TempDir& d) { return d.path("folder"); }, 5},
        {"empty path", [](const TempDir&) { return std::string(); }, 3},
        {"path too long", [](const TempDir&) { return "/" + Repeat('a', kTooLong); }, 3},
        {"NUL inside the path", [](const TempDir& d) { return d.path("db.dat") + '\0' + "x"; }, 3},
#if !defined(_WIN32)
        {"not a plain file", [](const TempDir& d) { return d.path("fifo"); }, 5},
#endif
    };
    TempDir dir;
    WriteBytes(dir.path("db.dat"), "A\r\n1\r\n");
    ASSERT_TRUE(MakeFolder(dir.path("folder")));
#if !defined(_WIN32)
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a reader
    // that simply opened the path would hang instead of giving 5.
    ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0644), 0);
#endif
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = c.path(dir);
        EXPECT_EQ(ErrorCode([&] { db::ReadAllContacts(path); }), c.code);
        EXPECT_EQ(ErrorCode([&] { db::ContactReader reader(path); }), c.code);
    }
#if !defined(_WIN32)
    // A failed open must not create anything, missing.dat above all.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"db.dat", "fifo", "folder"}));
#else
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"db.dat", "folder"}));
#endif
}

// A DatabaseFile without a path has a code of its own, apart from the 3 that an empty path gives.
TEST(Reading, UnboundFileGives102) {
    const db::DatabaseFile unbound;
    EXPECT_EQ(ErrorCode([&] { db::ReadAllContacts(unbound); }), 102);
    EXPECT_EQ(ErrorCode([&] { db::ContactReader reader(unbound); }), 102);
}

TEST(Reading, ReadOnlyFileReads) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    // Reading may ask for read access only: where the mode is enforced, which it is not for root,
    // opening for writing as well would be refused.
    WriteBytes(path, "A\r\n1\r\n", 0444);
    EXPECT_EQ(db::ReadAllContacts(path).ToVector(), (std::vector<Contact>{{"A", "1"}}));
}

// Open for reading means open until closed: a reader keeps writers out for
// as long as it lives, even writers within the same program.
TEST(Reading, AnOpenReaderKeepsWritersOutUntilClosed) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, "A\r\n1\r\n");
    db::DatabaseFile file;
    file.Bind(path);
    {
        db::ContactReader reader(path);
        // This opens and closes the file a second time while the reader has it. Classic POSIX
        // record locks would be lost by that close and do not conflict within one process, so the
        // two refusals below also check that the reader's hold is of another kind.
        EXPECT_EQ(db::ReadAllContacts(path).size(), 1u) << "readers share";
        EXPECT_EQ(ErrorCode([&] { db::AppendContact(file, {"B", "2"}); }), 32);
        EXPECT_EQ(ErrorCode([&] { db::RewriteDatabase(path, ContactList()); }), 32);
        reader.Close();
        // Still inside the reader's scope, so it is Close that lets the file go and not the
        // destructor.
        EXPECT_EQ(ErrorCode([&] { db::AppendContact(file, {"B", "2"}); }), 0);
    }
    // B stands there once: the refused append and the refused rewrite left nothing behind.
    EXPECT_EQ(ReadBytes(path), "A\r\n1\r\nB\r\n2\r\n");
}

}  // namespace
