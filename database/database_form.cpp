#include "database/database_form.h"

#include <memory>
#include <string_view>

#include "database/file_platform.h"
#include "database/record_parser.h"

namespace db {
namespace {

constexpr std::size_t kChunk = 256 * 1024;
constexpr std::uint64_t kWrittenLineEnds = 2;  // CR LF per field
constexpr char kEndMark = 26;

// Counts line ends and marks over the file's bytes, fed in chunks of any
// size; a CR at the end of one chunk and an LF at the start of the next
// are one CR LF.
class ByteCounter {
public:
    explicit ByteCounter(DatabaseForm& form) : form_(form) {}

    void Scan(std::string_view bytes) {
        for (const char c : bytes) {
            if (c == '\n') {
                ++(crBefore_ ? form_.crLfEnds : form_.lfEnds);
                crBefore_ = false;
                continue;
            }
            if (crBefore_) ++form_.strayCrs;
            crBefore_ = c == '\r';
            if (c == kEndMark) ++form_.endMarks;
        }
    }

    void Finish() {
        if (crBefore_) ++form_.strayCrs;
        crBefore_ = false;
    }

private:
    DatabaseForm& form_;
    bool crBefore_ = false;
};

}  // namespace

DatabaseForm ReadDatabaseForm(const DatabaseFile& database) {
    platform::File file = platform::OpenForReading(database.path());
    DatabaseForm form;
    form.size = file.Size();
    constexpr std::int64_t kNanoseconds = 1000 * 1000 * 1000;
    const std::int64_t modified = file.ModifiedTime();
    // Floor division, so that a time before 1970 keeps its nanoseconds
    // between 0 and a second.
    form.modifiedSeconds = modified / kNanoseconds - (modified % kNanoseconds < 0 ? 1 : 0);
    form.modifiedNanoseconds =
        static_cast<std::int32_t>(modified - form.modifiedSeconds * kNanoseconds);

    ByteCounter counter(form);
    RecordParser parser;
    auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
    std::uint64_t offset = 0;
    std::uint64_t writtenSize = 0;
    std::string previousName;
    std::string_view name, phone;
    for (;;) {
        const RecordParser::Step step = parser.Next(name, phone);
        if (step == RecordParser::Step::Record) {
            if (form.contacts > 0 && name < std::string_view(previousName)) ++form.outOfOrder;
            previousName.assign(name);
            ++form.contacts;
            writtenSize += name.size() + phone.size() + 2 * kWrittenLineEnds;
            continue;
        }
        if (step == RecordParser::Step::End) break;
        const std::size_t n = file.ReadAt(offset, buffer.get(), kChunk);
        offset += n;
        if (n == 0) {
            // All input is fed and the last record not yet given: what the
            // data ends with can be told only now.
            form.lastLineUnended = !parser.DataEndsWithLineEnd();
            form.lastPhoneMissing = parser.DataEndsBeforePhoneLine();
            parser.FinishInput();
        } else {
            counter.Scan({buffer.get(), n});
            parser.Feed({buffer.get(), n});
        }
    }
    form.dataEndsAtMark = parser.EndedByMark();
    parser.Feed({});
    // Behind a mark that ended the data the file still has bytes: counted
    // too, since a rewrite drops them.
    for (;;) {
        const std::size_t n = file.ReadAt(offset, buffer.get(), kChunk);
        if (n == 0) break;
        offset += n;
        counter.Scan({buffer.get(), n});
    }
    counter.Finish();
    file.Close();

    form.written = form.outOfOrder == 0 && form.lfEnds == 0 && form.strayCrs == 0 &&
                   form.endMarks == 0 && offset == writtenSize;
    return form;
}

}  // namespace db
