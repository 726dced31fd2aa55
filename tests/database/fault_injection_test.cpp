// Every system call of an operation fails in turn, the first, the second,
// and so on until the operation completes. After each failure the database
// must hold its whole previous content, no temporary file or journal may be
// left, no descriptor stay open and no lock stay taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

#include "database/store/database_io.h"
#include "database/store/directory.h"
#include "file_test_support.h"
#include "tests/database/contact_edit.h"
#include "tests/database/contact_reader.h"
#include "tests/database/rewrite_database.h"

namespace {

using namespace filetest;

struct FaultCase {
    const char* label;
    std::optional<std::string> before;  // none: the file does not exist
    std::function<void(const std::string&)> run;
    std::string after;
    std::set<std::string> mustFail;  // calls the loop must have made fail
    // Works in place, so when the cut-back fails too, the whole new record
    // may stay behind the old content.
    bool inPlace = false;
    // Creating a file fails with this errno (0: never): a folder where no
    // new file may be made, where a rewrite works in place.
    int refuseNewFiles = 0;
    // Renaming fails with this errno (0: never): a file that may be written
    // but not replaced, rewritten in place as well.
    int refuseRenames = 0;

    bool rewritesInPlace() const { return refuseNewFiles != 0 || refuseRenames != 0; }
};

std::vector<FaultCase> FaultCases() {
    const std::string& unsorted = kUnsorted;
    return {
        {"rewrite",
         unsorted,
         [](const std::string& p) {
             db::RewriteDatabase(p, List({{"C", "3"}}));
         },
         "C\r\n3\r\n",
         {"lstat", "open", "lock", "fstat", "write", "fchmod", "fsync", "close", "rename"}},
        {"rewrite creating the file",
         std::nullopt,
         [](const std::string& p) {
             db::RewriteDatabase(p, List({{"C", "3"}}));
         },
         "C\r\n3\r\n",
         {"lstat", "open", "write", "fsync", "close", "rename"}},
        {"create empty over a file",
         unsorted,
         [](const std::string& p) { db::CreateEmptyDatabase(p); },
         "",
         {"open", "lock", "fsync", "close", "rename"}},
        {"append behind an unended last line",
         "B\r\n1\r\nA\r\n2",
         [](const std::string& p) {
             db::AppendContact(Bound(p), {"C", "3"});
         },
         "B\r\n1\r\nA\r\n2\r\nC\r\n3\r\n",
         {"open", "lock", "pread", "pwrite", "fsync"},
         true},
        {"add",
         unsorted,
         [](const std::string& p) {
             db::AddContact(Bound(p), {"C", "3"});
         },
         "A\r\n2\r\nB\r\n1\r\nC\r\n3\r\n",
         {"open", "lock", "pread", "write", "fchmod", "fsync", "close", "rename"}},
        {"delete",
         unsorted,
         [](const std::string& p) { db::DeleteContacts(Bound(p), "A"); },
         "B\r\n1\r\n",
         {"open", "lock", "pread", "write", "fsync", "close", "rename"}},
        {"sort",
         unsorted,
         [](const std::string& p) { db::SortDatabaseFile(Bound(p)); },
         "A\r\n2\r\nB\r\n1\r\n",
         {"open", "lock", "pread", "write", "fsync", "close", "rename"}},
        {"rewrite in place",
         unsorted,
         [](const std::string& p) {
             db::RewriteDatabase(p, List({{"C", "3"}}));
         },
         "C\r\n3\r\n",
         {"lstat", "open", "lock", "fstat", "pread", "ftruncate", "pwrite", "fsync", "close",
          "realpath", "mkdir", "fchmod", "unlink"},
         false,
         EACCES},
        {"add in place",
         unsorted,
         [](const std::string& p) {
             db::AddContact(Bound(p), {"C", "3"});
         },
         "A\r\n2\r\nB\r\n1\r\nC\r\n3\r\n",
         {"open", "lock", "pread", "pwrite", "fsync", "close", "realpath", "mkdir", "unlink"},
         false,
         EACCES},
        {"delete in place",
         unsorted,
         [](const std::string& p) { db::DeleteContacts(Bound(p), "A"); },
         "B\r\n1\r\n",
         {"open", "lock", "pread", "ftruncate", "pwrite", "fsync", "close", "realpath", "unlink"},
         false,
         EPERM},
        {"add, rename refused",
         unsorted,
         [](const std::string& p) {
             db::AddContact(Bound(p), {"C", "3"});
         },
         "A\r\n2\r\nB\r\n1\r\nC\r\n3\r\n",
         {"open", "lock", "pread", "write", "fchmod", "rename", "pwrite", "fsync", "close",
          "realpath", "unlink"},
         false,
         0,
         EBUSY},
        {"delete, rename refused",
         unsorted,
         [](const std::string& p) { db::DeleteContacts(Bound(p), "A"); },
         "B\r\n1\r\n",
         {"open", "lock", "pread", "write", "rename", "ftruncate", "pwrite", "fsync", "close",
          "unlink"},
         false,
         0,
         EPERM},
        {"read",
         unsorted,
         [](const std::string& p) {
             if (db::ReadAllContacts(p).size() != 2) throw std::logic_error("misread");
         },
         unsorted,
         {"open", "lock", "fstat", "stat", "pread", "close"}},
        {"read one at a time",
         unsorted,
         [](const std::string& p) {
             db::ContactReader reader(p);
             Contact c;
             while (reader.Next(c)) {
             }
             reader.Close();
         },
         unsorted,
         {"open", "lock", "pread", "close"}},
    };
}

void Reset(const std::string& path, const std::optional<std::string>& bytes) {
    ::unlink(path.c_str());
    if (bytes) WriteBytes(path, *bytes, 0640);
}

void ExpectPrevious(const TempDir& dir, const FaultCase& c) {
    const std::string path = dir.path("db.dat");
    if (c.before) {
        EXPECT_EQ(ReadBytes(path), *c.before);
        EXPECT_EQ(ModeOf(path), 0640u);
    } else {
        EXPECT_FALSE(Exists(path));
    }
}

void ExpectLockFree(const std::string& path) {
    if (!Exists(path)) return;
    EXPECT_EQ(ErrorCode([&] { db::platform::OpenForAppending(path); }), 0) << "still held";
}

TEST(FaultInjection, EveryFailingCallLeavesTheDatabaseWhole) {
    for (const FaultCase& c : FaultCases()) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string path = dir.path("db.dat");
        std::set<std::string> failed;
        for (long n = 1;; ++n) {
            ASSERT_LT(n, 1000) << "the operation never completes";
            SCOPED_TRACE("failing call " + std::to_string(n));
            Reset(path, c.before);
            const std::size_t descriptors = OpenDescriptors();
            int code;
            std::vector<std::string> failedNow;
            {
                FailingCalls calls(n);
                calls.RefuseNewFiles(c.refuseNewFiles);
                calls.RefuseRenames(c.refuseRenames);
                code = ErrorCode([&] { c.run(path); });
                failedNow = calls.failed();
            }
            if (failedNow.empty()) {  // fewer than n calls: it completed
                EXPECT_EQ(code, 0);
                EXPECT_EQ(ReadBytes(path), c.after);
                break;
            }
            failed.insert(failedNow.front());
            SCOPED_TRACE("failing " + failedNow.front());
            if (code != 0) {
                EXPECT_EQ(code, 1117) << "the failing call's own error is reported";
                // In place the last step is closing the file the new content
                // went into, after it was synced: that content stays.
                const bool closedLast = c.rewritesInPlace() && failedNow.front() == "close";
                if (!closedLast || ReadBytes(path) != c.after) ExpectPrevious(dir, c);
            } else {
                // Only a step after the new content is in place may fail
                // unreported (syncing the folder, closing the old file).
                EXPECT_EQ(ReadBytes(path), c.after);
            }
            EXPECT_EQ(dir.Entries(), Exists(path) ? std::vector<std::string>{"db.dat"}
                                                  : std::vector<std::string>{});
            EXPECT_EQ(StateFolderEntries(), std::vector<std::string>{}) << "a journal is left";
            EXPECT_EQ(OpenDescriptors(), descriptors);
            ExpectLockFree(path);
        }
        for (const std::string& call : c.mustFail) EXPECT_TRUE(failed.count(call)) << call;
    }
}

