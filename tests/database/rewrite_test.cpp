// Rewriting a database: the written form, and safe replacement with what
// users rely on (permissions, symbolic links, read-only files, missing
// files and folders).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "database/store/database_io.h"
#include "file_test_support.h"
#include "tests/database/rewrite_database.h"

namespace {

using namespace filetest;

#if !defined(_WIN32)
// Every operation that replaces a file with new content.
const std::vector<WritingOperation>& ReplacingOperations() {
    // The list is built once, on the first call, and lives to the end of the process, so the tests
    // may loop over references to its elements.
    static const std::vector<WritingOperation> operations = [] {
        std::vector<WritingOperation> replacing;
        for (const WritingOperation& op : WritingOperations())
            if (op.replaces) replacing.push_back(op);
        return replacing;
    }();
    return operations;
}
#endif  // !_WIN32

TEST(Rewrite, WritesCrLfAfterEveryField) {
    using namespace std::string_literals;
    // A contact always gives two line ends, even with empty fields: the three contacts of the
    // third case hold two letters and digits in all but six CR LF. Literals with a NUL inside need
    // the s suffix, since a plain literal turned into a string would stop at the NUL and "a\0b"
    // would shrink to "a".
    const struct {
        const char* label;
        ContactList contacts;
        std::string bytes;
    } cases[] = {
        {"no contacts", List({}), ""},
        {"one contact", List({{"A", "1"}}), "A\r\n1\r\n"},
        {"empty fields", List({{"", ""}, {"B", ""}, {"", "2"}}), "\r\n\r\nB\r\n\r\n\r\n2\r\n"},
        {"Windows-1251 bytes as they are", List({{"\xd1\xea\xeb\xe0\xe4 2", "3-07-15"}}),
         "\xd1\xea\xeb\xe0\xe4 2\r\n3-07-15\r\n"},
        {"NUL and high bytes", List({{"a\0b"s, "\xff\x80"}}), "a\0b\r\n\xff\x80\r\n"s},
        {"long field", List({{std::string(5000, 'n'), "1"}}), std::string(5000, 'n') + "\r\n1\r\n"},
    };
    TempDir dir;
    const std::string path = dir.path("db.dat");
    // The cases share this one file, so each runs over what the case before it left. Only the
    // first meets these 40 bytes, and it has to leave none of them.
    WriteBytes(path, "old\r\ncontent\r\nthat is longer than some\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        db::RewriteDatabase(path, c.contacts);
        EXPECT_EQ(ReadBytes(path), c.bytes);
        // Reading back shows that the reader and the writer agree on the form, also for empty
        // fields and for a NUL inside a name.
        EXPECT_EQ(db::ReadAllContacts(path), c.contacts);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"}) << "a temporary file is left";
    }
}

TEST(Rewrite, ThroughTheBindingAndUnbound) {
    TempDir dir;
    db::DatabaseFile file;
    // An unbound file gives 102, not the 3 that an empty path gives in BadPathsTouchNothing, so a
    // caller can tell the two apart.
    EXPECT_EQ(ErrorCode([&] { db::RewriteDatabase(file, List({{"A", "1"}})); }), 102);
    file.Bind(dir.path("db.dat"));
    db::RewriteDatabase(file, List({{"A", "1"}}));
    EXPECT_EQ(ReadBytes(dir.path("db.dat")), "A\r\n1\r\n");
}

#if !defined(_WIN32)
// The umask belongs to the whole process, so a test that changes it must put it back for the tests
// after it. umask() returns the previous mask, which the destructor restores, also when an ASSERT
// leaves the test early.
class UmaskGuard {
public:
    explicit UmaskGuard(mode_t mask) : saved_(::umask(mask)) {}
    ~UmaskGuard() { ::umask(saved_); }

private:
    mode_t saved_;
};

TEST(Rewrite, CreatesAMissingFileWithTheUsualPermissions) {
    for (mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
        SCOPED_TRACE(mask);
        UmaskGuard guard(mask);
        TempDir dir;
        db::RewriteDatabase(dir.path("new.dat"), List({{"A", "1"}}));
        EXPECT_EQ(ReadBytes(dir.path("new.dat")), "A\r\n1\r\n");
        // The mask takes bits away from 0666: 022 gives 0644, 027 gives 0640 and 077 gives 0600.
        EXPECT_EQ(ModeOf(dir.path("new.dat")), 0666 & ~mask);
        db::CreateEmptyDatabase(dir.path("empty.dat"));
        EXPECT_EQ(ReadBytes(dir.path("empty.dat")), "");
        EXPECT_EQ(ModeOf(dir.path("empty.dat")), 0666 & ~mask);
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"empty.dat", "new.dat"}));
    }
}

