// The program the shared-folder test runs on a database on a file server,
// one process per writer, through a client's mount:
//   share_writer add-delete PATH WRITER COUNT [PAUSE]   adds COUNT contacts
//       of its own and deletes every second one again, PAUSE milliseconds
//       after each addition (none by default); a database another writer
//       holds ("I/O error 32.") is tried again, as a user would.
//   share_writer crash PATH FIRST   the crash test's operations from FIRST on
//       without pause (a held database tried again), each number written on
//       a line once it has returned.
//   share_writer base PATH   writes the crash test's contacts before its
//       first operation.
//   share_writer check PATH DONE    exit 0 when the database holds the
//       contacts after operation DONE, 1 after DONE + 1, 2 for anything else.
//   share_writer expect PATH WRITERS COUNT   counts the contacts of the
//       add-delete writers (started on an empty database) lost and
//       doubled; exit 0 when both are 0.
//   share_writer watch PATH WRITERS COUNT STOP   reads the database of the
//       add-delete writers again and again until the file STOP is there,
//       as a reader on another workstation would; counts the reads that
//       were not a whole file of one moment; exit 0 when there were none.
//   share_writer probe FILE1 FILE2   one file seen through two clients: what
//       the share gives for locks, exclusive creates, renames and fsync
//       (POSIX only).
// A writer that stops with an error lists the file layer's last calls.
// Built for Windows too, it runs under Wine beside the Linux one on the
// same share; add-delete first says whether the database's folder counts
// as a network folder there, where the lock folder is taken.
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "database/platform/file_platform.h"
#include "database/platform/io_error.h"
#include "database/platform/share_lock_primitives.h"
#include "database/store/database_file.h"
#include "database/store/database_io.h"
#include "tests/database/contact_edit.h"
#include "tests/database/crash_operations.h"
#include "tests/database/rewrite_database.h"
#include "tests/share/call_trace.h"

namespace {

using db::Contact;

// Writer w's contact k: a name of its own, spread over the sorted file.
Contact Own(long writer, long k) {
    char name[64];
    std::snprintf(name, sizeof name, "\xd1\xee\xf2\xf0\xf3\xe4\xed\xe8\xea %03ld-%ld-%ld",
                  (k * 7919 + writer * 31) % 1000, writer, k);
    return {name, "8-495-" + std::to_string(writer * 10000 + k)};
}

// The client's I/O error, which smbnetfs gives now and then for a while
// (1117 on Linux; Wine reports it as 21, "device not ready"): the user
// sees an error box and tries again, as this writer does. A change that
// had gone in before the error would then be there twice, which the count
// of doubled contacts finds.
bool ClientError(int code) {
    return code == db::kIoDeviceError || code == 21;
}

// How often changes met another writer holding the database, and the
// client's I/O error.
struct Refusals {
    long held = 0;
    long clientErrors = 0;
};

// Runs the change until no other writer holds the database and the client
// gives no I/O error (with `clientErrorsToo`).
template <class Change>
void UntilFree(Change change, Refusals& refusals, bool clientErrorsToo = true) {
    for (long tries = 0;; ++tries) {
        try {
            change();
            return;
        } catch (const db::IoError& error) {
            if (error.code() == db::kSharingViolation)
                ++refusals.held;
            else if (clientErrorsToo && ClientError(error.code()))
                ++refusals.clientErrors;
            else
                throw;
            if (tries > 20000) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(10 + std::rand() % 20));
        }
    }
}

// The crash test's writer: an operation tried again after an error that
// came once it had gone in would count as torn, so only a held database is.
template <class Change>
void UntilFree(Change change) {
    Refusals refusals;
    UntilFree(change, refusals, false);
}

