// The one way the program reads a database file: record by record through
// the parser (ForEachRecord), or whole into a buffer (ReadWholeFile). Every
// reader of the core goes through these two, so that the chunk size, the
// end of the input and what the parser may keep of a chunk are decided
// here only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "database/format/byte_buffer.h"
#include "database/format/byte_scan.h"
#include "database/format/record_parser.h"
#include "database/platform/file_platform.h"

namespace db {

// Large enough to keep system calls few, small enough to stay in the
// cache while the parser goes over it.
inline constexpr std::size_t kReadChunk = 256 * 1024;

// What a reader may watch besides the records; this one watches nothing.
struct NoReadWatch {
    // Each chunk as it is read, before the parser gets it.
    void OnChunk(std::string_view) {}
    // The whole file is fed and the parser still waits: how the data ends
    // can be told now (RecordParser::DataEndsWithLineEnd, ...).
    void OnInputEnd(const RecordParser&) {}
};

// At the physical end of the file: finish the input, so that the parser
// gives the last record and ends; or stop with the parser still waiting,
// so that the caller can feed what it would write behind the data.
enum class AtFileEnd { Finish, Stop };

// Feeds the file from its start to the parser, handing every record to
// `onRecord(name, phone)` (valid only during the call), until the parser
// ends or, with AtFileEnd::Stop, the file does. Returns the bytes read:
// the file's size unless a byte 26 ended the data before it.
template <class OnRecord, class Watch = NoReadWatch>
std::uint64_t ForEachRecord(platform::File& file, RecordParser& parser, OnRecord&& onRecord,
                            AtFileEnd atEnd = AtFileEnd::Finish, Watch&& watch = {}) {
    auto chunk = std::make_unique_for_overwrite<char[]>(kReadChunk);
    std::uint64_t offset = 0;
    std::string_view name, phone;
    for (;;) {
        const RecordParser::Step step = parser.Next(name, phone);
        if (step == RecordParser::Step::Record) {
            onRecord(name, phone);
            continue;
        }
        if (step == RecordParser::Step::End) break;
        const std::size_t n = file.ReadAt(offset, chunk.get(), kReadChunk);
        offset += n;
        if (n != 0) {
            watch.OnChunk({chunk.get(), n});
            parser.Feed({chunk.get(), n});
            continue;
        }
        watch.OnInputEnd(parser);
        if (atEnd == AtFileEnd::Stop) break;
        parser.FinishInput();
    }
    // The chunk goes; the parser keeps nothing of it that it could need:
    // a name waiting for its phone was copied before it asked for input.
    parser.Feed({});
    return offset;
}

// Hands the file's bytes from `offset` to its end to `onChunk`, a chunk
// at a time; returns the offset of the end.
template <class OnChunk>
std::uint64_t ForEachChunk(platform::File& file, std::uint64_t offset, OnChunk&& onChunk) {
    auto chunk = std::make_unique_for_overwrite<char[]>(kReadChunk);
    for (;;) {
        const std::size_t n = file.ReadAt(offset, chunk.get(), kReadChunk);
        if (n == 0) return offset;
        offset += n;
        onChunk(std::string_view(chunk.get(), n));
    }
}

// Sees the bytes of a whole-file read as each chunk arrives, so that work
// on them is done while they are still in the cache.
class ChunkWatch {
public:
    // The file's size as the reading begins, before the first chunk.
    virtual void Expect(std::size_t) {}
    // data[0, filled) is read so far; the buffer may have moved since the
    // last call, its bytes kept.
    virtual void Filled(const char* data, std::size_t filled) = 0;
    // The buffer is about to move (the file grew while read): the bytes
    // told so far must not be looked at where they were after this.
    virtual void Moving() {}

protected:
    ~ChunkWatch() = default;
};

// Reads the whole open file into `bytes` from its start, with the room
// `extraRoom(size)` gives beyond its size (only address space until used).
// Each chunk goes to `check` while it is still in the cache, when there is
// one.
void ReadWholeFile(platform::File& file, ByteBuffer& bytes,
                   std::size_t (*extraRoom)(std::size_t size) = nullptr,
                   scan::WrittenFormCheck* check = nullptr);
// The same, each chunk handed to `watch`.
void ReadWholeFile(platform::File& file, ByteBuffer& bytes,
                   std::size_t (*extraRoom)(std::size_t size), ChunkWatch& watch);

}  // namespace db