TEST(Rewrite, KeepsThePermissionBitsOfTheFileItReplaces) {
    UmaskGuard guard(022);
    // Under the umask 022 a fresh file would get 0644. None of these modes is 0644, so bits that
    // were not carried over show in every round. 0664 also has a group write bit that the umask
    // strips at creation, so it has to be set explicitly afterwards.
    for (mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0664}, mode_t{0200}}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const std::string path = dir.path("db.dat");
        WriteBytes(path, "A\r\n1\r\n", mode);
        db::RewriteDatabase(path, List({{"B", "2"}}));
        EXPECT_EQ(ModeOf(path), mode);
        // This replaces the file that the rewrite above has just put there, so the bits must
        // survive a second replacement as well, this time with empty content.
        db::CreateEmptyDatabase(path);
        EXPECT_EQ(ModeOf(path), mode);
        EXPECT_EQ(ReadBytes(path), "");
    }
}

// The permission bits of every plain file at the moment content is written
// to it or synced, seen from the call table.
std::vector<mode_t>& ModesSeen() {
    // The lambdas put into the call table capture nothing, so they report through this static
    // list. It outlives a round and has to be cleared before the next one.
    static std::vector<mode_t> modes;
    return modes;
}

// Asks the real fstat, past the replaced table. Folders are synced through the same call, but
// their bits say nothing about who can read the content, so only plain files are noted. The mask
// 07777 drops the file type and keeps the permission bits, so the values compare directly with a
// mode such as 0640.
void NoteMode(int fd) {
    struct stat status;
    if (CallTable::Real().fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        ModesSeen().push_back(status.st_mode & 07777);
}

// A private database must not be readable by others while its new content
// is on its way: the new file has the old one's bits before the first byte.
TEST(Rewrite, NewContentIsNeverOpenToMoreThanTheOldFile) {
    UmaskGuard guard(0);  // the default for a new file would be 0666
    for (const WritingOperation& op : ReplacingOperations()) {
        for (mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0200}}) {
            SCOPED_TRACE(std::string(op.label) + " over mode " + std::to_string(mode));
            TempDir dir;
            const std::string path = dir.path("db.dat");
            WriteBytes(path, "B\r\n1\r\nA\r\n2\r\n", mode);
            ModesSeen().clear();
            {
                // The table lives only in this inner scope, so the checks below run after it is
                // gone and add nothing to the list.
                CallTable table;
                table.calls().write = [](int fd, const void* b, size_t n) -> ssize_t {
                    NoteMode(fd);
                    return CallTable::Real().write(fd, b, n);
                };
                table.calls().fsync = [](int fd) {
                    NoteMode(fd);
                    return CallTable::Real().fsync(fd);
                };
                op.run(Bound(path));
            }
            // With an empty list the loop below would pass without having checked a single mode.
            ASSERT_FALSE(ModesSeen().empty());
            // Any plain file written or synced on the way counts, not just the database itself.
            // The comparison is for equality, so bits that are narrower than the old ones and
            // widened later fail too.
            for (mode_t seen : ModesSeen()) EXPECT_EQ(seen, mode);
            EXPECT_EQ(ModeOf(path), mode);
        }
    }
}

// fchown calls made (owner, group; -1 leaves the id as it is), and whether
// giving the file to another owner is refused as the system refuses it to a
// user who is not root.
using OwnerCalls = std::vector<std::pair<long long, long long>>;

