// The engine's operations on real database files of 1 000 to 1 000 000
// contacts (10 000 000 with --ten-million), each step as a user action does
// it: a key press reads the whole file, searching each chunk as it comes
// in, and keeps its result's room for the next key; an addition appends,
// sorts and rewrites. The database is bound once and kept, as the window
// keeps it.
//
// The floors: BM_SameWorkFloorName and BM_SameWorkFloorPhone are the least
// a key press can cost for all the work it does (same_work_floor.h: chunked
// reads, and while each chunk is in the cache the written form checked,
// the lines counted and the same text found with the widest vectors, the
// same contacts listed); BM_SameWorkFloorNameAvx2 is that with AVX2 at
// most. The older ones stay for comparison: BM_ScanFloor, one read into a
// kept buffer and one case-free SSE2 scan of its bytes with nothing else,
// and BM_ScanFloorMemmem, the plain library's (a fresh buffer and memmem).
// BM_WriteFloor is the least a change can cost: a read, the whole file
// written anew, synced and renamed over the old one, the folder synced.
// BM_ReadPeakMemory reads a file in a fresh process and reports its peak
// resident memory against the file's size.
#include <benchmark/benchmark.h>
#include <emmintrin.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "bench/same_work_floor.h"
#include "bench/sample_contacts.h"
#include "database/format/contact_list.h"
#include "database/format/search.h"
#include "database/format/selection_sort.h"
#include "database/store/database_file.h"
#include "database/store/database_io.h"
#include "database/store/directory.h"
#include "tests/database/rewrite_database.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts a sample file back as it was, synced, so that the next timed step
// does not pay for writing it out.
void RestoreBytes(const std::string& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("cannot restore " + path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) Fail("cannot restore " + path);
        done += static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0) Fail("cannot restore " + path);
}

class SampleFolder {
public:
    SampleFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base && *base ? base : "/tmp") + "/phonebook-bench.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a temporary folder");
        dir_ = pattern;
    }
    ~SampleFolder() {
        for (const std::string& f : files_) unlink(f.c_str());
        rmdir(dir_.c_str());
    }
    std::string File(const std::string& name) {
        files_.push_back(dir_ + "/" + name);
        return files_.back();
    }

private:
    std::string dir_;
    std::vector<std::string> files_;
};

struct Sample {
    std::size_t count = 0;
    std::string path;
    std::string bytes;  // the file as made, for restoring it
    db::DatabaseFile file;
    std::string middleName;   // a name the database holds, to search and delete
    std::string middlePhone;  // a phone the database holds, of another contact
};

// One sorted database file per size, made the first time it is asked for.
const Sample& SampleDatabase(std::size_t count) {
    static SampleFolder folder;
    static std::map<std::size_t, std::unique_ptr<Sample>> samples;
    std::unique_ptr<Sample>& sample = samples[count];
    if (!sample) {
        auto s = std::make_unique<Sample>();
        db::ContactList contacts = bench::SampleContacts(count);
        db::SelectionSortByName(contacts);
        s->count = count;
        s->path = folder.File("contacts-" + std::to_string(count) + ".dat");
        db::RewriteDatabase(s->path, contacts);
        s->bytes = ReadBytes(s->path);
        s->file.Bind(s->path);
        s->middleName = std::string(contacts.name(count / 2));
        s->middlePhone = std::string(contacts.phone(count / 3));
        sample = std::move(s);
    }
    return *sample;
}

// The database as the window keeps it: bound once, its buffer reused.
db::Directory Bound(const Sample& s) {
    db::Directory directory;
    directory.Bind(s.path);
    return directory;
}

void Report(benchmark::State& state, const Sample& s) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(s.bytes.size()));
    state.counters["contacts"] = static_cast<double>(s.count);
}

