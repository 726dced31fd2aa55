// The tables every file test goes through: the operations that write a
// database, and the paths those that do not create their file refuse.
#pragma once

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <string>
#include <vector>

#include "database/store/database_io.h"
#include "tests/database/contact_edit.h"
#include "tests/database/reference_operations.h"
#include "tests/database/rewrite_database.h"
#include "tests/database/scratch_files.h"

namespace filetest {

// A database out of order, as the operations below start from.
inline const std::string kUnsorted = "B\r\n1\r\nA\r\n2\r\n";

// An operation that writes a database. Every one must keep what the file
// layer promises (locks, refusals, safe replacement), so tests go through
// the table rather than a list of their own.
struct WritingOperation {
    const char* label;
    void (*run)(const db::DatabaseFile& file);
    std::string after;  // the file's bytes after it, from kUnsorted
    bool creates;       // makes a missing file
    bool replaces;      // writes a new file and renames it over the old one
};

inline const std::vector<WritingOperation>& WritingOperations() {
    static const std::vector<WritingOperation> operations = {
        {"append",
         [](const db::DatabaseFile& f) {
             db::AppendContact(f, {"C", "3"});
         },
         kUnsorted + "C\r\n3\r\n", false, false},
        {"add",
         [](const db::DatabaseFile& f) {
             db::AddContact(f, {"C", "3"});
         },
         "A\r\n2\r\nB\r\n1\r\nC\r\n3\r\n", false, true},
        {"delete", [](const db::DatabaseFile& f) { db::DeleteContacts(f, "A"); }, "B\r\n1\r\n",
         false, true},
        {"sort", [](const db::DatabaseFile& f) { db::SortDatabaseFile(f); }, "A\r\n2\r\nB\r\n1\r\n",
         false, true},
        {"rewrite",
         [](const db::DatabaseFile& f) {
             db::RewriteDatabase(f, List({{"C", "3"}}));
         },
         "C\r\n3\r\n", true, true},
        {"create empty", [](const db::DatabaseFile& f) { db::CreateEmptyDatabase(f.path()); }, "",
         true, true},
    };
    return operations;
}

// A path an operation that does not create its file refuses, and the code
// it refuses with; MakeRefusedPaths() makes them in a folder.
struct Refusal {
    const char* label;
    std::string name;  // in the folder; empty: an empty path
    int code;
};

inline const std::vector<Refusal>& Refusals() {
    static const std::vector<Refusal> refusals = {
        {"missing file is not created", "missing.dat", 2},
        {"missing folder", "no/db.dat", 3},
        {"read-only file", "readonly.dat", 5},
        {"folder as the path", "folder", 5},
#if !defined(_WIN32)
        {"named pipe", "fifo", 5},
#endif
        {"empty path", "", 3},
    };
    return refusals;
}

// The read-only file (holding kUnsorted), the folder and (on POSIX) the
// named pipe the refusals name.
inline void MakeRefusedPaths(const TempDir& dir) {
    WriteBytes(dir.path("readonly.dat"), kUnsorted, 0444);
    if (!MakeFolder(dir.path("folder"))) throw std::runtime_error("mkdir failed");
#if !defined(_WIN32)
    if (::mkfifo(dir.path("fifo").c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
#endif
}

inline std::string RefusedPath(const TempDir& dir, const Refusal& refusal) {
    return refusal.name.empty() ? std::string() : dir.path(refusal.name);
}

}  // namespace filetest
