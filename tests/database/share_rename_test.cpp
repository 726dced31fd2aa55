// A replacement under the share lock, on a file server that refuses to
// rename over a file anybody has open (SMB): the rename is refused here
// while any descriptor of this process is open on the target, as the
// server refuses it while a client has. The held file is let go for the
// rename, so the new file takes the old one's place whole (no rewrite in
// place for a reader on another workstation to see half done); a reader
// that keeps the file open is waited out and then reported, the database
// as it was.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "database/platform/file_platform.h"
#include "database/platform/sharing_retry.h"
#include "file_test_support.h"

namespace {

using namespace filetest;
using db::platform::Exclusion;
using db::platform::File;
using db::platform::Replacement;

// Whether a descriptor of this process is open on the file at `path`.
bool OpenHere(const char* path) {
    struct stat target;
    if (::stat(path, &target) != 0) return false;
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr) return false;
    bool open = false;
    while (const dirent* entry = ::readdir(fds)) {
        struct stat status;
        const std::string fd = std::string("/proc/self/fd/") + entry->d_name;
        if (entry->d_name[0] != '.' && ::stat(fd.c_str(), &status) == 0 &&
            status.st_dev == target.st_dev && status.st_ino == target.st_ino)
            open = true;
    }
    ::closedir(fds);
    return open;
}

// The server's refusal, and how many renames it refused.
class ServerRenames {
public:
    ServerRenames() {
        Refused() = 0;
        table_.calls().rename = [](const char* from, const char* to) {
            if (OpenHere(to)) {
                ++Refused();
                errno = EBUSY;
                return -1;
            }
            return CallTable::Real().rename(from, to);
        };
    }
    static int& Refused() {
        static int refused = 0;
        return refused;
    }

private:
    CallTable table_;
};

// The pauses of the sharing retry counted, and something done at one.
class Pauses {
public:
    explicit Pauses(std::function<void(int)> at = {}) : saved_(db::SharingRetry()) {
        At() = std::move(at);
        Count() = 0;
        db::SharingRetry().pause = [](std::chrono::milliseconds) {
            ++Count();
            if (At()) At()(Count());
        };
    }
    ~Pauses() {
        db::SharingRetry() = saved_;
        At() = nullptr;
    }
    static int& Count() {
        static int count = 0;
        return count;
    }

private:
    static std::function<void(int)>& At() {
        static std::function<void(int)> at;
        return at;
    }
    db::SharingRetryCalls saved_;
};

ino_t InodeOf(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Replaces the held database's content as a change under the share lock
// does; the code thrown, 0 for none.
int ReplaceHeld(const std::string& path, File& held, Exclusion exclusion) {
    return ErrorCode([&] {
        Replacement replacement(path, &held, exclusion);
        replacement.Write("C\r\n3\r\n");
        replacement.Commit();
    });
}

TEST(ShareRename, TheHeldFileIsLetGoAndTheNewOneRenamedWhole) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, kUnsorted, 0640);
    const ino_t before = InodeOf(path);
    const ServerRenames server;
    const Pauses pauses;
    File held = db::platform::OpenForAppending(path);
    EXPECT_EQ(ReplaceHeld(path, held, Exclusion::ShareLock), 0);
    EXPECT_EQ(ReadBytes(path), "C\r\n3\r\n");
    EXPECT_NE(InodeOf(path), before) << "renamed, not rewritten in place";
    EXPECT_EQ(ModeOf(path) & 07777, 0640u);
    EXPECT_EQ(ServerRenames::Refused(), 0);
    EXPECT_FALSE(held.IsOpen()) << "it named the old file";
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
    EXPECT_EQ(StateFolderEntries(), std::vector<std::string>{}) << "no journal";
}

// Without the share lock the held file is all that keeps other writers
// out: it stays held, and the refused rename becomes a rewrite in place.
TEST(ShareRename, WithoutTheShareLockTheFileIsRewrittenInPlaceAsBefore) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, kUnsorted, 0640);
    const ino_t before = InodeOf(path);
    const ServerRenames server;
    File held = db::platform::OpenForAppending(path);
    EXPECT_EQ(ReplaceHeld(path, held, Exclusion::Handle), 0);
    EXPECT_EQ(ReadBytes(path), "C\r\n3\r\n");
    EXPECT_EQ(InodeOf(path), before);
    EXPECT_EQ(ServerRenames::Refused(), 1);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
}

// A reader (here another descriptor of this process) holding the file:
// waited out while it closes it within the retries, reported with 32 when
// it keeps it longer, the database then as it was and held again.
TEST(ShareRename, AReaderIsWaitedOutThenReported) {
    const struct {
        const char* label;
        int closedAtPause;  // 0: never
        int code;
    } cases[] = {
        {"the reader closes at the third pause", 3, 0},
        {"the reader keeps the file", 0, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string path = dir.path("db.dat");
        WriteBytes(path, kUnsorted, 0640);
        const ino_t before = InodeOf(path);
        const ServerRenames server;
        static File* reader = nullptr;
        // Its lock stays on its own workstation: a plain descriptor here.
        File readerFile(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        reader = &readerFile;
        const int closeAt = c.closedAtPause;
        const Pauses pauses([closeAt](int count) {
            if (count == closeAt) reader->Close();
        });
        File held = db::platform::OpenForAppending(path);
        const std::size_t descriptors = OpenDescriptors();
        EXPECT_EQ(ReplaceHeld(path, held, Exclusion::ShareLock), c.code);
        if (c.code == 0) {
            EXPECT_EQ(ReadBytes(path), "C\r\n3\r\n");
            EXPECT_NE(InodeOf(path), before);
            EXPECT_EQ(Pauses::Count(), 3);
        } else {
            EXPECT_EQ(ReadBytes(path), kUnsorted);
            EXPECT_EQ(InodeOf(path), before);
            EXPECT_EQ(Pauses::Count(), db::kSharingTries - 1);
            ASSERT_TRUE(held.IsOpen()) << "held again, for the caller to read";
            char bytes[64];
            EXPECT_EQ(std::string(bytes, held.ReadAt(0, bytes, sizeof bytes)), kUnsorted);
            EXPECT_EQ(OpenDescriptors(), descriptors);
        }
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
        EXPECT_EQ(StateFolderEntries(), std::vector<std::string>{});
        reader = nullptr;
    }
}

}  // namespace