// Runs one benchmark on the sample of its size; `readsFile` reports the
// file's bytes as processed per step.
template <class Body>
void Run(benchmark::State& state, Body body, bool readsFile = true) {
    try {
        const Sample& s = SampleDatabase(static_cast<std::size_t>(state.range(0)));
        body(state, s);
        if (readsFile) Report(state, s);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// What the user types: "Ивано" then "в"; "45-6" then "7".
const std::string& NameBox() {
    static const std::string text = bench::ToWindows1251("Ивано");
    return text;
}
const unsigned char kNameKey = 0xE2;  // в
const std::string kPhoneBox = "45-6";
const unsigned char kPhoneKey = '7';

// One key before the timing, as the window has read the file at start-up:
// a key press finds the buffer and the room for its matches made, which
// at ten million contacts would otherwise add their first touch (some
// 500 MB of fresh pages) to the few presses timed.
void WarmUp(db::Directory& directory, db::SearchField field, std::string_view box,
            unsigned char key) {
    directory.KeepMatchRoom(directory.IncrementalSearch(field, box, key).matches);
}

void BM_ReadAllContacts(benchmark::State& state) {
    Run(state, [](benchmark::State& st, const Sample& s) {
        for (auto _ : st) {
            db::ContactList contacts = db::ReadAllContacts(s.file);
            benchmark::DoNotOptimize(contacts.size());
        }
    });
}

void BM_IncrementalSearchName(benchmark::State& state) {
    Run(state, [](benchmark::State& st, const Sample& s) {
        db::Directory directory = Bound(s);
        WarmUp(directory, db::SearchField::Name, NameBox(), kNameKey);
        std::size_t found = 0;
        for (auto _ : st) {
            db::IncrementalResult r =
                directory.IncrementalSearch(db::SearchField::Name, NameBox(), kNameKey);
            found = r.matches.size();
            benchmark::DoNotOptimize(found);
            // As the window does once the result is shown.
            directory.KeepMatchRoom(std::move(r.matches));
        }
        st.counters["found"] = static_cast<double>(found);
    });
}

// A broad key: "и" typed into the empty box, found in most names.
const unsigned char kBroadKey = 0xE8;

void BM_IncrementalSearchNameBroad(benchmark::State& state) {
    Run(state, [](benchmark::State& st, const Sample& s) {
        db::Directory directory = Bound(s);
        WarmUp(directory, db::SearchField::Name, "", kBroadKey);
        std::size_t found = 0;
        for (auto _ : st) {
            db::IncrementalResult r =
                directory.IncrementalSearch(db::SearchField::Name, "", kBroadKey);
            found = r.matches.size();
            benchmark::DoNotOptimize(found);
            // As the window does once the result is shown.
            directory.KeepMatchRoom(std::move(r.matches));
        }
        st.counters["found"] = static_cast<double>(found);
    });
}

void BM_IncrementalSearchPhone(benchmark::State& state) {
    Run(state, [](benchmark::State& st, const Sample& s) {
        db::Directory directory = Bound(s);
        WarmUp(directory, db::SearchField::Phone, kPhoneBox, kPhoneKey);
        std::size_t found = 0;
        for (auto _ : st) {
            db::IncrementalResult r =
                directory.IncrementalSearch(db::SearchField::Phone, kPhoneBox, kPhoneKey);
            found = r.matches.size();
            benchmark::DoNotOptimize(found);
            // As the window does once the result is shown.
            directory.KeepMatchRoom(std::move(r.matches));
        }
        st.counters["found"] = static_cast<double>(found);
    });
}

void BM_ExactSearch(benchmark::State& state) {
    Run(state, [](benchmark::State& st, const Sample& s) {
        db::Directory directory = Bound(s);
        std::size_t found = 0;
        for (auto _ : st) {
            found = directory.ExactSearch(s.middleName, s.middlePhone).size();
            benchmark::DoNotOptimize(found);
        }
        st.counters["found"] = static_cast<double>(found);
    });
}

// One change made and undone on the file before timing, for the changes
// and their floor alike: a running program has touched its buffers before
// the user's change, and at ten million contacts a repetition is a single
// change, whose first touch of some 600 MB would otherwise be most of it.
template <class Change>
void WarmUpChange(const Sample& s, Change change) {
    change();
    RestoreBytes(s.path, s.bytes);
}

void BM_AddContact(benchmark::State& state) {
    Run(state, [](benchmark::State& st, const Sample& s) {
        const db::Contact added{bench::ToWindows1251("Петрова Ольга Игоревна, бухгалтер"),
                                "(812) 555-01-23"};
        db::Directory directory = Bound(s);
        WarmUpChange(s, [&] { directory.Add(added); });
        for (auto _ : st) {
            directory.Add(added);
            benchmark::DoNotOptimize(directory.contacts().size());
            st.PauseTiming();
            RestoreBytes(s.path, s.bytes);
            st.ResumeTiming();
        }
    });
}

void BM_DeleteContacts(benchmark::State& state) {
    Run(state, [](benchmark::State& st, const Sample& s) {
        db::Directory directory = Bound(s);
        WarmUpChange(s, [&] { directory.Delete(s.middleName); });
        for (auto _ : st) {
            directory.Delete(s.middleName);
            benchmark::DoNotOptimize(directory.contacts().size());
            st.PauseTiming();
            RestoreBytes(s.path, s.bytes);
            st.ResumeTiming();
        }
    });
}

// A page-aligned buffer kept between the floors' iterations (the kernel
// copies fastest into a page boundary), the whole file read into it with
// plain system calls.
class AlignedFileBuffer {
public:
    std::size_t Read(const std::string& path) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || fstat(fd, &info) != 0) Fail("cannot open " + path);
        const std::size_t size = static_cast<std::size_t>(info.st_size);
        if (size > capacity_) {
            bytes_.reset(static_cast<char*>(::operator new[](size, std::align_val_t{4096})));
            capacity_ = size;
        }
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = read(fd, bytes_.get() + done, size - done);
            if (n <= 0) Fail("cannot read " + path);
            done += static_cast<std::size_t>(n);
        }
        close(fd);
        return size;
    }
    char* data() const { return bytes_.get(); }