// From the n-th call on everything fails, so the clean-up fails as well:
// still nothing of the old content may be lost. In place, where putting the
// old bytes back can fail as well, the journal stays, and the next opening
// puts them back.
TEST(FaultInjection, PersistentFailuresLoseNothing) {
    for (const FaultCase& c : FaultCases()) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string path = dir.path("db.dat");
        for (long n = 1;; ++n) {
            ASSERT_LT(n, 1000);
            SCOPED_TRACE("failing from call " + std::to_string(n));
            Reset(path, c.before);
            const std::size_t descriptors = OpenDescriptors();
            int code;
            std::vector<std::string> failed;
            {
                FailingCalls calls(n, EIO, true);
                calls.RefuseNewFiles(c.refuseNewFiles);
                calls.RefuseRenames(c.refuseRenames);
                code = ErrorCode([&] { c.run(path); });
                failed = calls.failed();
            }
            if (c.rewritesInPlace()) {
                EXPECT_EQ(ErrorCode([&] { db::ReadAllContacts(path); }), 0) << "the next opening";
                const std::string bytes = ReadBytes(path);
                if (code == 0 || bytes != *c.before) {
                    EXPECT_EQ(bytes, c.after) << "neither the old nor the new content";
                }
                EXPECT_EQ(StateFolderEntries(), std::vector<std::string>{});
                EXPECT_EQ(OpenDescriptors(), descriptors);
                ExpectLockFree(path);
                if (failed.empty()) break;
                continue;
            }
            const bool cutBackFailed =
                std::find(failed.begin(), failed.end(), "ftruncate") != failed.end();
            if (code == 0)
                EXPECT_EQ(ReadBytes(path), c.after);
            else if (c.inPlace && cutBackFailed && ReadBytes(path) == c.after)
                SUCCEED() << "the whole record stayed, nothing half";
            else
                ExpectPrevious(dir, c);
            EXPECT_EQ(OpenDescriptors(), descriptors);
            ExpectLockFree(path);
            if (failed.empty()) break;
        }
    }
}

