#include "database/store/record_reading.h"

#include <algorithm>

namespace db {

void ReadWholeFile(platform::File& file, ByteBuffer& bytes,
                   std::size_t (*extraRoom)(std::size_t size), ChunkWatch& watch) {
    // One byte more than the size, so that a file that grew since is seen
    // to go on and is read to its end all the same.
    const auto size = static_cast<std::size_t>(file.Size());
    bytes.ReserveDiscarding(size + 1 + (extraRoom != nullptr ? extraRoom(size) : 0));
    watch.Expect(size);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.capacity()) {
            watch.Moving();
            bytes.Reserve(2 * bytes.capacity());
        }
        const std::size_t n = file.ReadAt(filled, bytes.data() + filled,
                                          std::min(kReadChunk, bytes.capacity() - filled));
        if (n == 0) break;
        filled += n;
        bytes.Resize(filled);
        watch.Filled(bytes.data(), filled);
    }
}

void ReadWholeFile(platform::File& file, ByteBuffer& bytes,
                   std::size_t (*extraRoom)(std::size_t size), scan::WrittenFormCheck* check) {
    struct CheckEach final : ChunkWatch {
        scan::WrittenFormCheck* check;
        void Filled(const char* data, std::size_t filled) override {
            if (check != nullptr) check->Advance(data, filled);
        }
    } watch;
    watch.check = check;
    ReadWholeFile(file, bytes, extraRoom, watch);
}

}  // namespace db