private:
    struct Free {
        void operator()(char* p) const { ::operator delete[](p, std::align_val_t{4096}); }
    };
    std::unique_ptr<char[], Free> bytes_;
    std::size_t capacity_ = 0;
};

// The least a change can cost: the file read into a buffer kept between
// changes, written whole into a new file beside it, put on the disk, renamed
// over the old one and the folder synced, as a change does. No list, no
// sort, no history.
void BM_WriteFloor(benchmark::State& state) {
    Run(state, [](benchmark::State& st, const Sample& s) {
        AlignedFileBuffer floorBuffer;
        const std::string folder = s.path.substr(0, s.path.rfind('/'));
        const std::string temporary = s.path + ".floor";
        const auto floor = [&] {
            const std::size_t size = floorBuffer.Read(s.path);
            RestoreBytes(temporary, {floorBuffer.data(), size});
            if (rename(temporary.c_str(), s.path.c_str()) != 0) Fail("cannot rename");
            const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir < 0 || fsync(dir) != 0 || close(dir) != 0) Fail("cannot sync " + folder);
        };
        WarmUpChange(s, floor);
        for (auto _ : st) {
            floor();
            st.PauseTiming();
            RestoreBytes(s.path, s.bytes);
            st.ResumeTiming();
        }
    });
}