struct OwnerState {
    OwnerCalls calls;
    bool refuseOwner = false;
};

OwnerState& Owners() {
    static OwnerState owners;
    return owners;
}

TEST(Rewrite, KeepsTheOwnerOrAtLeastTheGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    // These are long long to match the pairs in OwnerCalls, where -1 must stay apart from real
    // ids. As constants that fit, they may also initialise the uid_t and gid_t members below
    // without a narrowing error.
    constexpr long long kNobody = 65534;
    constexpr long long kKeep = -1;
    // The test runs as root, so a new file starts with owner 0. In the second case the call for
    // both ids is refused, a second call sets the group alone, and the owner stays 0. An empty
    // OwnerCalls demands that fchown is not called at all, while nullopt leaves open how the group
    // was set.
    const struct {
        const char* label;
        uid_t owner;
        gid_t group;
        bool refuseOwner;
        std::optional<OwnerCalls> calls;  // none: only the outcome counts
        uid_t ownerAfter;
        gid_t groupAfter;
    } cases[] = {
        {"owner and group kept", kNobody, kNobody, false, OwnerCalls{{kNobody, kNobody}}, kNobody,
         kNobody},
        {"owner refused: the group is still kept", kNobody, kNobody, true,
         OwnerCalls{{kNobody, kNobody}, {kKeep, kNobody}}, 0, kNobody},
        {"only the group differs", 0, kNobody, true, std::nullopt, 0, kNobody},
        {"nothing differs", 0, 0, true, OwnerCalls{}, 0, 0},
    };
    for (const WritingOperation& op : ReplacingOperations()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(op.label) + ": " + c.label);
            TempDir dir;
            const std::string path = dir.path("db.dat");
            WriteBytes(path, "B\r\n1\r\nA\r\n2\r\n", 0640);
            ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
            ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
            // The state is static, so it is reset as a whole: no calls noted yet, and the refusal
            // as this case wants it.
            Owners() = {{}, c.refuseOwner};
            {
                CallTable table;
                table.calls().fchown = [](int fd, uid_t owner, gid_t group) {
                    // The call is noted before it can be refused, so failed attempts are part of
                    // the expected list. uid_t and gid_t are unsigned: -1 arrives as the largest
                    // value of the type and is turned back into -1 here, to match kKeep.
                    Owners().calls.emplace_back(
                        owner == static_cast<uid_t>(-1) ? -1LL : static_cast<long long>(owner),
                        group == static_cast<gid_t>(-1) ? -1LL : static_cast<long long>(group));
                    // As for a user who is not root: another owner is refused.
                    struct stat status;
                    // Refuses only a real change of owner. A request for 65534 on a file of owner
                    // 0 fails with EPERM; the request with -1 that follows goes through, and so
                    // does one that names the owner the file already has.
                    if (Owners().refuseOwner && owner != static_cast<uid_t>(-1) &&
                        (CallTable::Real().fstat(fd, &status) != 0 || status.st_uid != owner)) {
                        errno = EPERM;
                        return -1;
                    }
                    return CallTable::Real().fchown(fd, owner, group);
                };
                op.run(Bound(path));
            }
            if (c.calls) {
                EXPECT_EQ(Owners().calls, *c.calls);
            }
            struct stat status;
            ASSERT_EQ(::stat(path.c_str(), &status), 0);
            EXPECT_EQ(status.st_uid, c.ownerAfter);
            EXPECT_EQ(status.st_gid, c.groupAfter);
            EXPECT_EQ(status.st_mode & 07777, 0640u);
        }
    }
}

#endif  // !_WIN32

TEST(Rewrite, CreateEmptyDatabaseEmptiesAnExistingFile) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, "A\r\n1\r\nB\r\n2\r\n");
    db::CreateEmptyDatabase(path);
    EXPECT_EQ(ReadBytes(path), "");
    EXPECT_EQ(db::ReadAllContacts(path).size(), 0u);
}

