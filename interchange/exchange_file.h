// Files of other programs, read and written through the database's file
// layer, so that they fail with the same messages and are replaced as
// safely: an exported file is written beside the target and renamed over
// it, and a failure leaves an existing target whole.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace interchange {

// The whole file. Throws db::IoError.
std::string ReadWholeFile(const std::string& path);

// Replaces the file's content, or creates it. Throws db::IoError.
// `written`, when given, is called after each part with the bytes written
// so far; what it throws stops the writing and leaves the target as it was.
void WriteExportFile(const std::string& path, std::string_view bytes,
                     const std::function<void(std::size_t written)>& written = {});

}  // namespace interchange