// Taking an addition back: one read under the lock, the hash of the whole
// file checked, the added contact's stretch taken out, one replace. Its
// floor is the addition itself, which also reads once and replaces once.
void BM_UndoAddContact(benchmark::State& state) {
    Run(state, [](benchmark::State& st, const Sample& s) {
        const db::Contact added{bench::ToWindows1251("Петрова Ольга Игоревна, бухгалтер"),
                                "(812) 555-01-23"};
        db::Directory directory = Bound(s);
        for (auto _ : st) {
            st.PauseTiming();
            directory.Add(added);
            st.ResumeTiming();
            if (!directory.Undo().done()) {
                st.SkipWithError("undo refused");
                break;
            }
        }
        // What the history holds then: the contact, to be redone.
        st.counters["kept_bytes"] = static_cast<double>(directory.History().KeptBytes());
    });
}

// The least a key press can cost: the file read into a buffer kept from one
// press to the next, and a case-free scan of its bytes for "Иванов" that
// tests sixteen starts at a time by their first two bytes, each in both
// cases, and compares the rest through the lower-case table. No list, no
// fields: only the bytes.
class TightScan {
public:
    explicit TightScan(const std::string& text) : lower_(Lowered(text)) {
        const auto upper = [](unsigned char c) -> unsigned char {
            if (c >= 0xE0) return static_cast<unsigned char>(c - 0x20);
            if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
            if (c == 0xB8) return 0xA8;
            return c;
        };
        const auto l0 = static_cast<unsigned char>(lower_[0]);
        const auto l1 = static_cast<unsigned char>(lower_[1]);
        a0_ = _mm_set1_epi8(static_cast<char>(l0));
        b0_ = _mm_set1_epi8(static_cast<char>(upper(l0)));
        a1_ = _mm_set1_epi8(static_cast<char>(l1));
        b1_ = _mm_set1_epi8(static_cast<char>(upper(l1)));
    }

    std::size_t Count(const char* bytes, std::size_t size) const {
        std::size_t found = 0;
        const std::size_t m = lower_.size();
        std::size_t pos = 0;
        while (pos + 17 <= size) {
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos));
            const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos + 1));
            const __m128i hits =
                _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(v0, a0_), _mm_cmpeq_epi8(v0, b0_)),
                              _mm_or_si128(_mm_cmpeq_epi8(v1, a1_), _mm_cmpeq_epi8(v1, b1_)));
            for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0;
                 mask &= mask - 1) {
                const std::size_t q = pos + static_cast<std::size_t>(__builtin_ctz(mask));
                if (q + m <= size && RestMatches(bytes + q)) ++found;
            }
            pos += 16;
        }
        for (; pos + m <= size; ++pos)
            if (Lower(bytes[pos]) == lower_[0] && RestMatches(bytes + pos) &&
                Lower(bytes[pos + 1]) == lower_[1])
                ++found;
        return found;
    }

private:
    static char Lower(char c) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0xC0 && b <= 0xDF) return static_cast<char>(b + 0x20);
        if (b >= 'A' && b <= 'Z') return static_cast<char>(b - 'A' + 'a');
        if (b == 0xA8) return static_cast<char>(0xB8);
        return c;
    }
    static std::string Lowered(const std::string& text) {
        std::string out = text;
        for (char& c : out) c = Lower(c);
        return out;
    }
    bool RestMatches(const char* start) const {
        for (std::size_t k = 2; k < lower_.size(); ++k)
            if (table_[static_cast<unsigned char>(start[k])] != lower_[k]) return false;
        return true;
    }
    static std::array<char, 256> Table() {
        std::array<char, 256> t{};
        for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = Lower(static_cast<char>(b));
        return t;
    }

    std::string lower_;
    std::array<char, 256> table_ = Table();
    __m128i a0_, b0_, a1_, b1_;
};

void BM_ScanFloor(benchmark::State& state) {
    Run(state, [](benchmark::State& st, const Sample& s) {
        const TightScan scan(bench::ToWindows1251("Иванов"));
        AlignedFileBuffer floorBuffer;
        std::size_t found = 0;
        for (auto _ : st) {
            const std::size_t size = floorBuffer.Read(s.path);
            found = scan.Count(floorBuffer.data(), size);
            benchmark::DoNotOptimize(found);
        }
        st.counters["found"] = static_cast<double>(found);
    });
}