int AddDelete(const std::string& path, long writer, long count, long pauseMs) {
    sharetest::TraceCalls();
    db::DatabaseFile file;
    file.Bind(path);
    std::srand(std::random_device()());
    std::printf("writer %ld: the database's folder is %s\n", writer,
                db::platform::sharelock::OnNetworkFolder(path)
                    ? "a network folder (the share lock is taken)"
                    : "NOT a network folder (no share lock)");
    std::fflush(stdout);
    Refusals refusals;
    for (long k = 1; k <= count; ++k) {
        UntilFree([&] { db::AddContact(file, Own(writer, k)); }, refusals);
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        if (k % 2 == 0)
            UntilFree([&] { db::DeleteContacts(file, Own(writer, k - 1).name); }, refusals);
    }
    std::printf(
        "writer %ld: %ld added, %ld deleted, held by another %ld times, the client's I/O error "
        "%ld times\n",
        writer, count, count / 2, refusals.held, refusals.clientErrors);
    sharetest::PrintCounts(stdout);
    return 0;
}

[[noreturn]] void Crash(const std::string& path, long first) {
    for (long i = first;; ++i) {
        try {
            UntilFree([&] { crashtest::Run(i, path); });
        } catch (const db::IoError& error) {
            std::fprintf(stderr, "operation %ld: %s\n", i, error.what());
            std::_Exit(100);
        }
        const std::string line = std::to_string(i) + "\n";
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
            std::fflush(stdout) != 0)
            std::_Exit(101);
    }
}

int Check(const std::string& path, long done) {
    const db::ContactList read = db::ReadAllContacts(path);
    std::vector<Contact> found;
    for (std::size_t i = 0; i < read.size(); ++i)
        found.push_back({std::string(read.name(i)), std::string(read.phone(i))});
    if (found == crashtest::State(done)) return 0;
    if (found == crashtest::State(done + 1)) return 1;
    std::printf("lost %zu\n", crashtest::Lost(crashtest::State(done), found));
    return 2;
}

int Base(const std::string& path) {
    db::ContactList contacts;
    for (const Contact& c : crashtest::Base()) contacts.push_back(c.name, c.phone);
    db::RewriteDatabase(path, contacts);
    return 0;
}

int Expect(const std::string& path, long writers, long count) {
    const db::ContactList read = db::ReadAllContacts(path);
    std::map<std::pair<std::string, std::string>, int> seen;
    for (std::size_t i = 0; i < read.size(); ++i)
        ++seen[{std::string(read.name(i)), std::string(read.phone(i))}];
    long lost = 0, doubled = 0, deletedBack = 0;
    for (long w = 1; w <= writers; ++w)
        for (long k = 1; k <= count; ++k) {
            const Contact c = Own(w, k);
            const int n = seen.count({c.name, c.phone}) ? seen[{c.name, c.phone}] : 0;
            if (k % 2 == 0 && n == 0) ++lost;
            if (n > 1) doubled += n - 1;
            if (k % 2 == 1 && n > 0) ++deletedBack;
        }
    if (read.size() != static_cast<std::size_t>(writers * (count / 2))) ++doubled;
    std::printf("contacts %zu, lost %ld, doubled %ld, deleted yet there %ld\n", read.size(), lost,
                doubled, deletedBack);
    return lost == 0 && doubled == 0 && deletedBack == 0 ? 0 : 1;
}

// The writer and number of an add-delete writer's contact, both fields
// checked; false for anything else.
bool OwnNumbers(std::string_view name, std::string_view phone, long writers, long count,
                long& writer, long& k) {
    const std::size_t last = name.rfind('-');
    const std::size_t middle = last == std::string_view::npos ? last : name.rfind('-', last - 1);
    if (middle == std::string_view::npos) return false;
    writer = std::atol(std::string(name.substr(middle + 1, last - middle - 1)).c_str());
    k = std::atol(std::string(name.substr(last + 1)).c_str());
    if (writer < 1 || writer > writers || k < 1 || k > count) return false;
    const Contact own = Own(writer, k);
    return name == own.name && phone == own.phone;
}

