// Any bytes at all may stand in a database file made by another program.
// For each input: parsing never fails or crashes; reading the same bytes
// from a real file, whole or record by record, gives the same contacts; no
// field holds a line break, a CR or a byte 26; rewriting the contacts gives
// exactly the written form (each field followed by CR LF); and reading that
// back gives the same contacts.
//
// The list that indexes a file in the written form in place and the parser
// must agree: the indexing takes the bytes exactly when they are the written
// form of the parser's contacts, however the check is fed, and then gives
// those contacts. A list taken that way is searched over its lines without
// records; the searches must find there what they find over the parser's
// records, in byte order or in any order, and its fields, asked for one by
// one, are the parser's. The search made on a file's bytes as they are
// read, with each kernel the processor runs and the byte-by-byte one and
// however the bytes are cut into chunks, takes the bytes exactly when the
// index does and then finds what the search over the records finds; so does
// the directory's search of the file. Each vector kernel the processor runs checks and
// counts the bytes as the byte-by-byte one does. The window's way of
// reading (one directory whose buffer is reused from one input to the
// next) gives the parser's contacts too.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "database/format/contact_list.h"
#include "database/format/record_parser.h"
#include "database/format/scan_kernels.h"
#include "database/format/search.h"
#include "database/store/database_io.h"
#include "database/store/directory.h"
#include "tests/database/contact_reader.h"
#include "tests/database/rewrite_database.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "reader_fuzzer: %s\n", what);
    std::abort();
}

// A folder of our own for the file, on tmpfs when there is one, so that the
// syncs of a rewrite cost nothing.
class Scratch {
public:
    Scratch() {
        const char* const bases[] = {"/dev/shm", std::getenv("TMPDIR"), "/tmp"};
        for (const char* base : bases) {
            if (base == nullptr) continue;
            std::string pattern = std::string(base) + "/reader_fuzzer.XXXXXX";
            if (mkdtemp(pattern.data()) != nullptr) {
                dir_ = pattern;
                path_ = dir_ + "/fuzz.dat";
                return;
            }
        }
        Fail("no temporary folder");
    }
    ~Scratch() {
        unlink(path_.c_str());
        rmdir(dir_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
};

void WriteFile(const std::string& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("cannot create the file");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) Fail("cannot write the file");
        done += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0) Fail("cannot close the file");
}

std::string ReadFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail("cannot open the rewritten file");
    std::string bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(n));
    if (n < 0) Fail("cannot read the rewritten file");
    close(fd);
    return bytes;
}

bool HoldsLineBytes(std::string_view field) {
    return field.find_first_of(std::string_view("\n\r\x1A", 3)) != std::string_view::npos;
}

// A list that views `written`, in the written form, before any field is
// asked for.
db::ContactList LinesOf(std::string_view written) {
    db::ContactList lines;
    lines.StorageForReading().Append(written);
    if (!lines.IndexWrittenForm()) Fail("the written form is not taken in place");
    if (lines.layout() != db::ContactList::Layout::Lines) Fail("the written form is not viewed");
    return lines;
}

// The check of the written form fed in pieces of `step` bytes, as a reader
// feeds it chunk by chunk, gives what it gives on the whole.
void CheckFedInPieces(std::string_view bytes, std::size_t step) {
    db::scan::WrittenFormCheck whole;
    const bool wholeTakes = whole.Finish(bytes.data(), bytes.size());
    db::scan::WrittenFormCheck pieces;
    for (std::size_t end = step; end < bytes.size(); end += step) pieces.Advance(bytes.data(), end);
    const bool piecesTake = pieces.Finish(bytes.data(), bytes.size());
    if (wholeTakes != piecesTake || (wholeTakes && whole.lines() != pieces.lines()))
        Fail("the written form check depends on how it is fed");
}