// The floor of a key press doing all of its work in one pass: see
// same_work_floor.h. The same texts as the searches, the same contacts found.
void SameWorkFloor(benchmark::State& state, const std::string& text,
                   bench::SameWorkFloor::Field field, bool narrower = false) {
    Run(state, [&](benchmark::State& st, const Sample& s) {
        bench::SameWorkFloor floor(text, field, narrower);
        floor.Search(s.path);  // its buffer made, as the search's is
        std::size_t found = 0;
        for (auto _ : st) {
            found = floor.Search(s.path).size();
            benchmark::DoNotOptimize(found);
        }
        st.counters["found"] = static_cast<double>(found);
        st.SetLabel(floor.Width());
    });
}

void BM_SameWorkFloorName(benchmark::State& state) {
    SameWorkFloor(state, NameBox() + static_cast<char>(kNameKey),
                  bench::SameWorkFloor::Field::Name);
}

// The same with AVX2 at most, for a machine whose AVX-512 runs slower.
void BM_SameWorkFloorNameAvx2(benchmark::State& state) {
    SameWorkFloor(state, NameBox() + static_cast<char>(kNameKey), bench::SameWorkFloor::Field::Name,
                  true);
}

void BM_SameWorkFloorNameBroad(benchmark::State& state) {
    SameWorkFloor(state, std::string(1, static_cast<char>(kBroadKey)),
                  bench::SameWorkFloor::Field::Name);
}

void BM_SameWorkFloorPhone(benchmark::State& state) {
    SameWorkFloor(state, kPhoneBox + static_cast<char>(kPhoneKey),
                  bench::SameWorkFloor::Field::Phone);
}

// The same with what the plain library offers: a fresh buffer per read and
// glibc's memmem, which is exact, not case-free.
void BM_ScanFloorMemmem(benchmark::State& state) {
    Run(state, [](benchmark::State& st, const Sample& s) {
        const std::string needle = bench::ToWindows1251("Иванов");
        std::size_t found = 0;
        for (auto _ : st) {
            const int fd = open(s.path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat info {};
            if (fd < 0 || fstat(fd, &info) != 0) Fail("cannot open " + s.path);
            const std::size_t size = static_cast<std::size_t>(info.st_size);
            std::unique_ptr<char[]> bytes(new char[size]);
            std::size_t done = 0;
            while (done < size) {
                const ssize_t n = read(fd, bytes.get() + done, size - done);
                if (n <= 0) Fail("cannot read " + s.path);
                done += static_cast<std::size_t>(n);
            }
            close(fd);
            found = 0;
            const char* p = bytes.get();
            const char* const end = p + size;
            while (const void* hit =
                       memmem(p, static_cast<std::size_t>(end - p), needle.data(), needle.size())) {
                ++found;
                p = static_cast<const char*>(hit) + needle.size();
            }
            benchmark::DoNotOptimize(found);
        }
        st.counters["found"] = static_cast<double>(found);
    });
}

// A field of /proc/self/status in kilobytes.
long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::stol(line.substr(length + 1));
    return -1;
}

// Run as `database_bench --read-peak FILE`: VmHWM belongs to this process's
// own memory since exec, unlike ru_maxrss, which keeps the parent's peak
// across fork and exec.
int ReadPeakChild(const char* path) {
    const long before = StatusKilobytes("VmRSS");
    const db::ContactList contacts = db::ReadAllContacts(std::string(path));
    const long peak = StatusKilobytes("VmHWM");
    std::printf("%ld %ld %zu\n", before, peak, contacts.size());
    return before < 0 || peak < 0 ? 1 : 0;
}