// Whether a writer's contacts are those of one moment of its run: the even
// ones up to some point, and after it the odd one just added, or that and
// the even one added before the odd one is deleted again.
bool OneMoment(const std::set<long>& ks) {
    if (ks.empty()) return true;
    const long top = *ks.rbegin();
    std::set<long> expected;
    for (long k = 2; k < top; k += 2) expected.insert(k);
    expected.insert(top);
    if (ks == expected) return true;
    if (top % 2 != 0) return false;
    expected.insert(top - 1);
    return ks == expected;
}

// Whether the bytes are a whole database of the add-delete writers: every
// field ended by CR LF, each pair of lines a contact of one of them, none
// twice, and each writer's contacts those of one moment.
bool WholeFile(std::string_view bytes, long writers, long count) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find("\r\n");
        if (end == std::string_view::npos) return false;
        const std::string_view line = bytes.substr(0, end);
        if (line.find_first_of("\r\n") != std::string_view::npos) return false;
        lines.push_back(line);
        bytes.remove_prefix(end + 2);
    }
    if (lines.size() % 2 != 0) return false;
    std::map<long, std::set<long>> seen;
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        long writer = 0, k = 0;
        if (!OwnNumbers(lines[i], lines[i + 1], writers, count, writer, k)) return false;
        if (!seen[writer].insert(k).second) return false;
    }
    for (const auto& [writer, ks] : seen)
        if (!OneMoment(ks)) return false;
    return true;
}

// A reading that fails (the file not found, or the client's I/O error that
// smbnetfs gives now and then while another workstation renames a new file
// over the database) is counted apart: it shows the user an error, not a
// wrong list.
int Watch(const std::string& path, long writers, long count, const std::string& stop) {
    long reads = 0, torn = 0, held = 0, failed = 0;
    std::string bytes;
    char chunk[1 << 16];
    std::error_code ignored;
    while (!std::filesystem::exists(stop, ignored)) {
        // Several readings a second, as no user would, and not so many
        // that the writers' server is kept busy by them.
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        bytes.clear();
        try {
            db::platform::File file = db::platform::OpenForReading(path);
            for (std::uint64_t at = 0;;) {
                const std::size_t n = file.ReadAt(at, chunk, sizeof chunk);
                if (n == 0) break;
                bytes.append(chunk, n);
                at += n;
            }
            file.Close();
        } catch (const db::IoError& error) {
            ++(error.code() == db::kSharingViolation ? held : failed);
            if (error.code() != db::kSharingViolation && failed <= 3)
                std::printf("reader: after read %ld: %s\n", reads, error.what());
            continue;
        }
        ++reads;
        if (!WholeFile(bytes, writers, count) && ++torn <= 3)
            std::printf("reader: read %ld is no whole file (%zu bytes)\n", reads, bytes.size());
    }
    std::printf("reader: reads %ld, torn %ld, failed %ld, held by a writer %ld\n", reads, torn,
                failed, held);
    return torn == 0 ? 0 : 1;
}

#if !defined(_WIN32)
const char* Outcome(int result) {
    return result == 0 ? "ok" : std::strerror(errno);
}

// Takes a write lock of the whole file of the given kind.
int Lock(int fd, int command) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, command, &lock);
}

// Rounds of one create at the same moment through each client: in how many
// did both succeed.
template <class Create>
int BothWon(const std::string& one, const std::string& two, Create create, int rounds) {
    int both = 0;
    for (int round = 0; round < rounds; ++round) {
        int pipes[2];
        if (::pipe(pipes) != 0) return -1;
        pid_t children[2];
        for (int c = 0; c < 2; ++c) {
            children[c] = ::fork();
            if (children[c] == 0) {
                char go;
                ::close(pipes[1]);
                if (::read(pipes[0], &go, 1) < 0) std::_Exit(3);
                std::_Exit(create(c == 0 ? one : two) ? 0 : 1);
            }
        }
        ::close(pipes[0]);
        ::close(pipes[1]);  // both start at once
        int won = 0;
        for (pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++won;
        }
        if (won == 2) ++both;
        ::rmdir(one.c_str());
        ::unlink(one.c_str());
        for (int i = 0; i < 100 && (::access(one.c_str(), F_OK) == 0); ++i) ::usleep(2000);
    }
    return both;
}

