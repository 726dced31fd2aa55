#include "interchange/exchange_file.h"

#include <algorithm>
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

void WriteExportFile(const std::string& path, std::string_view bytes,
                     const std::function<void(std::size_t written)>& written) {
    db::platform::Replacement replacement(path);
    constexpr std::size_t kPart = 1 << 20;
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t n = std::min(kPart, bytes.size() - done);
        replacement.Write(bytes.substr(done, n));
        done += n;
        if (written) written(done);
    }
    replacement.Commit();
}

}  // namespace interchange