#if !defined(_WIN32)
// The link stays a link to the same target text; the target is replaced.
TEST(Rewrite, ReplacesTheTargetOfASymbolicLink) {
    // target and real differ only for the link to a link: db.dat holds the text hop.dat, while the
    // file finally reached is other/real.dat.
    struct LinkCase {
        const char* label;
        std::string link;    // relative to the scratch folder
        std::string target;  // what the link holds
        std::string real;    // the file it names, relative to the scratch folder
        bool targetExists;
    };
    const LinkCase cases[] = {
        {"relative link beside its target", "db.dat", "real.dat", "real.dat", true},
        {"link into another folder", "db.dat", "other/real.dat", "other/real.dat", true},
        {"link to a link", "db.dat", "hop.dat", "other/real.dat", true},
        {"dangling link: the target is created", "db.dat", "other/new.dat", "other/new.dat", false},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        ASSERT_EQ(::mkdir(dir.path("other").c_str(), 0755), 0);
        if (c.targetExists) WriteBytes(dir.path(c.real), "A\r\n1\r\n", 0640);
        if (c.target == "hop.dat") {
            ASSERT_EQ(::symlink("other/real.dat", dir.path("hop.dat").c_str()), 0);
        }
        // A relative link text is resolved from the folder that holds the link, here the scratch
        // folder, and not from the working directory of the test.
        ASSERT_EQ(::symlink(c.target.c_str(), dir.path(c.link).c_str()), 0);

        db::RewriteDatabase(dir.path(c.link), List({{"B", "2"}}));

        struct stat status;
        // lstat looks at the link itself; stat would follow it and report the plain file behind
        // it.
        ASSERT_EQ(::lstat(dir.path(c.link).c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link was replaced";
        // readlink writes no closing NUL. The zeroed buffer, with its last byte kept out of the
        // call, makes sure that the text ends.
        char held[256] = {};
        ASSERT_GT(::readlink(dir.path(c.link).c_str(), held, sizeof held - 1), 0);
        EXPECT_EQ(std::string(held), c.target);
        EXPECT_EQ(ReadBytes(dir.path(c.real)), "B\r\n2\r\n");
        // A target that had to be created has no earlier bits to keep, so its mode is not checked.
        if (c.targetExists) {
            EXPECT_EQ(ModeOf(dir.path(c.real)), 0640u);
        }
        // Through the link the new content reads back.
        EXPECT_EQ(db::ReadAllContacts(dir.path(c.link)), List({{"B", "2"}}));
        // Nothing but the link, the hop and the target, where they were.
        std::vector<std::string> root = {"db.dat", "other"}, other;
        if (c.target == "hop.dat") root.push_back("hop.dat");
        // A real path without a slash lies beside the link, otherwise its last part is expected in
        // the folder other. For the link to a link this gives db.dat, hop.dat and other in the
        // root, and real.dat in other.
        if (c.real.find('/') == std::string::npos)
            root.push_back(c.real);
        else
            other.push_back(c.real.substr(c.real.find('/') + 1));
        std::sort(root.begin(), root.end());
        EXPECT_EQ(dir.Entries(), root);
        EXPECT_EQ(dir.Entries("other"), other);
    }
}

#endif  // !_WIN32

struct RefusalCase {
    const char* label;
    std::string name;  // in the scratch folder
    int code;
};

// A read-only file, a folder, something other than a plain file, a missing
// folder or an unusable path: refused, and nothing changes or is left behind.
TEST(Rewrite, RefusesWhatItMustNotReplace) {
    // Code 5 stands for something that exists but must not be replaced, code 3 for a path that
    // leads to no usable place.
    const RefusalCase cases[] = {
        {"file without any write bit", "readonly.dat", 5},
        {"folder as the path", "folder", 5},
#if !defined(_WIN32)
        {"named pipe", "fifo", 5},
#endif
        {"missing folder", "no/such/db.dat", 3},
        {"file used as a folder", "plain.dat/db.dat", 3},
        {"path ending in a slash", "none/", 3},
    };
    TempDir dir;
    // A rename needs write permission on the folder, not on the file it replaces, so the system
    // alone would let a 0444 file be replaced. The refusal has to come from a look at the file's
    // own bits.
    WriteBytes(dir.path("readonly.dat"), "A\r\n1\r\n", 0444);
    WriteBytes(dir.path("plain.dat"), "P\r\n0\r\n");
    ASSERT_TRUE(MakeFolder(dir.path("folder")));
#if !defined(_WIN32)
    // Nobody holds the other end of this pipe, so an ordinary blocking open for writing would wait
    // for a reader and hang the test.
    ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0644), 0);
#endif
    // The cases share one folder, and each must leave exactly these entries, so a leftover of one
    // case would fail the later ones as well.
    const std::vector<std::string> before = dir.Entries();
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ErrorCode([&] {
                      db::RewriteDatabase(dir.path(c.name), List({{"B", "2"}}));
                  }),
                  c.code);
        EXPECT_EQ(ErrorCode([&] { db::CreateEmptyDatabase(dir.path(c.name)); }), c.code);
        EXPECT_EQ(dir.Entries(), before);
        // A path that names a folder must not lead to a new file being put inside it.
        EXPECT_EQ(dir.Entries("folder"), std::vector<std::string>{});
    }
    EXPECT_EQ(ReadBytes(dir.path("readonly.dat")), "A\r\n1\r\n");
