// The binding to the database in use: a path and nothing else.
#pragma once

#include <optional>
#include <string>

namespace db {

class DatabaseFile {
public:
    // Unbound: every opening fails with code 102.
    DatabaseFile() = default;

    // Binds the path without touching the file system.
    void Bind(std::string path) { path_ = std::move(path); }

    bool bound() const { return path_.has_value(); }

    // The bound path; throws IoError(102) when unbound.
    const std::string& path() const;

private:
    std::optional<std::string> path_;
};

}  // namespace db
