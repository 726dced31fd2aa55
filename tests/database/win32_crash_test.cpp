// Crash safety on Windows, shown the hard way: a writer process adds and
// deletes contacts without pause and is ended with TerminateProcess at a
// random moment, a few hundred times. After each kill the next opening must
// find the database holding exactly the contacts before or after the
// operation under way, and after the next operation no new file and no
// journal may be left. Two paths: the replacement (ReplaceFileW), and the
// rewrite in place through the journal where no new file may be made.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "crash_operations.h"
#include "database/store/database_io.h"
#include "file_test_support.h"

namespace {

using namespace filetest;
using namespace crashtest;
using Clock = std::chrono::steady_clock;

constexpr int kKills = 300;
// A slow machine stops here, with fewer kills, rather than hold up CI.
constexpr auto kTimeBudget = std::chrono::seconds(25);
constexpr int kFewestKills = 50;
constexpr UINT kKilled = 99;

// The writer program, started beside this one; its reports come through a
// pipe.
class Writer {
public:
    Writer(const std::string& path, long first, bool inPlace) {
        wchar_t self[MAX_PATH + 1];
        const DWORD size = ::GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
        if (size == 0 || size > MAX_PATH) throw std::runtime_error("GetModuleFileNameW failed");
        const std::wstring program =
            std::filesystem::path(self).replace_filename(L"crash_writer.exe").wstring();
        std::wstring command = L"\"" + program + L"\" \"" + Wide(path) + L"\" " +
                               std::to_wstring(first) + (inPlace ? L" in-place" : L" replace");
        SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
        HANDLE childOut = nullptr;
        if (!::CreatePipe(&reports_, &childOut, &inherited, 0))
            throw std::runtime_error("CreatePipe failed");
        ::SetHandleInformation(reports_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = childOut;
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION process = {};
        const BOOL started = ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr,
                                              TRUE, 0, nullptr, nullptr, &startup, &process);
        ::CloseHandle(childOut);
        if (!started) throw std::runtime_error("cannot start crash_writer.exe");
        ::CloseHandle(process.hThread);
        process_ = process.hProcess;
    }
    ~Writer() {
        ::TerminateProcess(process_, kKilled);
        ::WaitForSingleObject(process_, INFINITE);
        ::CloseHandle(process_);
        ::CloseHandle(reports_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Waits until the writer is at work.
    bool Started() {
        char ready = 0;
        DWORD got = 0;
        return ::ReadFile(reports_, &ready, 1, &got, nullptr) && got == 1 && ready == 'R';
    }

    // Ends it; its exit code tells whether it was still at work.
    DWORD Kill() {
        ::TerminateProcess(process_, kKilled);
        ::WaitForSingleObject(process_, INFINITE);
        DWORD code = 0;
        ::GetExitCodeProcess(process_, &code);
        return code;
    }

    // The operations it reported done, the last one, or `none`; their count.
    long LastReported(long none, int& count) {
        long value = 0, last = none;
        DWORD got = 0;
        count = 0;
        while (::ReadFile(reports_, &value, sizeof value, &got, nullptr) && got == sizeof value) {
            last = value;
            ++count;
        }
        return last;
    }

private:
    HANDLE process_ = nullptr;
    HANDLE reports_ = nullptr;
};

struct Figures {
    int kills = 0;
    int midOperation = 0;  // the file held neither state when killed
    int journalsLeft = 0;  // a journal was there when killed
    int newFilesLeft = 0;  // a new file was beside the database when killed
    int putBack = 0;       // the file held the new content, the journal brought the old back
    int gone = 0;          // no database, only the whole new file beside it
    int wineFiles = 0;     // old files Wine's ReplaceFileW left at the end
    std::size_t lost = 0;
    std::size_t leftAfterNext = 0;  // new files and journals after the next operation
    double seconds = 0;
    double operationSeconds = 0;  // one add or delete, as measured
};

// The next opening and the next operation, made here as the writer would
// make them: 0 or 1 when the file held state `done` or `done` + 1 (and the
// next operation was then made), 2 when it held neither, 3 when it could
// not be read; `lost` gets the contacts of state `done` the file had lost.
int Check(const std::string& path, long done, bool inPlace, std::size_t& lost) {
    std::unique_ptr<NewFilesRefused> refused;
    if (inPlace) refused = std::make_unique<NewFilesRefused>(ERROR_ACCESS_DENIED);
    std::vector<Contact> found;
    lost = 0;
    if (ErrorCode([&] { found = db::ReadAllContacts(path).ToVector(); }) != 0) return 3;
    const std::vector<Contact> before = State(done);
    int verdict = 2;
    if (found == before)
        verdict = 0;
    else if (found == State(done + 1))
        verdict = 1;
    else
        lost = Lost(before, found);
    if (verdict != 2 && ErrorCode([&] { Run(done + verdict + 1, path); }) != 0) return 4;
    return verdict;
}

Figures KillRepeatedly(const TempDir& dir, const std::string& path, bool inPlace) {
    Figures figures;
    std::mt19937 random(20261222);
    const auto start = Clock::now();
    // Beside the database: the program's new files, and the old files that
    // Wine's ReplaceFileW moves out of the way under a name of its own
    // ("rf" and hex digits, from GetTempFileNameW) when killed before it
    // removes them. The program cannot tell those from the user's files.
    const auto ofWine = [](const std::string& name) {
        return name.size() >= 7 && name.size() <= 10 && name.starts_with("rf") &&
               name.ends_with(".tmp") && std::all_of(name.begin() + 2, name.end() - 4, [](char c) {
                   return std::isxdigit(static_cast<unsigned char>(c));
               });
    };
    const auto leftBeside = [&] {
        std::size_t left = 0;
        for (const std::string& name : dir.Entries("db"))
            if (name != "db.dat" && !ofWine(name)) ++left;
        return left;
    };
    const auto wineFiles = [&] {
        const std::vector<std::string> names = dir.Entries("db");
        return static_cast<int>(std::count_if(names.begin(), names.end(), ofWine));
    };

    // How long one operation takes here, so that kills spread over it.
    double operationSeconds = 0.01;
    long done = 0;
    for (; figures.kills < kKills && Clock::now() - start < kTimeBudget; ++figures.kills) {
        Writer writer(path, done + 1, inPlace);
        if (!writer.Started()) {
            ADD_FAILURE() << "the writer did not start";
            break;
        }
        const auto started = Clock::now();
        std::uniform_real_distribution<double> delay(0, 3 * operationSeconds);
        std::this_thread::sleep_for(std::chrono::duration<double>(0.002 + delay(random)));
        EXPECT_EQ(writer.Kill(), kKilled) << "the writer ended by itself";
        int count = 0;
        const long reported = writer.LastReported(done, count);
        if (count > 0) {
            const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
            operationSeconds = 0.8 * operationSeconds + 0.2 * (seconds / (count + 1));
        }
        done = reported;

        // Where ReplaceFileW is two steps (Wine's), a kill between them
        // leaves no database until its next opening.
        const bool gone = !Exists(path);
        if (gone) ++figures.gone;
        const std::string bytes = gone ? std::string() : ReadBytes(path);
        const bool heldNew = bytes == Written(State(done + 1));
        if (!gone && bytes != Written(State(done)) && !heldNew) ++figures.midOperation;
        if (!StateFolderEntries().empty()) ++figures.journalsLeft;
        if (leftBeside() != 0) ++figures.newFilesLeft;

        std::size_t lost = 0;
        const int verdict = Check(path, done, inPlace, lost);
        figures.lost += lost;
        if (verdict == 0 && heldNew) ++figures.putBack;
        EXPECT_TRUE(verdict == 0 || verdict == 1)
            << "after operation " << done << " the file holds neither state (" << verdict << "), "
            << lost << " contacts lost";
        if (verdict != 0 && verdict != 1) break;
        done += verdict + 1;  // the state found, and the check's operation
        figures.leftAfterNext += leftBeside() + StateFolderEntries().size();

        if (verdict == 0) {
            EXPECT_EQ(ReadBytes(path), Written(State(done)));
        }
    }
    figures.wineFiles = wineFiles();
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.operationSeconds = operationSeconds;
    return figures;
}

void Report(const char* what, const Figures& f) {
    std::printf(
        "[ figures  ] %s: %d kills in %.1f s (an operation %.1f ms), %d mid-operation, %d with a "
        "journal (%d put back over new content), %d with a new file beside, %d with only the "
        "new file; contacts lost %zu; new files and journals left after the next operation "
        "%zu; old files of Wine's ReplaceFileW left %d\n",
        what, f.kills, f.seconds, f.operationSeconds * 1000, f.midOperation, f.journalsLeft,
        f.putBack, f.newFilesLeft, f.gone, f.lost, f.leftAfterNext, f.wineFiles);
}

void ExpectSound(const Figures& f) {
    EXPECT_GE(f.kills, kFewestKills);
    EXPECT_EQ(f.lost, 0u);
    EXPECT_EQ(f.leftAfterNext, 0u);
    EXPECT_GT(f.midOperation + f.journalsLeft + f.newFilesLeft + f.gone, 0)
        << "no kill landed inside an operation";
}

TEST(Crash, KilledWhileReplacingTheFileLosesNothing) {
    TempDir dir;
    ASSERT_TRUE(MakeFolder(dir.path("db")));
    const std::string path = dir.path("db\\db.dat");
    WriteBytes(path, Written(State(0)));
    const Figures figures = KillRepeatedly(dir, path, false);
    Report("replacement", figures);
    ExpectSound(figures);
    EXPECT_GT(figures.newFilesLeft, 0) << "no kill left a new file to clean up";
}

TEST(Crash, KilledWhileRewritingInPlaceLosesNothing) {
    TempDir dir;
    ASSERT_TRUE(MakeFolder(dir.path("db")));
    const std::string path = dir.path("db\\db.dat");
    WriteBytes(path, Written(State(0)));
    const Figures figures = KillRepeatedly(dir, path, true);
    Report("in place", figures);
    ExpectSound(figures);
    EXPECT_GT(figures.journalsLeft, 0) << "no kill left a journal to put back";
    EXPECT_EQ(figures.newFilesLeft, 0) << "in place there is no new file";
}

}  // namespace
