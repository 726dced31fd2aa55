// The one answer to whether two paths name the same file: by the file, not
// by the names.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <string>

#include "database/platform/file_platform.h"
#include "file_test_support.h"

namespace {

using namespace filetest;
using db::platform::SameFile;

// Each case sets what the names suggest against what is on disk: one file under several names must
// match, and equal names of a missing file must not.
TEST(SameFile, TellsTheFileByItselfNotByItsName) {
    TempDir dir;
    const std::string file = dir.path("db.dat");
    WriteBytes(file, "A\r\n1\r\n");
    WriteBytes(dir.path("other.dat"), "A\r\n1\r\n");
    // The folder has to exist: POSIX looks up "sub" before it follows "..", so without it
    // sub/../db.dat would lead nowhere.
    ASSERT_TRUE(MakeFolder(dir.path("sub")));
    EXPECT_TRUE(SameFile(file, file));
    EXPECT_TRUE(SameFile(file, dir.path("sub/../db.dat")));
    EXPECT_FALSE(SameFile(file, dir.path("other.dat"))) << "equal content is another file";
    EXPECT_FALSE(SameFile(file, dir.path("missing.dat")));
    EXPECT_FALSE(SameFile(dir.path("missing.dat"), dir.path("missing.dat")));
    EXPECT_FALSE(SameFile(file, dir.path("sub")));
#if !defined(_WIN32)
    ASSERT_EQ(::symlink(file.c_str(), dir.path("link.dat").c_str()), 0);
    ASSERT_EQ(::link(file.c_str(), dir.path("hard.dat").c_str()), 0);
    // The symbolic link is a file of its own, so this holds only if it is followed to its target.
    EXPECT_TRUE(SameFile(dir.path("link.dat"), file));
    EXPECT_TRUE(SameFile(file, dir.path("hard.dat"))) << "another name of the same file";
#endif
}

}  // namespace