// Every vector kernel the processor runs gives what the byte-by-byte one
// gives: the written form check, fed as a reader feeds it, the counts of
// the line bytes and the places of the CRs, from starts within the first
// block.
void CheckKernels(std::string_view bytes) {
    using db::scan::Width;
    const db::scan::Kernels& reference = db::scan::KernelsOf(Width::Scalar);
    for (Width width : {Width::Sse2, Width::Avx2, Width::Avx512}) {
        if (!db::scan::Runs(width)) continue;
        const db::scan::Kernels& kernels = db::scan::KernelsOf(width);
        db::scan::WrittenFormCheck mine(kernels);
        db::scan::WrittenFormCheck theirs(reference);
        for (std::size_t end = 0; end < bytes.size(); end += 61) {
            mine.Advance(bytes.data(), end);
            theirs.Advance(bytes.data(), end);
        }
        const bool takes = mine.Finish(bytes.data(), bytes.size());
        if (takes != theirs.Finish(bytes.data(), bytes.size()) ||
            (takes && mine.lines() != theirs.lines()))
            Fail("a vector kernel checks the written form differently");
        for (std::size_t from = 0; from < 64 && from <= bytes.size(); from += 7)
            for (char byte : {'\n', '\r', '\x1A'}) {
                const std::size_t n = bytes.size() - from;
                if (kernels.countByte(bytes.data() + from, n, byte) !=
                    reference.countByte(bytes.data() + from, n, byte))
                    Fail("a vector kernel counts bytes differently");
            }
        for (std::size_t from = 0; from < 64 && from <= bytes.size(); from += 13) {
            std::vector<std::size_t> found(bytes.size() - from + 4), wanted(found.size());
            found.resize(kernels.findCrs(bytes.data(), from, bytes.size(), found.data()));
            wanted.resize(reference.findCrs(bytes.data(), from, bytes.size(), wanted.data()));
            if (found != wanted) Fail("a vector kernel finds the CRs differently");
        }
    }
}

// The searches made while a file is read, each by the kernels of every
// width the processor runs (the byte-by-byte one among them) and fed in
// pieces of `step` bytes, agree with the search over `parsed` when `bytes`
// are its written form, and find nothing otherwise.
void CheckSearchWhileReading(std::string_view bytes, bool writtenForm,
                             const db::ContactList& parsed, const std::string& box,
                             db::SearchField field, unsigned char key, std::size_t step) {
    using db::scan::Width;
    const db::IncrementalResult wanted = db::IncrementalSearch(parsed, field, box, key);
    if (wanted.showAll) return;
    for (Width width : {Width::Scalar, Width::Sse2, Width::Avx2, Width::Avx512}) {
        if (!db::scan::Runs(width)) continue;
        std::vector<db::ContactIndex> found;
        db::LineSearch search(wanted.text, wanted.caseFree, field, found,
                              db::scan::KernelsOf(width));
        for (std::size_t end = step; end < bytes.size(); end += step)
            search.Advance(bytes.data(), end);
        std::size_t lines = 0;
        const bool holds = search.Finish(bytes.data(), bytes.size(), lines);
        if ((holds && lines % 2 == 0) != writtenForm)
            Fail("the search while reading takes other bytes than the written form");
        if (writtenForm ? found != wanted.matches : !found.empty())
            Fail("the search while reading differs from the search over records");
    }
}