void BM_ReadPeakMemory(benchmark::State& state) {
    Run(
        state,
        [](benchmark::State& st, const Sample& s) {
            long before = 0, peak = 0;
            std::size_t read = 0;
            for (auto _ : st) {
                char self[4096];
                const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
                if (length <= 0) Fail("cannot find the program");
                self[length] = '\0';
                int out[2];
                if (pipe(out) != 0) Fail("pipe");
                const pid_t child = fork();
                if (child < 0) Fail("fork");
                if (child == 0) {
                    dup2(out[1], STDOUT_FILENO);
                    close(out[0]);
                    close(out[1]);
                    execl(self, self, "--read-peak", s.path.c_str(), static_cast<char*>(nullptr));
                    _exit(127);
                }
                close(out[1]);
                std::string answer;
                char buffer[256];
                ssize_t n;
                while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
                    answer.append(buffer, static_cast<std::size_t>(n));
                close(out[0]);
                int status = 0;
                waitpid(child, &status, 0);
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
                    std::sscanf(answer.c_str(), "%ld %ld %zu", &before, &peak, &read) != 3)
                    throw std::runtime_error("the reading process failed: " + answer);
            }
            if (read != s.count) throw std::runtime_error("the reading process read a wrong count");
            const double fileSize = static_cast<double>(s.bytes.size());
            st.counters["file_MiB"] = fileSize / (1024.0 * 1024.0);
            // What the reading itself adds, and the whole process, over the file.
            st.counters["read_peak_ratio"] = static_cast<double>(peak - before) * 1024.0 / fileSize;
            st.counters["process_peak_ratio"] = static_cast<double>(peak) * 1024.0 / fileSize;
            st.counters["contacts"] = static_cast<double>(s.count);
        },
        false);
}

#define PHONEBOOK_SIZES Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)

BENCHMARK(BM_ReadAllContacts)->PHONEBOOK_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncrementalSearchName)->PHONEBOOK_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncrementalSearchNameBroad)->PHONEBOOK_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncrementalSearchPhone)->PHONEBOOK_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactSearch)->PHONEBOOK_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddContact)->PHONEBOOK_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteContacts)->PHONEBOOK_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoAddContact)->PHONEBOOK_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFloor)->PHONEBOOK_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFloor)->PHONEBOOK_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SameWorkFloorName)->PHONEBOOK_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SameWorkFloorNameBroad)->PHONEBOOK_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SameWorkFloorPhone)->PHONEBOOK_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SameWorkFloorNameAvx2)->PHONEBOOK_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFloorMemmem)->PHONEBOOK_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPeakMemory)->PHONEBOOK_SIZES->Unit(benchmark::kMillisecond);

void RegisterTenMillion() {
    constexpr std::int64_t kTenMillion = 10'000'000;
    const std::pair<const char*, void (*)(benchmark::State&)> all[] = {
        {"BM_IncrementalSearchName", BM_IncrementalSearchName},
        {"BM_IncrementalSearchNameBroad", BM_IncrementalSearchNameBroad},
        {"BM_IncrementalSearchPhone", BM_IncrementalSearchPhone},
        {"BM_AddContact", BM_AddContact},
        {"BM_DeleteContacts", BM_DeleteContacts},
        {"BM_WriteFloor", BM_WriteFloor},
        {"BM_ScanFloor", BM_ScanFloor},
        {"BM_SameWorkFloorName", BM_SameWorkFloorName},
        {"BM_SameWorkFloorNameBroad", BM_SameWorkFloorNameBroad},
        {"BM_SameWorkFloorPhone", BM_SameWorkFloorPhone},
    };
    for (const auto& [name, function] : all)
        benchmark::RegisterBenchmark(name, function)
            ->Arg(kTenMillion)
            ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--read-peak") {
        try {
            return ReadPeakChild(argv[2]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    // Ten million contacts (some 440 MB, twice that in memory while the
    // sample is made) only when asked for.
    if (argc >= 2 && std::string_view(argv[1]) == "--ten-million") {
        --argc;
        for (int i = 1; i < argc; ++i) argv[i] = argv[i + 1];
        RegisterTenMillion();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