int Probe(const std::string& one, const std::string& two) {
    constexpr int kRounds = 40;
    const std::string race1 = one + ".race", race2 = two + ".race";
    const int excl = BothWon(
        race1, race2,
        [](const std::string& path) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (fd >= 0) ::close(fd);
            return fd >= 0;
        },
        kRounds);
    const int dirs = BothWon(
        race1, race2, [](const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; },
        kRounds);
    std::printf(
        "exclusive creates at the same moment through both clients, %d rounds: both made "
        "the file in %d, both made the folder (mkdir) in %d\n",
        kRounds, excl, dirs);

    ::unlink(one.c_str());
    const int a = ::open(one.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    const int again = ::open(two.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    std::printf("exclusive create: first %s, the same through the other client %s\n",
                a >= 0 ? "made" : std::strerror(errno),
                again >= 0 ? "MADE TOO (not exclusive across clients)" : std::strerror(errno));
    if (again >= 0) ::close(again);
    const int b = ::open(two.c_str(), O_RDWR);
    if (a < 0 || b < 0) return 1;
    std::printf("write lock (OFD) through one client: %s; through the other: %s\n",
                Outcome(Lock(a, F_OFD_SETLK)),
                Lock(b, F_OFD_SETLK) == 0 ? "ALSO TAKEN (locks are local to each client)"
                                          : std::strerror(errno));
    std::printf("flock through one client: %s; through the other: %s\n",
                Outcome(::flock(a, LOCK_EX | LOCK_NB)),
                ::flock(b, LOCK_EX | LOCK_NB) == 0 ? "ALSO TAKEN (local to each client)"
                                                   : std::strerror(errno));
    std::printf("write + fsync: %s; ftruncate: %s\n",
                Outcome(::write(a, "1234", 4) == 4 ? ::fsync(a) : -1), Outcome(::ftruncate(a, 2)));
    ::close(a);
    const std::string fresh = one + ".new";
    int n = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    ::close(n);
    std::printf("rename over the file while the other client has it open: %s\n",
                Outcome(::rename(fresh.c_str(), one.c_str())));
    ::close(b);
    std::printf("rename over the file once it is closed: %s\n",
                Outcome(::rename(fresh.c_str(), one.c_str())));
    ::unlink(fresh.c_str());
    ::unlink(one.c_str());
    return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 2 ? argv[1] : "";
    try {
        if (mode == "add-delete" && (argc == 5 || argc == 6))
            return AddDelete(argv[2], std::atol(argv[3]), std::atol(argv[4]),
                             argc == 6 ? std::atol(argv[5]) : 0);
        if (mode == "crash" && argc == 4) Crash(argv[2], std::atol(argv[3]));
        if (mode == "base" && argc == 3) return Base(argv[2]);
        if (mode == "check" && argc == 4) return Check(argv[2], std::atol(argv[3]));
        if (mode == "expect" && argc == 5)
            return Expect(argv[2], std::atol(argv[3]), std::atol(argv[4]));
        if (mode == "watch" && argc == 6)
            return Watch(argv[2], std::atol(argv[3]), std::atol(argv[4]), argv[5]);
#if !defined(_WIN32)
        if (mode == "probe" && argc == 4) return Probe(argv[2], argv[3]);
#endif
    } catch (const db::IoError& error) {
        std::fprintf(stderr, "%s: %s\n", mode.c_str(), error.what());
        if (mode == "add-delete") {
            sharetest::PrintLastCalls(stderr);
            sharetest::PrintCounts(stderr);
        }
        return 3;
    }
    std::fprintf(stderr,
                 "usage: share_writer add-delete|crash|base|check|expect|watch|probe ...\n");
    return 2;
}