// The searches over the lines of `written` find what they find over the
// parser's records, in byte order and in another order of the same
// records. The texts come from the input and from its fields. With
// `ofBytes`, `parsed` is the parse of `bytes` and the search while reading
// is made on them too.
void CheckSearches(std::string_view bytes, std::string_view written, const db::ContactList& parsed,
                   bool ofBytes) {
    // Fields asked for one by one, last first, are found among the lines
    // (and, past some thousands, among the records made then).
    const db::ContactList lines = LinesOf(written);
    if (lines.size() != parsed.size()) Fail("the lines count differently");
    for (std::size_t i = parsed.size(); i-- > 0;)
        if (lines.phone(i) != parsed.phone(i) || lines.name(i) != parsed.name(i))
            Fail("a field found among the lines differs from the parser's");
    db::ContactList scattered = parsed;
    std::vector<std::size_t> same(parsed.size());
    for (std::size_t i = 0; i < same.size(); ++i) same[i] = i;
    scattered.reorder(same);
    const std::size_t boxLength = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % 6;
    std::vector<std::string> boxes = {std::string(bytes.substr(bytes.empty() ? 0 : 1, boxLength))};
    if (!parsed.empty()) {
        const std::size_t pick = bytes.size() % parsed.size();
        boxes.emplace_back(parsed.name(pick));
        boxes.emplace_back(parsed.phone(pick).substr(0, 3));
    }
    const unsigned char key = bytes.size() > 1 ? static_cast<unsigned char>(bytes[1]) : 'a';
    for (const std::string& box : boxes) {
        for (const db::SearchField field : {db::SearchField::Name, db::SearchField::Phone}) {
            for (const unsigned char k :
                 {key, static_cast<unsigned char>(8), static_cast<unsigned char>(13)}) {
                const db::IncrementalResult byLines =
                    db::IncrementalSearch(LinesOf(written), field, box, k);
                const db::IncrementalResult byRecords =
                    db::IncrementalSearch(parsed, field, box, k);
                const db::IncrementalResult anyOrder =
                    db::IncrementalSearch(scattered, field, box, k);
                if (byLines.showAll != byRecords.showAll || byLines.matches != byRecords.matches ||
                    anyOrder.matches != byRecords.matches)
                    Fail("the search over the lines differs from the search over records");
                const std::size_t step =
                    1 + (bytes.size() > 3 ? static_cast<unsigned char>(bytes[3]) : 0);
                CheckSearchWhileReading(written, true, parsed, box, field, k, step);
                if (ofBytes)
                    CheckSearchWhileReading(bytes, bytes == written, parsed, box, field, k, step);
            }
        }
        for (const std::string& phone : boxes) {
            const std::vector<db::ContactIndex> byLines =
                db::ExactSearch(LinesOf(written), box, phone);
            if (byLines != db::ExactSearch(parsed, box, phone) ||
                byLines != db::ExactSearch(scattered, box, phone))
                Fail("the exact search over the lines differs from that over records");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scratch scratch;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const db::ContactList parsed = db::ParseDatabaseBytes(bytes);
    std::string written;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        if (HoldsLineBytes(parsed.name(i)) || HoldsLineBytes(parsed.phone(i)))
            Fail("a field holds a line end, a CR or a byte 26");
        written.append(parsed.name(i)).append("\r\n").append(parsed.phone(i)).append("\r\n");
    }

    {
        db::ContactList indexed;
        indexed.StorageForReading().Append(bytes);
        const bool taken = indexed.IndexWrittenForm();
        if (taken != (bytes == written))
            Fail("the in-place index takes other bytes than the written form");
        if (taken && !(indexed == parsed)) Fail("the in-place index differs from the parser");
        CheckFedInPieces(bytes, 1 + (size > 2 ? static_cast<unsigned char>(bytes[2]) % 100 : 0));
        CheckFedInPieces(written, 64);
        CheckKernels(bytes);
        CheckKernels(written);
        CheckSearches(bytes, written, parsed, true);
        // Many lines, so that hits fall in later blocks and late lines.
        std::string repeatedWritten;
        db::ContactList repeated;
        for (int i = 0; i < 9; ++i) {
            repeatedWritten += written;
            for (std::size_t c = 0; c < parsed.size(); ++c)
                repeated.push_back(parsed.name(c), parsed.phone(c));
        }
        CheckSearches(bytes, repeatedWritten, repeated, false);
        db::ContactList rewritten;
        rewritten.StorageForReading().Append(written);
        if (!rewritten.IndexWrittenForm()) Fail("the written form is not taken in place");
        if (!(rewritten == parsed)) Fail("the written form indexes differently");
        if (!rewritten.IsWrittenForm()) Fail("a list indexed in place is not in the written form");
    }

    WriteFile(scratch.path(), bytes);
    const db::ContactList read = db::ReadAllContacts(scratch.path());
    if (!(read == parsed)) Fail("reading the file differs from parsing its bytes");
    static db::Directory directory;
    directory.Bind(scratch.path());
    if (!(directory.List() == parsed)) Fail("a reused directory reads differently");
    if (directory.Count() != parsed.size()) Fail("counting differs from reading");
    {
        const std::string box(bytes.substr(0, std::min<std::size_t>(bytes.size(), 3)));
        for (const db::SearchField field : {db::SearchField::Name, db::SearchField::Phone})
            for (const unsigned char key : {static_cast<unsigned char>('a'), db::kBackspace}) {
                const db::IncrementalResult r = directory.IncrementalSearch(field, box, key);
                if (r.matches != db::IncrementalSearch(parsed, field, box, key).matches ||
                    !(directory.contacts() == parsed))
                    Fail("the directory's search of the file differs from the search of its list");
            }
    }
    {
        db::ContactReader reader(scratch.path());
        db::ContactList oneByOne;
        db::Contact contact;
        while (reader.Next(contact)) oneByOne.push_back(contact);
        reader.Close();
        if (!(oneByOne == parsed)) Fail("reading record by record differs from parsing");
    }

    db::RewriteDatabase(scratch.path(), read);
    if (ReadFile(scratch.path()) != written) Fail("the rewrite is not the written form");
    if (!(db::ReadAllContacts(scratch.path()) == read)) Fail("the rewrite reads back differently");
    return 0;
}
