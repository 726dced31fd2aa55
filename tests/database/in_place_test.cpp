// A database the user may write, in a folder where no new file may be made:
// the safe replacement cannot make its new file, so the database is
// rewritten in place, under its lock. Root may make files anywhere, so the
// folder's refusal comes through the call table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "database/store/database_io.h"
#include "file_test_support.h"
#include "tests/database/contact_edit.h"
#include "tests/database/rewrite_database.h"

namespace {

using namespace filetest;

std::string Written(const std::vector<Contact>& contacts) {
    std::string bytes;
    for (const Contact& c : contacts) bytes += c.name + "\r\n" + c.phone + "\r\n";
    return bytes;
}

// More than the replacement collects before it writes.
const std::vector<Contact>& Many() {
    static const std::vector<Contact> many = [] {
        std::vector<Contact> contacts;
        for (int i = 0; i < 40000; ++i)
            contacts.push_back({std::string(20, 'n'), std::to_string(i)});
        return contacts;
    }();
    return many;
}

// Every operation that replaces the file, and one whose new content is
// longer than the write buffer.
const std::vector<WritingOperation>& Operations() {
    static const std::vector<WritingOperation> operations = [] {
        std::vector<WritingOperation> replacing;
        for (const WritingOperation& op : WritingOperations())
            if (op.replaces) replacing.push_back(op);
        replacing.push_back(
            {"rewrite longer than the write buffer",
             [](const db::DatabaseFile& f) { db::RewriteDatabase(f, ContactList::from(Many())); },
             Written(Many()), true, true});
        return replacing;
    }();
    return operations;
}

TEST(RewriteInPlace, WhereNoNewFileMayBeMadeTheFileIsRewrittenWhereItStands) {
    for (int error : {EACCES, EPERM, EROFS}) {
        for (const WritingOperation& op : Operations()) {
            SCOPED_TRACE(std::string(op.label) + ", creating fails with errno " +
                         std::to_string(error));
            TempDir dir;
            const std::string path = dir.path("db.dat");
            WriteBytes(path, kUnsorted, 0640);
            struct stat before, after;
            ASSERT_EQ(::stat(path.c_str(), &before), 0);
            const std::size_t descriptors = OpenDescriptors();
            int code;
            {
                NewFilesRefused refused(error);
                code = ErrorCode([&] { op.run(Bound(path)); });
            }
            EXPECT_EQ(code, 0);
            EXPECT_TRUE(ReadBytes(path) == op.after) << "the new content is not as written";
            ASSERT_EQ(::stat(path.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
            EXPECT_EQ(after.st_mode & 07777, 0640u);
            EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
            EXPECT_EQ(OpenDescriptors(), descriptors);
            EXPECT_EQ(ErrorCode([&] { db::platform::OpenForAppending(path); }), 0) << "still held";
        }
    }
}

TEST(RewriteInPlace, ASymbolicLinkKeepsPointingAtTheRewrittenTarget) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.path("other").c_str(), 0755), 0);
    WriteBytes(dir.path("other/real.dat"), kUnsorted, 0600);
    ASSERT_EQ(::symlink("other/real.dat", dir.path("db.dat").c_str()), 0);
    {
        NewFilesRefused refused(EACCES);
        db::SortDatabaseFile(Bound(dir.path("db.dat")));
    }
    struct stat status;
    ASSERT_EQ(::lstat(dir.path("db.dat").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(ReadBytes(dir.path("other/real.dat")), "A\r\n2\r\nB\r\n1\r\n");
    EXPECT_EQ(ModeOf(dir.path("other/real.dat")), 0600u);
    EXPECT_EQ(dir.Entries("other"), std::vector<std::string>{"real.dat"});
}

// Only a writable database in such a folder falls back; the rest is refused
// as before and nothing changes.
TEST(RewriteInPlace, EverythingElseIsRefusedAsBefore) {
    const struct {
        const char* label;
        std::string name;
        int refusal;  // errno of creating a file
        int code;
    } cases[] = {
        {"read-only file", "readonly.dat", EACCES, 5},
        {"new file in the folder", "new.dat", EACCES, 5},
        {"new file on a read-only file system", "new.dat", EROFS, 5},
        {"missing folder", "no/db.dat", EACCES, 3},
        {"folder as the path", "folder", EACCES, 5},
        {"creating fails otherwise: no fallback", "db.dat", EIO, 1117},
        {"no room for a new file: no fallback", "db.dat", ENOSPC, 112},
    };
    TempDir dir;
    WriteBytes(dir.path("readonly.dat"), kUnsorted, 0444);
    WriteBytes(dir.path("db.dat"), kUnsorted, 0640);
    ASSERT_EQ(::mkdir(dir.path("folder").c_str(), 0755), 0);
    const std::vector<std::string> before = dir.Entries();
    for (const auto& c : cases) {
        for (const WritingOperation& op : Operations()) {
            SCOPED_TRACE(std::string(c.label) + ": " + op.label);
            const std::string path = dir.path(c.name);
            // Adding, deleting and sorting never create a file: for a new
            // one they report it missing before any rewrite.
            if (c.name == "new.dat" && !op.creates) continue;
            int code;
            {
                NewFilesRefused refused(c.refusal);
                code = ErrorCode([&] { op.run(Bound(path)); });
            }
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(dir.Entries(), before);
            EXPECT_EQ(ReadBytes(dir.path("readonly.dat")), kUnsorted);
            EXPECT_EQ(ReadBytes(dir.path("db.dat")), kUnsorted);
        }
    }
}

// Another copy reading the file keeps it from being rewritten, in place too.
TEST(RewriteInPlace, AFileHeldElsewhereIsNotTouched) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, kUnsorted, 0640);
    LockHolder reader(path, false);
    ASSERT_TRUE(reader.locked());
    for (const WritingOperation& op : Operations()) {
        SCOPED_TRACE(op.label);
        NewFilesRefused refused(EACCES);
        EXPECT_EQ(ErrorCode([&] { op.run(Bound(path)); }), 32);
        EXPECT_EQ(ReadBytes(path), kUnsorted);
    }
}

// The new content does not fit (the file size limit stops root as well):
// the old bytes are put back, nothing of them is lost.
TEST(RewriteInPlace, AWriteFailingPartWayPutsTheOldBytesBack) {
    std::vector<Contact> many;
    for (int i = 0; i < 3000; ++i) many.push_back({"name " + std::to_string(2999 - i), "1"});
    const ContactList contacts = ContactList::from(many);
    std::string old;
    for (const Contact& c : many) old += c.name + "\r\n" + c.phone + "\r\n";
    const struct {
        const char* label;
        void (*run)(const std::string& path, const ContactList& contacts);
        rlim_t limit;
    } cases[] = {
        {"rewrite", [](const std::string& p, const ContactList& c) { db::RewriteDatabase(p, c); },
         1000},
        {"add",
         [](const std::string& p, const ContactList&) {
             db::AddContact(Bound(p), {"N", "0"});
         },
         0},  // no room for one byte more than the old content
    };
    TempDir dir;
    const std::string path = dir.path("db.dat");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteBytes(path, c.limit == 0 ? old : kUnsorted, 0640);
        const std::string before = ReadBytes(path);
        int code;
        {
            NewFilesRefused refused(EACCES);
            FileSizeLimit guard(c.limit == 0 ? before.size() : c.limit);
            code = ErrorCode([&] { c.run(path, contacts); });
        }
        EXPECT_EQ(code, 223);
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
        EXPECT_EQ(ErrorCode([&] { db::platform::OpenForAppending(path); }), 0) << "still held";
    }
}

}  // namespace
