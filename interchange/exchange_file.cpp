#include "interchange/exchange_file.h"

#include <vector>

#include "database/file_platform.h"

namespace interchange {

std::string ReadWholeFile(const std::string& path) {
    db::platform::File file = db::platform::OpenForReading(path);
    std::string bytes;
    // Room for the whole file at once: growing by doubling would hold the
    // old and the new copy together, twice the file at its peak. The file
    // may still grow while it is read, so the loop reads to its real end.
    bytes.reserve(static_cast<std::size_t>(file.Size()) + 1);
    constexpr std::size_t kChunk = 256 * 1024;
    std::vector<char> chunk(kChunk);
    for (;;) {
        const std::size_t n = file.ReadAt(bytes.size(), chunk.data(), kChunk);
        if (n == 0) break;
        bytes.append(chunk.data(), n);
    }
    file.Close();
    return bytes;
}

void WriteExportFile(const std::string& path, std::string_view bytes) {
    db::platform::Replacement replacement(path);
    replacement.Write(bytes);
    replacement.Commit();
}

}  // namespace interchange