// Save as, every call failing in turn. The copy is whole or the target as it
// was; the database in use keeps its content and its binding, and its new
// path is remembered only once the copy is on the disk.
struct SaveAsCase {
    const char* label;
    std::optional<std::string> target;  // the target's bytes before; none: no file there
    bool ontoItself = false;            // the target is the database in use, named another way
    int refuseNewFiles = 0;
    int refuseRenames = 0;
    std::set<std::string> mustFail;

    bool rewritesInPlace() const { return refuseNewFiles != 0 || refuseRenames != 0; }
};

std::vector<SaveAsCase> SaveAsCases() {
    const std::string other = "X\r\n9\r\n";
    return {
        {"a new copy",
         std::nullopt,
         false,
         0,
         0,
         {"open", "lock", "pread", "close", "lstat", "write", "fsync", "rename"}},
        {"over another database",
         other,
         false,
         0,
         0,
         {"open", "lock", "pread", "lstat", "fstat", "write", "fchmod", "fsync", "rename"}},
        {"over another database, no new file in its folder",
         other,
         false,
         EACCES,
         0,
         {"open", "lock", "pread", "ftruncate", "pwrite", "fsync", "close", "realpath", "unlink"}},
        {"over another database, rename refused",
         other,
         false,
         0,
         EBUSY,
         {"open", "lock", "pread", "write", "rename", "pwrite", "fsync", "unlink"}},
        {"onto the database in use",
         std::nullopt,
         true,
         0,
         0,
         {"open", "lock", "pread", "write", "fsync", "rename"}},
        {"onto the database in use, rename refused",
         std::nullopt,
         true,
         0,
         EPERM,
         {"open", "lock", "pread", "write", "rename", "pwrite", "fsync", "unlink"}},
    };
}

struct SaveAsRun {
    int code = 0;
    bool asked = false;
    bool remembered = false;
    std::string bound;
    std::vector<std::string> failed;
};

SaveAsRun SaveAsFailing(const SaveAsCase& c, const std::string& source, const std::string& target,
                        long n, bool persistent) {
    db::Directory directory;
    directory.Bind(source);
    SaveAsRun run;
    {
        FailingCalls calls(n, EIO, persistent);
        calls.RefuseNewFiles(c.refuseNewFiles);
        calls.RefuseRenames(c.refuseRenames);
        run.code = ErrorCode([&] {
            directory.SaveAs(
                target,
                [&] {
                    run.asked = true;
                    return true;
                },
                [&] { run.remembered = true; });
        });
        run.failed = calls.failed();
    }
    run.bound = directory.File().path();
    return run;
}