#if !defined(_WIN32)
    EXPECT_EQ(ModeOf(dir.path("readonly.dat")), 0444u);
#else
    EXPECT_TRUE(ReadOnly(dir.path("readonly.dat")));
#endif
    EXPECT_EQ(ReadBytes(dir.path("plain.dat")), "P\r\n0\r\n");
#if !defined(_WIN32)
    struct stat status;
    ASSERT_EQ(::lstat(dir.path("fifo").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
#endif
}

TEST(Rewrite, BadPathsTouchNothing) {
    TempDir dir;
    WriteBytes(dir.path("db.dat"), "A\r\n1\r\n");
    // The third path holds a NUL. A system call would see only the part before it, which names the
    // existing db.dat, and the empty list would wipe that file. The check of its bytes after the
    // loop would show this.
    const std::string paths[] = {
        "",
        "/" + std::string(kTooLong, 'a'),
        dir.path("db.dat") + '\0' + "x",
    };
    for (const std::string& path : paths) {
        EXPECT_EQ(ErrorCode([&] { db::RewriteDatabase(path, ContactList()); }), 3);
        EXPECT_EQ(ErrorCode([&] { db::CreateEmptyDatabase(path); }), 3);
    }
    EXPECT_EQ(ReadBytes(dir.path("db.dat")), "A\r\n1\r\n");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
}

#if !defined(_WIN32)
// A write that fails part-way (here the file size limit, which also stops
// root) leaves the old content whole and no temporary file.
TEST(Rewrite, AWriteFailingPartWayLeavesTheOldContent) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    const std::string old = "A\r\n1\r\nB\r\n2\r\n";
    std::vector<Contact> many;
    // The list comes to 38890 bytes in the written form: 16 bytes for each contact besides the
    // digits of its number, which add 6890. Even the largest limit below, 20000, is therefore
    // reached before the content is complete.
    for (int i = 0; i < 2000; ++i) many.push_back({"name " + std::to_string(i), "1-11-11"});
    const ContactList contacts = ContactList::from(many);
    for (rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{4096}, rlim_t{20000}}) {
        SCOPED_TRACE(limit);
        // The old content is put back before the limit is set, since its 12 bytes would not fit
        // under the limits 0 and 1 either.
        WriteBytes(path, old);
        int code;
        {
            // The limit holds only around the rewrite. With 0 not even the first byte can be
            // written; the other limits leave room for a part of the content.
            FileSizeLimit guard(limit);
            code = ErrorCode([&] { db::RewriteDatabase(path, contacts); });
        }
        EXPECT_EQ(code, 223);
        EXPECT_EQ(ReadBytes(path), old);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
    }
}

#endif  // !_WIN32

}  // namespace
