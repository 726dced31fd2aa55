#include "database/store/file_shape.h"

#include <string>
#include <string_view>

#include "database/format/byte_scan.h"
#include "database/format/record_parser.h"
#include "database/format/written_form.h"
#include "database/platform/file_platform.h"
#include "database/store/record_reading.h"

namespace db {
namespace {

using scan::kCr;
using scan::kEndMark;
using scan::kLf;

// Counts line ends and marks over the file's bytes, fed in chunks of any
// size; a CR at the end of one chunk and an LF at the start of the next
// are one CR LF.
class ByteCounter {
public:
    explicit ByteCounter(FileShape& form) : form_(form) {}

    void Scan(std::string_view bytes) {
        for (const char c : bytes) {
            if (c == kLf) {
                ++(crBefore_ ? form_.crLfEnds : form_.lfEnds);
                crBefore_ = false;
                continue;
            }
            if (crBefore_) ++form_.strayCrs;
            crBefore_ = c == kCr;
            if (c == kEndMark) ++form_.endMarks;
        }
    }

    // While the parser reads the file: the chunks it is fed, and how the
    // data ends once all of it is fed.
    void OnChunk(std::string_view bytes) { Scan(bytes); }
    void OnInputEnd(const RecordParser& parser) {
        // All input is fed and the last record not yet given: what the data
        // ends with can be told only now.
        form_.lastLineUnended = !parser.DataEndsWithLineEnd();
        form_.lastPhoneMissing = parser.DataEndsBeforePhoneLine();
    }

    void Finish() {
        if (crBefore_) ++form_.strayCrs;
        crBefore_ = false;
    }

private:
    FileShape& form_;
    bool crBefore_ = false;
};

}  // namespace

FileShape ReadFileShape(const DatabaseFile& database) {
    platform::File file = platform::OpenForReading(database.path());
    FileShape form;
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
    std::uint64_t writtenSize = 0;
    std::string previousName;
    std::uint64_t offset = ForEachRecord(
        file, parser,
        [&](std::string_view name, std::string_view phone) {
            if (form.contacts > 0 && name < std::string_view(previousName)) ++form.outOfOrder;
            previousName.assign(name);
            ++form.contacts;
            writtenSize += written::RecordSize(name.size(), phone.size());
        },
        AtFileEnd::Finish, counter);
    form.dataEndsAtMark = parser.EndedByMark();
    // Behind a mark that ended the data the file still has bytes: counted
    // too, since a rewrite drops them.
    offset =
        ForEachChunk(file, offset, [&counter](std::string_view bytes) { counter.Scan(bytes); });
    counter.Finish();
    file.Close();

    form.written = form.outOfOrder == 0 && form.lfEnds == 0 && form.strayCrs == 0 &&
                   form.endMarks == 0 && offset == writtenSize;
    return form;
}

}  // namespace db