TEST(FaultInjection, SaveAsLeavesBothFilesAndTheBindingOnEveryFailingCall) {
    const std::string& unsorted = kUnsorted;
    for (const SaveAsCase& c : SaveAsCases()) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string source = dir.path("db.dat");
        const std::string target = c.ontoItself ? dir.root() + "/./db.dat" : dir.path("copy.dat");
        const std::optional<std::string> before = c.ontoItself ? unsorted : c.target;
        std::set<std::string> failed;
        for (long n = 1;; ++n) {
            ASSERT_LT(n, 1000) << "Save as never completes";
            SCOPED_TRACE("failing call " + std::to_string(n));
            Reset(source, unsorted);
            if (!c.ontoItself) Reset(target, c.target);
            const std::size_t descriptors = OpenDescriptors();
            const SaveAsRun run = SaveAsFailing(c, source, target, n, false);
            EXPECT_EQ(run.asked, c.target.has_value()) << "only another existing file is asked for";
            EXPECT_EQ(ReadBytes(source), unsorted) << "the database in use changed";
            if (run.failed.empty()) {  // fewer than n calls: it completed
                EXPECT_EQ(run.code, 0);
                EXPECT_EQ(ReadBytes(target), unsorted);
                EXPECT_TRUE(run.remembered);
                EXPECT_EQ(run.bound, target);
                break;
            }
            failed.insert(run.failed.front());
            SCOPED_TRACE("failing " + run.failed.front());
            if (run.code != 0) {
                EXPECT_EQ(run.code, 1117) << "the failing call's own error is reported";
                EXPECT_FALSE(run.remembered) << "remembered before the copy was written";
                EXPECT_EQ(run.bound, source) << "bound before the copy was written";
                // In place the last step is closing the file the copy went
                // into, after it was synced: the copy stays.
                const bool closedLast = c.rewritesInPlace() && run.failed.front() == "close";
                if (!(closedLast && Exists(target) && ReadBytes(target) == unsorted)) {
                    if (before)
                        EXPECT_EQ(ReadBytes(target), *before);
                    else
                        EXPECT_FALSE(Exists(target)) << "a failed copy stays";
                }
            } else {
                // Only a step after the copy is in place may fail unreported.
                EXPECT_EQ(ReadBytes(target), unsorted);
                EXPECT_TRUE(run.remembered);
                EXPECT_EQ(run.bound, target);
            }
            std::vector<std::string> expected = {"db.dat"};
            if (Exists(target) && !c.ontoItself) expected.insert(expected.begin(), "copy.dat");
            EXPECT_EQ(dir.Entries(), expected);
            EXPECT_EQ(StateFolderEntries(), std::vector<std::string>{}) << "a journal is left";
            EXPECT_EQ(OpenDescriptors(), descriptors);
            ExpectLockFree(source);
            ExpectLockFree(target);
        }
        for (const std::string& call : c.mustFail) EXPECT_TRUE(failed.count(call)) << call;
    }
}

// From the n-th call on everything fails, the clean-up included: the next
// opening still finds the target old or whole and the database in use as
// it was, and the binding has not moved.
TEST(FaultInjection, SaveAsUnderPersistentFailuresLosesNothing) {
    const std::string& unsorted = kUnsorted;
    for (const SaveAsCase& c : SaveAsCases()) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string source = dir.path("db.dat");
        const std::string target = c.ontoItself ? dir.root() + "/./db.dat" : dir.path("copy.dat");
        const std::optional<std::string> before = c.ontoItself ? unsorted : c.target;
        for (long n = 1;; ++n) {
            ASSERT_LT(n, 1000);
            SCOPED_TRACE("failing from call " + std::to_string(n));
            Reset(source, unsorted);
            if (!c.ontoItself) Reset(target, c.target);
            const std::size_t descriptors = OpenDescriptors();
            const SaveAsRun run = SaveAsFailing(c, source, target, n, true);
            if (Exists(target)) {
                EXPECT_EQ(ErrorCode([&] { db::ReadAllContacts(target); }), 0) << "the next opening";
                const std::string bytes = ReadBytes(target);
                if (run.code == 0 || !before || bytes != *before) {
                    EXPECT_EQ(bytes, unsorted) << "neither the old nor the new content";
                }
            } else {
                EXPECT_FALSE(before.has_value()) << "the target went";
            }
            EXPECT_EQ(ReadBytes(source), unsorted);
            EXPECT_EQ(run.bound, run.code == 0 ? target : source);
            EXPECT_EQ(run.remembered, run.code == 0);
            EXPECT_EQ(StateFolderEntries(), std::vector<std::string>{});
            EXPECT_EQ(OpenDescriptors(), descriptors);
            ExpectLockFree(source);
            ExpectLockFree(target);
            if (run.failed.empty()) break;
        }
    }
}

}  // namespace
