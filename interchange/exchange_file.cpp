#include "interchange/exchange_file.h"

#include "database/file_platform.h"

namespace interchange {

std::string ReadWholeFile(const std::string& path) {
    db::platform::File file = db::platform::OpenForReading(path);
    std::string bytes;
    constexpr std::size_t kChunk = 256 * 1024;
    for (;;) {
        const std::size_t had = bytes.size();
        bytes.resize(had + kChunk);
        const std::size_t n = file.ReadAt(had, bytes.data() + had, kChunk);
        bytes.resize(had + n);
        if (n == 0) break;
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
