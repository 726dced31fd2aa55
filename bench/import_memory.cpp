// Peak memory and time of reading files for import in the shapes that a
// damaged, hostile or merely large file takes: each shape is written to
// the temporary folder ($TMPDIR), then a fresh process reads it as the
// import does (the whole file, its kind and encoding, the separator, the
// columns for the preview, the contacts) and reports its peak resident
// memory (the kernel's maximum RSS of the child). The goal per shape:
// the peak above a process that read an empty file stays below twice the
// file plus the contacts it gives.
//
//   import_memory_bench [SCALE]
//     SCALE: the sizes of the shapes as a fraction, 1 by default (100 MB
//            to 1 GB files); bench/smoke.sh runs 0.01
//
// Exit code 0 when every shape meets the goal.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "interchange/exchange_file.h"
#include "interchange/import_error.h"
#include "interchange/import_source.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kMiB = 1024.0 * 1024.0;

// The child: reads the file as the import and its preview do and prints
// the milliseconds, the contacts, their bytes and the error, if any.
int Child(const char* path) {
    const Clock::time_point start = Clock::now();
    std::size_t contacts = 0;
    std::size_t contactBytes = 0;
    std::string error = "-";
    try {
        const interchange::ImportSource source(interchange::ReadWholeFile(path),
                                               QString::fromLocal8Bit(path));
        const interchange::Encoding encoding = source.detectedEncoding();
        if (source.format() == interchange::Format::Csv) {
            (void)source.separator(encoding);
            (void)source.Layout(encoding);
        }
        const interchange::ImportResult result = source.Read(encoding);
        contacts = result.contacts.size();
        for (std::size_t i = 0; i < contacts; ++i)
            contactBytes += result.contacts.name(i).size() + result.contacts.phone(i).size();
    } catch (const interchange::ImportError& e) {
        error = e.what();
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("%.0f %zu %zu %s\n", ms, contacts, contactBytes, error.c_str());
    return 0;
}

struct Run {
    bool ok = false;
    long maxRssKiB = 0;
    double ms = 0;
    std::size_t contacts = 0;
    std::size_t contactBytes = 0;
    std::string error;
};

Run RunChild(const char* self, const std::string& file) {
    Run run;
    int out[2];
    if (::pipe(out) != 0) return run;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(self, self, "--child", file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    struct rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child) return run;
    run.maxRssKiB = usage.ru_maxrss;
    int used = 0;
    if (std::sscanf(text.c_str(), "%lf %zu %zu %n", &run.ms, &run.contacts, &run.contactBytes,
                    &used) >= 3) {
        run.error = text.substr(static_cast<std::size_t>(used));
        while (!run.error.empty() && run.error.back() == '\n') run.error.pop_back();
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return run;
}

// Writes `head`, then `piece` repeated whole as often as fits in `total`
// bytes (once at least).
bool WriteRepeated(const std::string& path, const std::string& head, const std::string& piece,
                   std::size_t total) {
    std::ofstream out(path, std::ios::binary);
    out << head;
    if (!piece.empty()) {
        const std::size_t perBlock = std::max<std::size_t>(1, (1u << 20) / piece.size());
        std::string block;
        for (std::size_t i = 0; i < perBlock; ++i) block += piece;
        std::size_t left =
            std::max<std::size_t>(1, (total - std::min(total, head.size())) / piece.size());
        while (left > 0) {
            const std::size_t n = std::min(left, perBlock);
            out.write(block.data(), static_cast<std::streamsize>(n * piece.size()));
            left -= n;
        }
    }
    return static_cast<bool>(out.flush());
}

struct Shape {
    const char* what;
    std::function<bool(const std::string& path, double scale)> write;
};

std::size_t Scaled(double megabytes, double scale) {
    return static_cast<std::size_t>(megabytes * 1e6 * scale);
}

std::vector<Shape> Shapes() {
    std::string wideRow;
    for (int i = 0; i < 50000; ++i) wideRow += "a,";
    wideRow += "a\r\n";
    return {
        {"1000 rows x 50001 fields a,a,...",
         [wideRow](const std::string& p, double s) {
             return WriteRepeated(p, "", wideRow,
                                  static_cast<std::size_t>(1000 * s + 1) * wideRow.size());
         }},
        {"100 MB of commas",
         [](const std::string& p, double s) { return WriteRepeated(p, "", ",", Scaled(100, s)); }},
        {"105 MB of CR-only rows",
         [](const std::string& p, double s) { return WriteRepeated(p, "", "\r", Scaled(105, s)); }},
        {"316 MB ordinary CSV (UTF-8)",
         [](const std::string& p, double s) {
             return WriteRepeated(p, "Название,Телефон\r\n",
                                  "Кузнецова Анна Петровна,+7 (495) 123-45-67\r\n"
                                  "\"Склад, ворота №2\",2-31-15\r\n",
                                  Scaled(316, s));
         }},
        {"1 GB single line",
         [](const std::string& p, double s) {
             return WriteRepeated(p, "", "Кузнецова Анна ", Scaled(1000, s));
         }},
        {"1 GB of blank lines",
         [](const std::string& p, double s) {
             return WriteRepeated(p, "", "\n", Scaled(1000, s));
         }},
        {"316 MB ordinary vCard",
         [](const std::string& p, double s) {
             return WriteRepeated(p, "",
                                  "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Кузнецова Анна Петровна\r\n"
                                  "N:Кузнецова;Анна;Петровна;;\r\nTEL;TYPE=WORK:+7 (495) "
                                  "123-45-67\r\nEND:VCARD\r\n",
                                  Scaled(316, s));
         }},
        {"1 GB vCard of one photo line",
         [](const std::string& p, double s) {
             return WriteRepeated(p, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Фото\r\nPHOTO;ENCODING=b:",
                                  "QUJDREVGR0g=", Scaled(1000, s)) &&
                    static_cast<bool>(std::ofstream(p, std::ios::app | std::ios::binary)
                                      << "\r\nEND:VCARD\r\n");
         }},
    };
}

std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--child") return Child(argv[2]);
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    if (scale <= 0) {
        std::fprintf(stderr, "usage: import_memory_bench [SCALE]\n");
        return 2;
    }
    const std::string folder = TempFolder();
    const std::string empty =
        folder + "/import-memory-empty-" + std::to_string(::getpid()) + ".csv";
    WriteRepeated(empty, "Название,Телефон\r\nА,1\r\n", "", 0);
    const Run base = RunChild(argv[0], empty);
    std::remove(empty.c_str());
    std::printf("empty file: peak %.1f MiB\n", static_cast<double>(base.maxRssKiB) / 1024.0);
    std::printf("%-36s %9s %9s %9s %8s %8s %6s  %s\n", "shape", "file MiB", "peak MiB", "contacts",
                "goal MiB", "ms", "MB/s", "result");
    bool allMet = base.ok;
    for (const Shape& shape : Shapes()) {
        const std::string path = folder + "/import-memory-" + std::to_string(::getpid()) + ".csv";
        if (!shape.write(path, scale)) {
            std::fprintf(stderr, "cannot write %s into %s\n", shape.what, folder.c_str());
            return 2;
        }
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        const double fileBytes = static_cast<double>(in.tellg());
        const Run run = RunChild(argv[0], path);
        std::remove(path.c_str());
        const double above = static_cast<double>(run.maxRssKiB - base.maxRssKiB) * 1024.0;
        // The contacts as the list holds them: their bytes, line ends and a record
        // each.
        const double contacts =
            static_cast<double>(run.contactBytes) + 24.0 * static_cast<double>(run.contacts);
        // And a fixed allowance for the rows the columns are guessed from (1 MiB
        // of the file decoded) and the allocator, which only a small file
        // notices.
        const double goal = 2 * fileBytes + contacts + 8 * kMiB;
        const bool met = run.ok && above < goal;
        allMet = allMet && met;
        std::printf("%-36s %9.1f %9.1f %9zu %8.1f %8.0f %6.0f  %s%s\n", shape.what,
                    fileBytes / kMiB, static_cast<double>(run.maxRssKiB) / 1024.0, run.contacts,
                    goal / kMiB, run.ms, fileBytes / 1e3 / std::max(run.ms, 1.0),
                    met ? "met" : "MISSED",
                    run.error == "-" ? "" : ("; refused: " + run.error).c_str());
    }
    return allMet ? 0 : 1;
}
